#pragma once
// Where the connections window lives: off, docked at the main window's left edge, fenced in a child
// window of the document area, free as a window of its own, or temporarily free while the user drags it
// out of the dock. The rules are plain functions; TreeHosts keeps the hosts and switches between them.

#include <QDockWidget>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QRect>

class Form;
class MdiForm;
class StatusBar;
class QWidget;

namespace Placement {

// The narrowest docked connections window a saved width gives, in pixels: one that shows a node's text.
constexpr int kMinDockWidth = 120;

constexpr int Off = 0;
constexpr int Docked = 1;
constexpr int Fenced = 2;
constexpr int Free = 3;
constexpr int Temp = 4;

// The mode a choice of View > Connections item `index` leads to: "Off" chosen while already off brings
// back the last mode the window had.
int ChosenMode(int index, int current, int lastNonZero);
// A mode as settings hold it: anything unknown, and the temporary mode, is docked.
int SavedMode(int mode);
// Where a window dragged out of the dock lands when released with its frame at `dropped`: over the main
// window (`main`, same coordinates) it is fenced; out over the left, top or right edge it is free. Below
// the bottom edge counts as inside.
int DropMode(const QRect &main, const QRect &dropped);
// A fenced window's place kept inside the client area: no larger than it, and moved back so it fits.
QRect ClampInto(const QRect &placement, const QSize &client);
// A free window's frame moved back across the screen's left or right edge, where it lies partly beyond.
QRect OntoScreen(const QRect &frame, const QRect &screen);

} // namespace Placement

class TreeHosts : public QObject
{
    Q_OBJECT
public:
    // `tree`: the connections window, handed from host to host.
    TreeHosts(MdiForm *main, QWidget *tree);
    ~TreeHosts() override;

    int mode() const { return m_mode; }
    int lastMode() const { return m_lastMode; }
    void setMode(int mode);
    // View > Connections item `index`.
    void choose(int index) { setMode(Placement::ChosenMode(index, m_mode, m_lastMode)); }

    QDockWidget *dock() const { return m_dock; }
    QMdiSubWindow *fenced() const { return m_fenced; }
    StatusBar *freeStatusBar() const { return m_freeStatus; }
    StatusBar *fencedStatusBar() const { return m_fencedStatus; }

    // The placement of each host kept between runs (settings "TreeLeft", "TreeTop", "TreeWidth",
    // "TreeHeight" in twips, relative to the main window).
    void restorePlacement();
    void savePlacement() const;

signals:
    void modeChanged(int mode);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void rememberPlacement();
    void dropped();
    void showMode();
    void fitDockedWidth();
    void keepFreeOnScreen();

    MdiForm *m_main;
    QPointer<QWidget> m_tree;
    QPointer<QDockWidget> m_dock;
    QPointer<QWidget> m_dockBody;
    QPointer<QMdiSubWindow> m_fenced;
    StatusBar *m_freeStatus = nullptr;
    StatusBar *m_fencedStatus = nullptr;
    int m_mode = Placement::Docked;
    int m_lastMode = Placement::Docked;
    bool m_changing = false;
    // The last placement of each floating host, in pixels: relative to the main window's frame for the
    // free one, in the document area for the fenced one.
    QRect m_freePlace{40, 80, 260, 420};
    QRect m_fencedPlace{0, 0, 260, 420};
    int m_dockWidth = 0;
    bool m_shownOnce = false;
};
