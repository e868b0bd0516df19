#pragma once
// A status bar with panels, and a simple mode that shows one text across the bar (the state texts of
// long operations).

#include <QStatusBar>

class QLabel;

constexpr int sbrNormal = 0;
constexpr int sbrSimple = 1;

class StatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);

    int Style() const { return m_style; }
    void setStyle(int style);
    QString SimpleText() const;
    void setSimpleText(const QString &text);

    // Adds a panel at the end; width in twips (0: stretch). Returns its 1-based index.
    int addPanel(const QString &key = {}, const QString &text = {}, double widthTwips = 0);
    int panelCount() const { return int(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    int panelIndex(const QString &key) const;
    // Replaces the panels by unnamed ones that end at the given right edges (pixels from the bar's left
    // edge; -1 reaches the bar's right edge). False for more than 256 panels, which the bar refuses.
    bool setParts(const QList<int> &rightEdges);
    // The width of a panel in pixels; 0 for one that stretches or does not exist.
    int panelWidth(int index) const;

signals:
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    int m_style = sbrNormal;
    QLabel *m_simple;
    QList<QLabel *> m_panels;
};
