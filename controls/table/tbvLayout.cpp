// Layout on resize: the data area with the grid and the record scroller on top, the toolbar along the
// bottom edge with the size grip at its right end, and the form view's canvas arranged in columns that
// scroll sideways when they are wider than the control.
#include "tbv.h"

#include "ComError.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "FlexGrid.h"
#include "Form.h"
#include "LongWork.h"
#include "Screen.h"
#include "Toolbar.h"
#include "tbt.h"
#include "vsc.h"

#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// Raises `top` (lowest first) over their siblings unless they already are the last children in that
// order: a raise that changes nothing still repaints the widget, and the control's first-paint work lays
// it out after every paint, so an unconditional raise kept an idle control painting.
void raiseInOrder(QWidget *parent, std::initializer_list<QWidget *> top)
{
    const QObjectList &children = parent->children();
    const auto count = qsizetype(top.size());
    if (children.size() >= count && std::equal(top.begin(), top.end(), children.end() - count))
        return;
    for (QWidget *w : top)
        w->raise();
}

constexpr int toolbarHeight = 22;
constexpr int gripSize = 16;
constexpr int markWidth = 16;
constexpr int scrollerWidth = 17;
constexpr int hscHeight = 17;

// The library's check box, or a host's control of that class, counts as one line of the form.
bool isCheckBoxControl(const QObject *object)
{
    const QByteArray name = object ? QByteArray(object->metaObject()->className()) : QByteArray();
    return name == "chk" || name.endsWith("::chk");
}

} // namespace

void tbv::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout fits the grid's rows to the height, which reads records: not inside a wait.
    if (m_longWork->reentered())
        m_longWork->afterWait(LongWork::Layout, [this] { layoutInner(); });
    else
        layoutInner();
}

bool tbv::HostMaximized() const
{
    if (const Hwnd window = m_layout.HostWindow())
        if (const QWidget *w = widgetOf(window))
            return w->window()->isMaximized();
    const QWidget *host = qobject_cast<const QWidget *>(UserControl::Parent(this));
    return host && host->window()->isMaximized();
}

bool tbv::GripShown()
{
    if (HostMaximized())
        return false;
    bool shown = false;
    goPastAndClear(
        "a distance that cannot be read shows no grip; the user sizes the form by its border",
        [&] { shown = m_layout.GripShown([this] { return Right(); }, [this] { return Bottom(); }); });
    return shown;
}

void tbv::layoutInner()
{
    const int w = width(), h = height();
    const bool grip = GripShown();
    tbtGrip->setVisible(grip);
    // Without the grip the toolbar stands two pixels above the bottom edge.
    const int toolbarTop = std::max(0, h - toolbarHeight - (grip ? 0 : 2));
    tbr1->setGeometry(0, toolbarTop, w, toolbarHeight);
    if (grip) {
        tbtGrip->setGeometry(std::max(0, w - gripSize), toolbarTop + toolbarHeight - gripSize, gripSize,
                             gripSize);
    }
    const int areaHeight = toolbarTop;
    picMain->setGeometry(0, 0, w, areaHeight);
    const int gridWidth = std::max(0, w - scrollerWidth);
    pic1->setGeometry(0, areaHeight, w, toolbarHeight + 2);
    pic1->lower();
    fgd1->setGeometry(0, 0, gridWidth, areaHeight);
    m_deleteMark->setGeometry(0, 0, gridWidth, areaHeight);
    m_vsc->setGeometry(gridWidth, 0, scrollerWidth, areaHeight);
    cmdRsMark->setGeometry(0, 0, markWidth, areaHeight);
    FitFormArea(std::max(0, gridWidth - markWidth), areaHeight);
    txtDesignTime->setGeometry(markWidth, 0, std::max(0, gridWidth - markWidth), 20);
    lblTip->setGeometry(markWidth, 0, std::max(0, gridWidth - markWidth), areaHeight);
    if (grip)
        raiseInOrder(this, {tbtGrip, cmdRsMark, m_vsc});
    else
        raiseInOrder(this, {cmdRsMark, m_vsc});
    if (!userMode()) {
        // What the developer sees now is what the program keeps.
        const Extender *e = UserControl::extenderOf(this);
        const Form *form = UserControl::Parent(this);
        if (e && form)
            m_layout.KeepDesignDistances(form->ScaleWidth(), form->ScaleHeight(), e->Left(), e->Top(),
                                         e->Width(), e->Height());
    }
}

void tbv::FitFormArea(int width, int height)
{
    picForm->setGeometry(markWidth + (hsc->isVisible() ? hsc->value() : 0), 0, picForm->width(), height);
    ArrangeFormView(width, height);
}

void tbv::ArrangeFormView(int width, int height)
{
    if (!userMode() || IsGridViewShown() != FormView || !(m_lngFormLayout & 1))
        return;
    const int gap = twipsToPixelsY(30);
    const int usable = height - (hsc->isVisible() ? hscHeight : 0);
    int top = gap, left = twipsToPixelsX(30), right = 0;
    // The record's marker stands beside its first field.
    int firstMiddle = -1;
    for (const QPointer<Extender> &e : m_colFormControls) {
        QWidget *control = e ? e->widget() : nullptr;
        if (!control)
            continue;
        if (m_lngFormLayout & 2) {
            const int controlHeight =
                isCheckBoxControl(e->object()) ? twipsToPixelsY(315) : control->height();
            if (top + controlHeight >= usable && top > gap) {
                left = right + twipsToPixelsX(30);
                top = gap;
                right = left;
            }
            control->move(left, top);
            top += controlHeight + gap;
        }
        if (firstMiddle < 0)
            firstMiddle = control->y() + control->height() / 2;
        right = std::max(right, control->x() + control->width());
        if (hsc->isHidden() && right > width) {
            hsc->setValue(0);
            hsc->show();
            ArrangeFormView(width, height);
            return;
        }
    }
    cmdRsMark->setPictureMiddle(firstMiddle);
    right += twipsToPixelsX(30);
    if (hsc->isVisible() && right < width)
        hsc->hide();
    const int canvasHeight = height - (hsc->isVisible() ? hscHeight : 0);
    picForm->resize(right, canvasHeight);
    hsc->setGeometry(markWidth, canvasHeight, width, hscHeight);
    if (hsc->isVisible()) {
        // From 0 at the left end down to the negative overhang at the right end.
        hsc->setRange(std::min(0, width - right), 0);
        hsc->setPageStep(right);
        hsc->raise();
    } else {
        hsc->setRange(0, 0);
        picForm->move(markWidth, 0);
    }
}

void tbv::onHscChange(int value)
{
    picForm->move(markWidth + value, picForm->y());
    cmdRsMark->raise();
}
