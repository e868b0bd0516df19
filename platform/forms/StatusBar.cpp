/*
 * Shows either a row of panels or one text across the bar by switching which labels are visible.
 * The label for the single text exists from construction on, and the panels sit in a list whose
 * positions, counted from 1, are the indexes callers use. The style is remembered, so panels added
 * or rebuilt in simple mode start hidden and appear when the style changes back.
 */
#include "StatusBar.h"

#include "Screen.h"

#include <QLabel>

StatusBar::StatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    m_simple = new QLabel(this);
    m_simple->setObjectName(QStringLiteral("SimpleText"));
    // A long text (a server's whole reason) is cut at the window's edge: it never widens the window.
    m_simple->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(m_simple, 1);
    m_simple->hide();
}

void StatusBar::setStyle(int style)
{
    m_style = style;
    m_simple->setVisible(style == sbrSimple);
    for (QLabel *p : std::as_const(m_panels))
        p->setVisible(style != sbrSimple);
}

QString StatusBar::SimpleText() const
{
    return m_simple->text();
}

void StatusBar::setSimpleText(const QString &text)
{
    m_simple->setText(text);
    // Repaint at once: the texts announce work that keeps the event loop busy.
    m_simple->repaint();
}

int StatusBar::addPanel(const QString &key, const QString &text, double widthTwips)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(key);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // At 15 twips a pixel, 1500 twips fix the panel at 100 pixels with stretch 0. Zero or less
    // leaves the width free with stretch 1, so such panels share the spare room.
    if (widthTwips > 0)
        label->setFixedWidth(twipsToPixelsX(widthTwips));
    addWidget(label, widthTwips > 0 ? 0 : 1);
    label->setVisible(m_style != sbrSimple);
    m_panels.append(label);
    return int(m_panels.size());
}

QString StatusBar::panelText(int index) const
{
    return index >= 1 && index <= m_panels.size() ? m_panels.at(index - 1)->text() : QString();
}

void StatusBar::setPanelText(int index, const QString &text)
{
    if (index >= 1 && index <= m_panels.size())
        m_panels.at(index - 1)->setText(text);
}

int StatusBar::panelIndex(const QString &key) const
{
    // An empty key finds nothing, although unnamed panels have an empty object name. Keys are not
    // checked for duplicates when added, so the first match wins; 0 means not found, and panelText
    // and setPanelText ignore that index.
    for (int i = 0; i < m_panels.size(); ++i)
        if (!key.isEmpty() && m_panels.at(i)->objectName() == key)
            return i + 1;
    return 0;
}

bool StatusBar::setParts(const QList<int> &rightEdges)
{
    // Checked before any panel is removed, so a refused call leaves the bar as it was.
    if (rightEdges.size() > 256)
        return false;
    for (QLabel *p : std::as_const(m_panels)) {
        // removeWidget takes the label out of the bar but does not destroy it, hence the delete.
        removeWidget(p);
        delete p;
    }
    m_panels.clear();
    int left = 0;
    for (const int edge : rightEdges) {
        auto *label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (edge >= 0) {
            // Edges are positions, so each width is the distance from the furthest edge so far:
            // 100, 250, -1 gives widths of 100 and 150, then a stretching panel. An edge that goes
            // back gives width 0: 100, 60, 150 gives 100, 0 and 50.
            label->setFixedWidth(std::max(0, edge - left));
            left = std::max(left, edge);
        }
        addWidget(label, edge >= 0 ? 0 : 1);
        label->setVisible(m_style != sbrSimple);
        m_panels.append(label);
    }
    return true;
}

int StatusBar::panelWidth(int index) const
{
    if (index < 1 || index > m_panels.size())
        return 0;
    const QLabel *p = m_panels.at(index - 1);
    // A fixed width sets minimum and maximum alike, while a stretching label keeps Qt's differing
    // defaults; that is how the two are told apart.
    return p->minimumWidth() == p->maximumWidth() ? p->minimumWidth() : 0;
}

void StatusBar::mouseDoubleClickEvent(QMouseEvent *e)
{
    QStatusBar::mouseDoubleClickEvent(e);
    emit DblClick();
}
