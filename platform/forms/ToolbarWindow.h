#pragma once
// The toolbar that code makes by class name ("ToolbarWindow32"): buttons keyed by command id, each with
// state bits, style bits, a text and an image of the toolbar's image list. As the common control it
// stands for, it tells its parent window what happened: a click on a button sends the parent WM_COMMAND
// with the command id in the low word, a press on the arrow of a drop-down button sends WM_NOTIFY with
// a TBN_DROPDOWN record naming the button. Buttons never take the focus, so whatever a button does goes
// to the control that had it.

#include "WindowHandle.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class ImageList;
class QToolButton;

// Toolbar styles (the low word of the window style).
constexpr uint32_t CCS_NODIVIDER = 0x40;
constexpr uint32_t TBSTYLE_WRAPABLE = 0x200;
constexpr uint32_t TBSTYLE_FLAT = 0x800;
constexpr uint32_t TBSTYLE_LIST = 0x1000;
constexpr uint32_t TBSTYLE_TRANSPARENT = 0x8000;
// Extended style: a drop-down button's face and arrow act apart.
constexpr uint32_t TBSTYLE_EX_DRAWDDARROWS = 0x1;

// Button states and styles.
constexpr int TBSTATE_ENABLED = 0x4;
constexpr int TBSTATE_HIDDEN = 0x8;
constexpr int BTNS_BUTTON = 0x0;
constexpr int BTNS_DROPDOWN = 0x8;

constexpr int32_t TBN_DROPDOWN = -710;

// What a notifying window hands its parent with WM_NOTIFY (lParam points at it for the call).
struct NMHDR
{
    Hwnd hwndFrom = 0;
    uintptr_t idFrom = 0;
    int32_t code = 0;
};

struct NMTOOLBAR
{
    NMHDR hdr;
    int32_t iItem = 0; // the command id of the button
};

class ToolbarWindow : public QWidget
{
    Q_OBJECT
public:
    struct Button
    {
        int32_t id = 0;
        int state = TBSTATE_ENABLED;
        int style = BTNS_BUTTON;
        QString text;
        int image = -1; // from 0 in the image list; below 0 none
        int width = 0;  // 0: sized to its contents
    };
    // What a change sets; an attribute left empty stays as it is.
    struct ButtonChange
    {
        std::optional<int> state;
        std::optional<int> style;
        std::optional<QString> text;
        std::optional<int> image;
        std::optional<int> width;
    };

    explicit ToolbarWindow(QWidget *parent = nullptr, uint32_t style = 0);

    uint32_t Style() const { return m_style; }
    void setStyle(uint32_t style);
    uint32_t ExtendedStyle() const { return m_exStyle; }
    // Returns the extended style it replaces.
    uint32_t setExtendedStyle(uint32_t exStyle);
    void setImageList(ImageList *images);
    ImageList *imageList() const;

    // Appends a button; false when the id is in use.
    bool addButton(int32_t id, int state, int style, const QString &text, int image);
    // False for an id without a button.
    bool setButtonInfo(int32_t id, const ButtonChange &change);
    // Sizes the buttons to their contents (or their set widths) and lays them out again.
    void autoSize();
    // Limits the widths of buttons sized to their contents; 0 for no limit.
    bool setButtonWidth(int minimum, int maximum);

    int buttonCount() const { return int(m_buttons.size()); }
    const Button *buttonInfo(int32_t id) const;
    QToolButton *button(int32_t id) const;
    // The button's rectangle in the toolbar; an empty rectangle for an unknown or hidden button.
    QRect buttonRect(int32_t id) const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    struct Entry
    {
        Button info;
        QToolButton *widget = nullptr;
    };
    Entry *find(int32_t id);
    const Entry *find(int32_t id) const;
    void apply(Entry &e);
    void layoutButtons();
    void clicked(int32_t id);
    void arrowPressed(int32_t id);

    uint32_t m_style;
    uint32_t m_exStyle = 0;
    int m_minWidth = 0;
    int m_maxWidth = 0;
    QPointer<ImageList> m_images;
    std::vector<Entry> m_buttons;
};
