#pragma once
// The base of every window of the program: a main window with the members and events forms code is
// written against. Constructing a form loads its controls; `Load` runs its load handler once; `Show`
// shows it modeless or modal; `Pop` shows it modeless and pumps events until it hides itself, so the
// caller reads the result afterwards; `Unload` asks the form and then destroys it.
//
// Positions and sizes are in twips, the unit forms lay out in.

#include "Variant.h"
#include "WinTypes.h"
#include "WindowHandle.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRect>

class MdiForm;
class MenuItem;

constexpr int vbModeless = 0;
constexpr int vbModal = 1;

// Window states after vbNormal (WinTypes.h).
constexpr int vbMinimized = 1;
constexpr int vbMaximized = 2;

// Why a form is being unloaded, as QueryUnload and Unload receive it.
constexpr int vbFormControlMenu = 0;
constexpr int vbFormCode = 1;
constexpr int vbAppWindows = 2;
constexpr int vbFormMDIForm = 4;
constexpr int vbFormOwner = 5;

// Popup menu flags.
constexpr int vbPopupMenuLeftButton = 0;
constexpr int vbPopupMenuRightButton = 2;

class Form : public QMainWindow
{
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    Hwnd hWnd() const { return hwndOf(this); }
    QString Name() const { return objectName(); }

    // Runs Form_Load the first time; Show calls it.
    void Load();
    bool isLoaded() const { return m_loaded; }
    // vbModal runs a local event loop until the form hides; `owner` keeps the form above it.
    void Show(int modal = vbModeless, QWidget *owner = nullptr);
    // A child of the document area that is active hands the activation to the child the user worked in
    // before it; a window that is active hands it back to the window that was active when it was shown.
    void Hide();
    // Shows the form modeless and waits, processing events, until it is hidden or destroyed.
    void Pop(QWidget *owner = nullptr);
    // Asks Form_QueryUnload and Form_Unload; when neither cancels, hides the form and destroys it
    // once control returns to the event loop. Returns false when cancelled.
    bool Unload(int unloadMode = vbFormCode);
    bool isUnloading() const { return m_unloading; }

    bool Visible() const;
    void setFormVisible(bool visible);
    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    QIcon Icon() const { return windowIcon(); }
    // The picture in the window's title bar: a child window's frame shows it too.
    void setIcon(const QIcon &icon);
    int WindowState() const;
    void setWindowState(int state);
    // 0 brings the form to the front, 1 sends it to the back.
    void ZOrder(int position = 0);
    const Variant &Tag() const { return m_tag; }
    void setTag(const Variant &tag) { m_tag = tag; }
    // The form's help: its file and the topic that its controls without a topic of their own open.
    const QString &HelpFile() const { return m_helpFile; }
    void setHelpFile(const QString &file) { m_helpFile = file; }
    int HelpContextID() const { return m_helpContextId; }
    void setHelpContextID(int id) { m_helpContextId = id; }
    bool KeyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on);

    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;
    // A negative Top, Width or Height, and a Left of -1, keep what the form has (a window given no place
    // is placed by the window system). A child of the document area that has not opened yet keeps the
    // frame for its window, which opens at that size inside the document area.
    void Move(double left, double top = -1, double width = -1, double height = -1);
    double ScaleWidth() const;
    double ScaleHeight() const;

    // The widget that has the focus inside this form, or nullptr.
    QWidget *ActiveControl() const;

    // ---- multiple-document child ----
    void setMdiParent(MdiForm *parent);
    MdiForm *mdiParent() const;
    bool MDIChild() const { return m_mdiParent != nullptr; }
    QMdiSubWindow *subWindow() const { return m_subWindow; }

    // What tells the window apart from another child of the same caption in the main window's window
    // list (where its content comes from); empty by default.
    virtual QString windowListDetail() const { return QString(); }

    // ---- menus ----
    // A top-level menu of the form's menu bar.
    MenuItem *addMenu(const QString &name, const QString &caption);
    // The item of that name (and index, for array items); nullptr when there is none.
    MenuItem *menu(const QString &name, int index = -1) const;
    // The indexes of a menu array in ascending order.
    QList<int> menuIndexes(const QString &name) const;
    // Adds element `index` to a menu array after the highest element below it; returns the existing
    // element when there is one. The new item copies the caption of the array's first element.
    MenuItem *loadMenuItem(const QString &name, int index);
    void unloadMenuItem(const QString &name, int index);
    // Shows a menu as a popup at `pos` (twips in the form's client area; the mouse position when
    // negative) with `defaultItem` in bold; returns after the choice, whose handler has then run.
    void PopupMenu(MenuItem *menu, int flags = 0, QPointF pos = QPointF(-1, -1),
                   MenuItem *defaultItem = nullptr);

    // Every menu item of the form, array elements included, by name and index.
    QList<MenuItem *> menuItems() const;

    // Calls the form's handler of that name (a public slot or Q_INVOKABLE member), with an index
    // argument when `index` is 0 or more. When the form has none, handlerMissing is told and false comes
    // back.
    bool callHandler(const QString &name, int index = -1);
    // Whether callHandler finds a handler of that name, taking an index when `indexed`.
    bool hasHandler(const QString &name, bool indexed) const;

signals:
    void loaded();
    void hidden();
    void shown();
    void unloaded();

protected:
    virtual void Form_Load() {}
    virtual void Form_QueryUnload(int &cancel, int unloadMode) {}
    virtual void Form_Unload(int &cancel) {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_Resize() {}
    // With KeyPreview on, keys reach the form before the control that has the focus; a handler that
    // sets keyCode to 0 keeps the key from the control.
    virtual void Form_KeyDown(int &keyCode, int shift) {}
    // A handler called by name that the form does not have. Menus and toolbars reach their commands by
    // name, so a misspelt name would do nothing at all: by default it is logged as a warning.
    virtual void handlerMissing(const QString &name, int index);

    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    friend class MdiForm;
    friend class MenuItem;
    bool askUnload(int unloadMode);
    void registerMenuItem(MenuItem *item);
    void finishUnload();
    void openSubWindow();
    void setOwner(QWidget *owner);
    // Where the focus goes when the form is made active again: the control that had it, while it is
    // shown, else the first shown control that takes the focus; nullptr when none does.
    QWidget *focusTarget() const;
    // A window shown over another remembers it, to give it the activation back when it hides.
    void rememberReturnWindow(QWidget *owner);

    bool m_loaded = false;
    bool m_unloading = false;
    bool m_keyPreview = false;
    bool m_wasActive = false;
    int m_closeMode = vbFormControlMenu;
    Variant m_tag;
    QString m_helpFile;
    int m_helpContextId = 0;
    QPointer<Form> m_mdiParent; // always an MdiForm
    QPointer<QMdiSubWindow> m_subWindow;
    QPointer<QWidget> m_returnTo;
    // A child's frame as Move and setWindowState gave it before the child had its window in the document
    // area: the window opens with it.
    QRect m_openingFrame{-1, -1, -1, -1};
    Qt::WindowStates m_openingState = Qt::WindowNoState;
    QHash<QString, QMap<int, MenuItem *>> m_menus;
};

// The loaded forms of this thread, in the order they were created.
QList<Form *> Forms();

// The same forms as one object, for hosts that hand their forms on to code that binds late (the object
// viewer): Count, and Item by position from 0.
class FormsCollection : public QObject
{
    Q_OBJECT
public:
    // The thread's collection.
    static FormsCollection &instance();

    Q_INVOKABLE int Count() const { return int(Forms().size()); }
    // Error 9 outside 0 .. Count - 1.
    Q_INVOKABLE QObject *Item(int index) const;
};
