/*
 * Keeps a small button's look in a few properties and one visual state, and paints it in the
 * desktop style or classically. Choosing a glyph also picks a style class; paintEvent draws themed
 * when that class is set and Themeless is off. Mouse events move the visual state, which
 * paintEvent squares with the widget's enabled flag before calling drawGlyph and, for codes that
 * are not system glyphs, drawPicture. A per-thread registry links window handles to buttons, so
 * that the window procedure can find its button between construction and destruction.
 */
#include "tbt.h"

#include "ComError.h"
#include "Conversions.h"
#include "OleColor.h"
#include "PropertyBag.h"
#include "WindowRegistry.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionSizeGrip>

#include <algorithm>
#include <cmath>

namespace {

struct ThemeChoice
{
    int32_t code;
    const char *cls;
    int part;
    // The visual states run from 1 to 4, so the arrows sharing a part lie four apart: the down
    // arrow's hot state is 4 + 2 = 6.
    int stateOffset;
};

// Style class, part and state offset per glyph; a picture on a push button takes "Toolbar" or
// "Button" by the button style, decided when the glyph is set.
constexpr ThemeChoice themeChoices[] = {
    {tbt::glyphScrollUp, "Scrollbar", 1, 0},   {tbt::glyphScrollDown, "Scrollbar", 1, 4},
    {tbt::glyphScrollLeft, "Scrollbar", 1, 8}, {tbt::glyphScrollRight, "Scrollbar", 1, 12},
    {tbt::glyphComboArrow, "ComboBox", 1, 0},  {tbt::glyphSizeGrip, "Status", 3, 0},
    {tbt::glyphClose, "Window", 18, 0},        {tbt::glyphHelp, "Window", 23, 0},
    {tbt::pictureOnThumb, "Scrollbar", 3, 0},
};

// Each thread builds its own registry at first use, so a handle is found only on the thread that
// attached it.
WindowRegistry<tbt> &tbtRegistry()
{
    thread_local WindowRegistry<tbt> buttons(WindowRegistry<tbt>::KeyForm::Decimal);
    return buttons;
}

} // namespace

tbt::tbt(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a mouse button is held, and plain hovering
    // would not give the hot look.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    basTbt::AttachButton(this);
}

tbt::~tbt()
{
    // The registry hands out the bare pointer, so the entry has to go before the button does.
    basTbt::DetachButton(this);
}

void tbt::chooseThemeClass()
{
    if (m_stylesUnavailable)
        return;
    QString cls;
    // Reset first, because neither the push-button branch nor an unlisted code sets it.
    m_stateOffset = 0;
    if (m_buttonPicture == pictureOnButton) {
        cls = m_buttonStyle == 1 ? QStringLiteral("Toolbar") : QStringLiteral("Button");
        m_part = 1;
    } else {
        for (const ThemeChoice &c : themeChoices) {
            if (c.code == m_buttonPicture) {
                cls = QString::fromLatin1(c.cls);
                m_part = c.part;
                m_stateOffset = c.stateOffset;
            }
        }
    }
    // Part and offset are already updated, since glyphs of one class differ in them: scroll up to
    // scroll down changes only the offset, 0 to 4. A button without a class also leaves here on an
    // unlisted code such as 0, so the lasting flag below is set only when a known class is given
    // up.
    if (cls == m_themeClass)
        return;
    // The style has a look for every listed class and none for a glyph it does not know; a button
    // that once asked for such a glyph stays classic, as a failed theme would leave it.
    if (cls.isEmpty()) {
        m_themeClass.clear();
        m_stylesUnavailable = true;
    } else {
        m_themeClass = cls;
    }
}

void tbt::setButtonPicture(int32_t code)
{
    m_buttonPicture = code;
    goPast("a picture no theme draws keeps the plain look, drawn all the same", [&] { chooseThemeClass(); });
    update();
}

void tbt::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void tbt::setPictureMiddle(int y)
{
    if (y == m_pictureMiddle)
        return;
    m_pictureMiddle = y;
    update();
}

// Does not choose the style class again. For pictureOnButton the class follows the style in force
// when setButtonPicture runs, so the style should be set first.
void tbt::setButtonStyle(int32_t style)
{
    m_buttonStyle = style;
    update();
}

// Leaves m_state alone; the next paintEvent turns it to Disabled, or from Disabled back to Normal.
void tbt::setEnabledState(bool enabled)
{
    setEnabled(enabled);
    update();
}

void tbt::setThemeless(bool themeless)
{
    m_themeless = themeless;
    update();
}

void tbt::setMaskColor(int32_t color)
{
    m_maskColor = color;
    update();
}

void tbt::setUseMaskColor(bool use)
{
    m_useMaskColor = use;
    update();
}

void tbt::setAutoSize(int32_t mode)
{
    m_autoSize = mode;
    update();
}

void tbt::setSpecialBorder(int32_t border)
{
    // The edit-theme flag stays set even when the border goes back to 0, which is why
    // StandardSizeButton tests the border before the flag.
    m_specialBorder = border;
    if (border != 0 && !m_stylesUnavailable)
        m_editThemeOpen = true;
}

// Makes the button as high as the field and narrower by the border. Height 21 with border 2 and no
// edit theme gives 19 by 21 and returns 2; without a border it is 21 square and returns 0.
int32_t tbt::StandardSizeButton(int32_t height)
{
    int32_t border = 0;
    goPast("a button without a style keeps its size; the border asked for is still answered", [&] {
        if (m_specialBorder == 0)
            border = 0;
        else if (m_editThemeOpen)
            border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        else
            border = m_specialBorder;
        resize(height - border, height);
    });
    return border;
}

// WindowProc calls this on the leave message. Normal is set even on a disabled button, because
// paintEvent puts Disabled back. m_pressedInside is kept, so a press that wanders out and comes
// back before the release still clicks.
void tbt::MouseLeft()
{
    m_state = Normal;
    repaint();
}

void tbt::mousePressEvent(QMouseEvent *)
{
    if (m_state != Disabled)
        m_state = Pressed;
    m_pressedInside = true;
    repaint();
}

void tbt::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_state != Disabled)
        m_state = Normal;
    // Redraws at once, so the button is seen to come up before a slot of Click runs, however long
    // that takes.
    repaint();
    const bool click = m_pressedInside && rect().contains(e->position().toPoint());
    // Cleared before the signal, so a press gives at most one click and no member is touched after
    // the slots have run.
    m_pressedInside = false;
    if (click)
        emit Click();
}

// Only Normal turns to Hot, so a held button keeps its pressed look and further moves cause no
// repaint.
void tbt::mouseMoveEvent(QMouseEvent *)
{
    // Qt reports the pointer leaving to every widget that tracks the mouse, which is what the
    // leave request asks for.
    if (m_state == Normal) {
        m_state = Hot;
        repaint();
    }
}

QPixmap tbt::EllipsisPicture()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // An outline would make each dot a pixel wider and higher than 2 by 2.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const int x : {3, 7, 11})
        p.drawRect(x, 10, 2, 2);
    return pixmap;
}

// Mode 0 keeps the picture's size, mode 1 scales it to fit in proportion, and other values stretch
// it over the box. Halves round to even. A 16 by 16 picture in a 20 by 10 box gives, in mode 0, x
// offset 2 and picture rows 3 to 12; in mode 1, a 10 by 10 target at x offset 5; otherwise the
// full 20 by 10.
QRect tbt::pictureTarget(const QRect &box, const QSize &picture, int32_t autoSize, QRect *source)
{
    const int pw = picture.width();
    const int ph = picture.height();
    int bw = box.width();
    int bh = box.height();
    int dx = 0, dy = 0, sx = 0, sy = 0, sw = pw, sh = ph;
    // Returns before the ratios below could divide by zero.
    if (pw <= 0 || ph <= 0 || bw <= 0 || bh <= 0) {
        if (source)
            *source = QRect();
        return QRect();
    }
    if (autoSize == 0) {
        // Centred; a picture larger than the button shows its middle.
        if (pw <= bw) {
            dx = int(std::nearbyint((bw - pw) / 2.0));
            bw = pw;
        } else {
            sw = bw;
            sx = int(std::nearbyint((pw - bw) / 2.0));
        }
        if (ph <= bh) {
            dy = int(std::nearbyint((bh - ph) / 2.0));
            bh = ph;
        } else {
            sh = bh;
            sy = int(std::nearbyint((ph - bh) / 2.0));
        }
    } else if (autoSize == 1) {
        if (double(bw) / bh < double(pw) / ph) {
            const int nh = int(std::nearbyint(double(bw) * ph / pw));
            // Centres against the box height, so it must come before bh takes the scaled height.
            dy = int(std::nearbyint((bh - nh) / 2.0));
            bh = nh;
        } else {
            const int nw = int(std::nearbyint(double(bh) * pw / ph));
            dx = int(std::nearbyint((bw - nw) / 2.0));
            bw = nw;
        }
    }
    if (source)
        *source = QRect(sx, sy, sw, sh);
    return QRect(box.left() + dx, box.top() + dy, bw, bh);
}

void tbt::drawPicture(QPainter &p, const QRect &q, bool pushed) const
{
    if (m_buttonPicture > 0 || m_picture.isNull())
        return;
    // A copy, so that the mask made for this paint does not end up in the stored picture.
    QPixmap pic = m_picture;
    // With the mask, pixels of the mask colour turn transparent and the face already drawn shows
    // through; otherwise the area is filled with the button colour first.
    if (m_useMaskColor)
        pic.setMask(pic.createMaskFromColor(colorFromOle(m_maskColor), Qt::MaskInColor));
    else
        p.fillRect(q, palette().color(QPalette::Button));
    QRect source;
    QRect target = pictureTarget(q, pic.size(), m_autoSize, &source);
    // The height test keeps the clamp's lower limit below its upper one. In an area 60 pixels high
    // starting at 0, a 16 pixel high picture with middle 10 starts at 2, with middle 3 at 0
    // instead of -5, and with middle 58 at 44 instead of 50.
    if (m_pictureMiddle >= 0 && target.height() < q.height())
        target.moveTop(
            std::clamp(m_pictureMiddle - target.height() / 2, q.top(), q.bottom() + 1 - target.height()));
    if (pushed)
        target.translate(1, 1);
    p.save();
    p.setClipRect(q);
    p.drawPixmap(target, pic, source);
    p.restore();
}

void tbt::drawGlyph(QPainter &p, const QRect &r, bool themed) const
{
    QStyle *s = style();
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = r;
    // initFrom takes these from the widget; they are cleared so that m_state alone decides the
    // look.
    opt.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_Raised);
    if (m_state == Disabled)
        opt.state &= ~QStyle::State_Enabled;
    else
        opt.state |= QStyle::State_Enabled;
    if (m_state == Pressed)
        opt.state |= QStyle::State_Sunken;
    else
        opt.state |= QStyle::State_Raised;
    // The toolbar look has no hot frame of its own in classic drawing: it just shows its frame.
    if (m_state == Hot && (themed || m_buttonStyle != 1))
        opt.state |= QStyle::State_MouseOver;
    if (!themed && m_buttonStyle == 2)
        opt.features |= QStyleOptionButton::Flat;

    // A code splits into type and glyph: 0x30005 gives type 3, glyph 5. Negative codes have no
    // such parts, so the thumb picture is given type 3 and any other type 4.
    const int type =
        m_buttonPicture < 0 ? (m_buttonPicture == pictureOnThumb ? 3 : 4) : m_buttonPicture / 0x10000;
    const int glyph = m_buttonPicture < 0 ? 0 : (m_buttonPicture & 0xFFFF);

    // The grip has no button frame, so it is finished before the frame is considered.
    if (type == 3 && glyph == 8) {
        QStyleOptionSizeGrip grip;
        grip.initFrom(this);
        grip.rect = r;
        grip.corner = Qt::BottomRightCorner;
        s->drawControl(QStyle::CE_SizeGrip, &grip, &p, this);
        return;
    }
    if (type == 1) {
        const QIcon icon = s->standardIcon(glyph == 4 ? QStyle::SP_TitleBarContextHelpButton
                                                      : QStyle::SP_TitleBarCloseButton,
                                           nullptr, this);
        s->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, this);
        icon.paint(&p, r.adjusted(2, 2, -2, -2), Qt::AlignCenter,
                   m_state == Disabled ? QIcon::Disabled : QIcon::Normal);
        return;
    }

    // A toolbar-style button has no frame while normal, and a picture button none while disabled.
    const bool noFrame =
        m_buttonStyle == 1 && (m_state == Normal || (m_state == Disabled && m_buttonPicture <= 0));
    const bool framed = m_buttonPicture != 0 && !noFrame;
    if (framed) {
        if (!themed && m_buttonStyle == 3) {
            p.fillRect(r, palette().color(QPalette::Button));
            p.setPen(palette().color(QPalette::WindowText));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            s->drawPrimitive(m_buttonStyle == 1 ? QStyle::PE_PanelButtonTool : QStyle::PE_PanelButtonCommand,
                             &opt, &p, this);
        }
    }
    // The thumb picture also has type 3, but its code is negative and it must not get an arrow.
    if (type == 3 && m_buttonPicture >= 0) {
        static const QStyle::PrimitiveElement arrows[] = {
            QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown, QStyle::PE_IndicatorArrowLeft,
            QStyle::PE_IndicatorArrowRight};
        QStyleOption arrow = opt;
        arrow.rect = r.adjusted(3, 3, -3, -3);
        if (m_state == Pressed && !themed)
            arrow.rect.translate(1, 1);
        // Glyphs 0 to 3 index the table; a higher one, such as the drop-down's 5, takes the down
        // arrow instead of reading past the end.
        s->drawPrimitive(glyph <= 3 ? arrows[glyph] : QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
    }
}

void tbt::paintEvent(QPaintEvent *)
{
    // The enabled flag can also change through a parent widget, without setEnabledState, so the
    // state is brought in line at each paint.
    if (!isEnabled())
        m_state = Disabled;
    else if (m_state == Disabled)
        m_state = Normal;
    goPast("a picture that cannot be drawn leaves the button's face as it was until the next paint", [&] {
        QPainter p(this);
        QRect r = rect();
        const bool themed = !m_themeClass.isEmpty() && !m_themeless;
        if (themed) {
            if (m_specialBorder != 0) {
                // The edit border's left side falls outside: the button continues the text field.
                const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
                QStyleOptionFrame frame;
                frame.initFrom(this);
                frame.rect = r.adjusted(-fw, 0, 0, 0);
                frame.lineWidth = fw;
                style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &p, this);
                // The left side is not narrowed, because its frame line lies outside the widget.
                r = r.adjusted(0, fw, -fw, -fw);
            }
            drawGlyph(p, r, true);
            if (m_buttonPicture <= 0)
                drawPicture(p, r.adjusted(2, 2, -2, -2), false);
            return;
        }
        const int l = r.left(), t = r.top(), rt = r.right() + 1, b = r.bottom() + 1;
        if (m_specialBorder == 1) {
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawLine(l, t, rt - 1, t);
            p.drawLine(rt - 1, t, rt - 1, b - 1);
            p.drawLine(rt - 1, b - 1, l, b - 1);
        } else if (m_specialBorder == 2) {
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(l, t, rt - 1, t);
            p.setPen(palette().color(QPalette::Light));
            p.drawLine(rt - 1, t, rt - 1, b - 1);
            p.drawLine(rt - 1, b - 1, l, b - 1);
            p.setPen(palette().color(QPalette::Shadow));
            p.drawLine(l, t + 1, rt - 3, t + 1);
        }
        // The border code is also its width: 1 or 2 pixels come off the top, right and bottom,
        // none off the open left side.
        if (m_specialBorder != 0)
            r.adjust(0, m_specialBorder, -m_specialBorder, -m_specialBorder);
        drawGlyph(p, r, false);
        if (m_buttonPicture <= 0) {
            // Code 0 is drawn without a frame, so its picture may use the whole face.
            const int inset = m_buttonPicture == 0 ? 0 : 2;
            const QRect inner = r.adjusted(inset, inset, -inset, -inset);
            drawPicture(p, inner, m_state == Pressed);
        }
    });
}

void tbt::ReadProperties(const PropertyBag &bag)
{
    const auto readLong = [&](const char *key, int32_t def) {
        return changeType(bag.ReadProperty(QLatin1String(key), Variant(def)), vbLong).longValue();
    };
    const auto readBool = [&](const char *key, bool def) {
        return changeType(bag.ReadProperty(QLatin1String(key), Variant(def)), vbBoolean).boolValue();
    };
    // Must come before ButtonPicture, whose setter picks the style class from the button style.
    setButtonStyle(readLong("ButtonStyle", 0));
    setButtonPicture(readLong("ButtonPicture", 0));
    setMaskColor(readLong("MaskColor", 0xC0C0C0));
    setUseMaskColor(readBool("UseMaskColor", false));
    setAutoSize(readLong("AutoSize", 0));
    const Variant picture = bag.ReadProperty(QStringLiteral("Picture"));
    QPixmap pixmap;
    if (picture.isByteArray())
        pixmap.loadFromData(picture.arrayValue().bytes());
    // A missing or unreadable picture leaves the pixmap null, which clears an earlier one.
    setPicture(pixmap);
    setThemeless(readBool("Themeless", false));
    setEnabledState(readBool("Enabled", true));
}

void tbt::WriteProperties(PropertyBag &bag) const
{
    bag.WriteProperty(QStringLiteral("ButtonPicture"), Variant(m_buttonPicture));
    bag.WriteProperty(QStringLiteral("MaskColor"), Variant(m_maskColor));
    bag.WriteProperty(QStringLiteral("UseMaskColor"), Variant(m_useMaskColor));
    bag.WriteProperty(QStringLiteral("AutoSize"), Variant(m_autoSize));
    // Stays empty without a picture, and ReadProperties makes a null pixmap of that again.
    QByteArray png;
    if (!m_picture.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        m_picture.save(&buffer, "PNG");
    }
    bag.WriteProperty(QStringLiteral("Picture"), Variant::byteArray(png));
    bag.WriteProperty(QStringLiteral("ButtonStyle"), Variant(m_buttonStyle));
    bag.WriteProperty(QStringLiteral("Themeless"), Variant(m_themeless));
    bag.WriteProperty(QStringLiteral("Enabled"), Variant(isEnabled()));
}

namespace basTbt {

void AttachButton(tbt *button)
{
    goPast("a button without a window has no messages to take; it still works as a widget", [&] {
        // The procedure in place before is kept in the button: WindowProc passes messages on to
        // it, and DetachButton needs it for the registry.
        button->setPrevWndProc(tbtRegistry().attach(button->hwnd(), button, makeWndProc(&WindowProc)));
    });
}

void DetachButton(tbt *button)
{
    goPast("a button whose window is gone has nothing left to detach", [&] {
        tbtRegistry().detach(button->hwnd(), button->PrevWndProc());
        button->setPrevWndProc({});
    });
}

tbt *TbtFromHwnd(Hwnd hWnd)
{
    return tbtRegistry().find(hWnd);
}

intptr_t WindowProc(Hwnd hWnd, uint32_t uMsg, intptr_t wParam, intptr_t lParam)
{
    tbt *btn = TbtFromHwnd(hWnd);
    if (!btn)
        return 0;
    // Reports the grip as a window's lower right sizing corner; the question does not reach the
    // previous procedure.
    if (uMsg == WM_NCHITTEST && btn->ButtonPicture() == tbt::glyphSizeGrip)
        return HTBOTTOMRIGHT;
    // Only the look changes here; the message still goes on to the previous procedure.
    if (uMsg == WM_MOUSELEAVE)
        btn->MouseLeft();
    return CallWindowProc(btn->PrevWndProc(), hWnd, uMsg, wParam, lParam);
}

} // namespace basTbt
