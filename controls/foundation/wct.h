#pragma once
// The control library's host of one window made by class name (a toolbar, status bar, date picker,
// trackbar or button) as its only child, sized to fill the control. The child's messages come to the host
// as `ChildMessage`, the messages of the control's own window as `ParentMessage`; a command the child
// sends (a click on a toolbar button, an item chosen from a button's drop-down menu) as `Command` with the
// id in the low word. For toolbars and status bars it offers a small vocabulary: buttons keyed by command
// id with drop-down menus whose items can show pictures of an image list, button changes, widths, status
// bar parts and simple mode.

#include "Variant.h"
#include "WindowHandle.h"
#include "WindowProc.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class ImageList;
class PropertyBag;
class QAction;
class QMenu;
class ToolbarWindow;
class StatusBar;
class Window;

class wct : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ClassName READ ClassName WRITE setClassName)
    Q_PROPERTY(int Style READ Style WRITE setStyle)
    Q_PROPERTY(int ExStyle READ ExStyle WRITE setExStyle)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(int Class READ Class WRITE setClass)
public:
    // The drop-down menus by the decimal text of their button's command id.
    using ButtonMenus = QMap<QString, QPointer<QMenu>>;

    explicit wct(QWidget *parent = nullptr);
    ~wct() override;

    QString ClassName() const { return m_className; }
    // A new class recreates the child when there is one, and at design time.
    void setClassName(const QString &className);
    int32_t Style() const { return m_style; }
    // Used by the next Create; the child is not changed.
    void setStyle(int32_t style);
    int32_t ExStyle() const { return m_exStyle; }
    void setExStyle(int32_t exStyle);
    QString Text() const { return m_text; }
    void setText(const QString &text);
    int32_t Class() const { return m_class; }
    // 0 "Button", 1 "ToolbarWindow32", 2 "SysDateTimePick32", 3 "msctls_trackbar32", 4
    // "msctls_statusbar32"; any other number leaves ClassName as it is.
    void setClass(int32_t classChooser);

    // Destroys the child with its menus, raises CreateBegin, makes the child and, when it exists, raises
    // CreateEnd.
    Q_INVOKABLE void Create();
    Q_INVOKABLE void Destroy();

    Hwnd hwnd() const { return hwndOf(this); }
    Hwnd hWndChild() const;

    // ---- toolbar ----
    Q_INVOKABLE bool TbAddButton(int32_t id, uint8_t state, uint8_t style, const QString &text,
                                 int32_t image);
    Q_INVOKABLE Variant TbDeleteButtonMenu(int32_t id);
    // A text of the one character 0 makes a picture-only item; the image is an index or key of the image
    // list given to TbSetImageList.
    Q_INVOKABLE bool TbAddButtonMenuItem(int32_t buttonId, int32_t itemId, const QString &text,
                                         const Variant &image = Variant::missing());
    // Returns the extended style it replaces.
    Q_INVOKABLE int32_t TbSetExtendedStyle(int32_t exStyle);
    Q_INVOKABLE int32_t TbModifyStyle(int32_t bits, bool set);
    // The toolbar's images; unless `toolbarOnly`, also the pictures of menu items.
    void TbSetImageList(ImageList *images, bool toolbarOnly = false);
    // Shows the menu 2 pixels below the button; its items raise Command. `defaultItem` shows in bold.
    void TbPopup(QMenu *menu, int32_t buttonId, QAction *defaultItem = nullptr);
    const ButtonMenus &TbMenu() const { return m_menus; }
    // Menus a host made itself: they are shown but never changed or destroyed by the control.
    void setTbMenu(const ButtonMenus &menus);
    // State, style and width -1, the text of the one character 0 and the image -1097 leave that attribute
    // as it is; the buttons are then sized to their contents.
    Q_INVOKABLE bool TbModifyButton(int32_t id, int32_t state, int32_t style, const QString &text,
                                    int32_t image, int32_t width);
    Q_INVOKABLE bool TbSetButtonWidth(int32_t minimum, int32_t maximum);

    // ---- status bar ----
    // The panels' right edges in pixels, -1 for the last reaching the bar's end.
    bool SbSetParts(const Variant &rightEdges);
    bool SbSimple() const;
    void setSbSimple(bool simple);

    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // The host's user mode; at design time (false) every class change recreates the child.
    bool AmbientUserMode() const { return m_userMode; }
    void setAmbientUserMode(bool userMode) { m_userMode = userMode; }

    // Library-internal.
    void HandleNotify(int &handled, uint32_t msg, intptr_t wParam, intptr_t lParam);
    WndProc PrevWndProc() const { return m_prevWndProc; }
    void setPrevWndProc(WndProc proc) { m_prevWndProc = std::move(proc); }
    ToolbarWindow *toolbar() const;
    StatusBar *statusBar() const;

signals:
    void ParentMessage(int &handled, uint32_t msg, intptr_t wParam, intptr_t lParam);
    // wParam and lParam are copies: a handler can stop the message, not change it.
    void ChildMessage(int &handled, uint32_t msg, intptr_t wParam, intptr_t lParam);
    void Command(intptr_t wParam);
    void CreateBegin();
    void CreateEnd();
    // The host learns that a saved property changed.
    void PropertyChanged(const QString &name);

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    QString m_className;
    int32_t m_style;
    int32_t m_exStyle = 0;
    QString m_text;
    int32_t m_class = 0;
    int32_t m_savedChildHandle = 0;
    bool m_userMode = true;
    WndProc m_prevWndProc;
    Window *m_window = nullptr;
    // Menus the control made are its Qt children; the others are the host's.
    ButtonMenus m_menus;
    QPointer<ImageList> m_menuImages;
};

namespace basWct {
void AttachHost(wct *host);
void DetachHost(wct *host);
intptr_t WindowProc(Hwnd hWnd, uint32_t uMsg, intptr_t wParam, intptr_t lParam);
wct *WctFromHwnd(Hwnd hWnd);
} // namespace basWct
