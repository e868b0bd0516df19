#pragma once
// The control library's small drawn button: a system glyph (scroll arrow, drop-down arrow, size grip,
// caption button) or a picture, drawn in the desktop's style unless asked to look classic. It keeps
// its own hot, pressed and disabled looks, can draw an edit-box border so that it sits flush at the
// right end of a text field, and a size-grip button sizes the window it sits on.

#include "WindowHandle.h"
#include "WindowProc.h"

#include <QPixmap>
#include <QWidget>

#include <cstdint>

class PropertyBag;

class tbt : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int ButtonPicture READ ButtonPicture WRITE setButtonPicture)
    Q_PROPERTY(int ButtonStyle READ ButtonStyle WRITE setButtonStyle)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledState)
    Q_PROPERTY(bool Themeless READ Themeless WRITE setThemeless)
    Q_PROPERTY(int MaskColor READ MaskColor WRITE setMaskColor)
    Q_PROPERTY(bool UseMaskColor READ UseMaskColor WRITE setUseMaskColor)
    Q_PROPERTY(int AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(int SpecialBorder READ SpecialBorder WRITE setSpecialBorder)
public:
    // Glyph codes: frame-control type in the high word, its glyph in the low word.
    static constexpr int32_t glyphScrollUp = 0x30000;
    static constexpr int32_t glyphScrollDown = 0x30001;
    static constexpr int32_t glyphScrollLeft = 0x30002;
    static constexpr int32_t glyphScrollRight = 0x30003;
    static constexpr int32_t glyphComboArrow = 0x30005;
    static constexpr int32_t glyphSizeGrip = 0x30008;
    static constexpr int32_t glyphClose = 0x10000;
    static constexpr int32_t glyphHelp = 0x10004;
    static constexpr int32_t pictureOnButton = -1;
    static constexpr int32_t pictureOnThumb = -2;

    // Visual states, numbered as the style parts number them.
    enum VisualState { Normal = 1, Hot = 2, Pressed = 3, Disabled = 4 };

    explicit tbt(QWidget *parent = nullptr);
    ~tbt() override;

    int32_t ButtonPicture() const { return m_buttonPicture; }
    void setButtonPicture(int32_t code);
    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    // Where the picture's middle stands from the button's top, in pixels; -1 (the default) centres it.
    // A tall button beside lines of its own (a record's fields) shows its picture beside the first.
    int PictureMiddle() const { return m_pictureMiddle; }
    void setPictureMiddle(int y);
    int32_t ButtonStyle() const { return m_buttonStyle; }
    void setButtonStyle(int32_t style);
    bool Enabled() const { return isEnabled(); }
    void setEnabledState(bool enabled);
    bool Themeless() const { return m_themeless; }
    void setThemeless(bool themeless);
    int32_t MaskColor() const { return m_maskColor; }
    void setMaskColor(int32_t color);
    bool UseMaskColor() const { return m_useMaskColor; }
    void setUseMaskColor(bool use);
    int32_t AutoSize() const { return m_autoSize; }
    void setAutoSize(int32_t mode);
    int32_t SpecialBorder() const { return m_specialBorder; }
    void setSpecialBorder(int32_t border);

    // Sizes the button for a text field `height` pixels high; the border width in pixels.
    int32_t StandardSizeButton(int32_t height);

    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // Library-internal.
    Hwnd hwnd() const { return hwndOf(this); }
    WndProc PrevWndProc() const { return m_prevWndProc; }
    void setPrevWndProc(WndProc proc) { m_prevWndProc = std::move(proc); }
    void MouseLeft();
    int visualState() const { return m_state; }
    // The style class the glyph is drawn with; empty when drawn classically.
    QString themeClass() const { return m_themeClass; }
    int themePart() const { return m_part; }
    int themeStateOffset() const { return m_stateOffset; }
    bool stylesUnavailable() const { return m_stylesUnavailable; }

    // The "..." of the buttons that bring a lookup's form (pictureOnThumb): three dots low in the button,
    // as text shows them.
    static QPixmap EllipsisPicture();

    // Where a picture of `picture` pixels lands in `box` under `autoSize` (the picture is drawn
    // scaled into the returned rectangle; `source` is the part of the picture shown).
    static QRect pictureTarget(const QRect &box, const QSize &picture, int32_t autoSize, QRect *source);

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;

private:
    void chooseThemeClass();
    void drawPicture(QPainter &p, const QRect &q, bool pushed) const;
    void drawGlyph(QPainter &p, const QRect &r, bool themed) const;

    int32_t m_buttonPicture = 0;
    QPixmap m_picture;
    int32_t m_buttonStyle = 0;
    int32_t m_maskColor = 0xC0C0C0;
    bool m_useMaskColor = false;
    int32_t m_autoSize = 0;
    int m_pictureMiddle = -1;
    bool m_themeless = false;
    int32_t m_specialBorder = 0;
    int m_state = Normal;
    QString m_themeClass;
    int m_part = 0;
    int m_stateOffset = 0;
    bool m_stylesUnavailable = false;
    bool m_editThemeOpen = false;
    bool m_pressedInside = false;
    WndProc m_prevWndProc;
};

namespace basTbt {
void AttachButton(tbt *button);
void DetachButton(tbt *button);
intptr_t WindowProc(Hwnd hWnd, uint32_t uMsg, intptr_t wParam, intptr_t lParam);
tbt *TbtFromHwnd(Hwnd hWnd);
} // namespace basTbt
