/*
 * Drives the themed button through its setters, synthetic mouse input and window messages, and
 * checks the look, state and size that result. Setting the picture code is the step that picks a
 * theme class, part and state offset from the code and the current button style, so the style has
 * to be set first. Window handles link a button to basTbt, which finds the button for a handle and
 * answers its messages. Picture placement is checked as plain geometry, and masking by reading
 * pixels from a grabbed image.
 */
#include "tbt.h"
#include "WindowProc.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(tbt, StyleClassPerGlyph)
{
    const struct
    {
        int32_t code;
        int32_t buttonStyle;
        const char *cls;
        int part, offset;
    } cases[] = {
        {0x30000, 0, "Scrollbar", 1, 0},  {0x30001, 0, "Scrollbar", 1, 4}, {0x30002, 0, "Scrollbar", 1, 8},
        {0x30003, 0, "Scrollbar", 1, 12}, {0x30005, 0, "ComboBox", 1, 0},  {0x30008, 0, "Status", 3, 0},
        {0x10000, 0, "Window", 18, 0},    {0x10004, 0, "Window", 23, 0},   {-2, 0, "Scrollbar", 3, 0},
        {-1, 0, "Button", 1, 0},          {-1, 1, "Toolbar", 1, 0},
    };
    // Each row gets a fresh button, since a look chosen earlier can affect later ones.
    for (const auto &c : cases) {
        tbt b;
        b.setButtonStyle(c.buttonStyle);
        b.setButtonPicture(c.code);
        EXPECT_EQ(b.themeClass().toStdString(), c.cls) << c.code;
        EXPECT_EQ(b.themePart(), c.part) << c.code;
        EXPECT_EQ(b.themeStateOffset(), c.offset) << c.code;
    }
}

// The style takes part in the choice of class at the moment the picture is set. Changing the style
// alone keeps "Toolbar"; setting the same picture code again is enough to bring "Button".
TEST(tbt, ClassChangesOnlyWithTheGlyph)
{
    tbt b;
    b.setButtonStyle(1);
    b.setButtonPicture(-1);
    EXPECT_EQ(b.themeClass(), QStringLiteral("Toolbar"));
    b.setButtonStyle(0);
    EXPECT_EQ(b.themeClass(), QStringLiteral("Toolbar"));
    b.setButtonPicture(-1);
    EXPECT_EQ(b.themeClass(), QStringLiteral("Button"));
    // A glyph the style has no look for leaves the button classic for good.
    b.setButtonPicture(0x40010);
    EXPECT_TRUE(b.themeClass().isEmpty());
    EXPECT_TRUE(b.stylesUnavailable());
    b.setButtonPicture(0x30000);
    EXPECT_TRUE(b.themeClass().isEmpty());
}

TEST(tbt, SizeGripAnswersTheHitTest)
{
    const std::pair<int32_t, intptr_t> cases[] = {
        {tbt::glyphSizeGrip, HTBOTTOMRIGHT}, {tbt::glyphComboArrow, HTCLIENT}, {-1, HTCLIENT}};
    for (const auto &[code, hit] : cases) {
        tbt b;
        b.setButtonPicture(code);
        // The grip answers as the window's bottom-right corner, which is how a window manager
        // learns that a drag there resizes; other glyphs answer as ordinary client area.
        EXPECT_EQ(SendMessage(b.hwnd(), WM_NCHITTEST), hit) << code;
        EXPECT_EQ(basTbt::TbtFromHwnd(b.hwnd()), &b);
    }
}

TEST(tbt, UnregisteredWindowAnswersZero)
{
    Hwnd handle = 0;
    {
        tbt b;
        // The handle is kept beyond the button's life, so the lookups below run with a number that
        // no longer belongs to a button.
        handle = b.hwnd();
    }
    EXPECT_EQ(basTbt::TbtFromHwnd(handle), nullptr);
    EXPECT_EQ(basTbt::WindowProc(handle, WM_NCHITTEST, 0, 0), 0);
}

TEST(tbt, VisualStates)
{
    QWidget host;
    auto *b = new tbt(&host);
    b->setButtonPicture(tbt::glyphComboArrow);
    b->setGeometry(0, 0, 20, 20);
    host.show();
    QSignalSpy clicks(b, &tbt::Click);
    QTest::mouseMove(b, QPoint(5, 5));
    EXPECT_EQ(b->visualState(), tbt::Hot);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(b->visualState(), tbt::Pressed);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    // Release goes to Normal although the pointer is still inside; the next mouse move is what
    // makes the button Hot again.
    EXPECT_EQ(b->visualState(), tbt::Normal);
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseMove(b, QPoint(5, 5));
    SendMessage(b->hwnd(), WM_MOUSELEAVE);
    EXPECT_EQ(b->visualState(), tbt::Normal);

    // Disabled: the look holds through presses and the pointer leaving.
    b->setEnabledState(false);
    b->repaint();
    EXPECT_EQ(b->visualState(), tbt::Disabled);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(b->visualState(), tbt::Disabled);
    SendMessage(b->hwnd(), WM_MOUSELEAVE);
    EXPECT_EQ(b->visualState(), tbt::Disabled);
    // Still the one click from before: the press and release on the disabled button raised none.
    EXPECT_EQ(clicks.count(), 1);
    b->setEnabledState(true);
    b->repaint();
    EXPECT_EQ(b->visualState(), tbt::Normal);
}

TEST(tbt, PicturePlacement)
{
    const struct
    {
        QRect box;
        QSize picture;
        int autoSize;
        QRect target, source;
    } cases[] = {
        // Centred; a larger picture shows its middle.
        {QRect(0, 0, 20, 20), QSize(10, 6), 0, QRect(5, 7, 10, 6), QRect(0, 0, 10, 6)},
        {QRect(0, 0, 20, 20), QSize(40, 30), 0, QRect(0, 0, 20, 20), QRect(10, 5, 20, 20)},
        // Fitted, keeping the aspect ratio.
        {QRect(0, 0, 20, 20), QSize(40, 20), 1, QRect(0, 5, 20, 10), QRect(0, 0, 40, 20)},
        {QRect(2, 2, 20, 10), QSize(10, 10), 1, QRect(7, 2, 10, 10), QRect(0, 0, 10, 10)},
        // Stretched.
        {QRect(0, 0, 20, 20), QSize(40, 20), 2, QRect(0, 0, 20, 20), QRect(0, 0, 40, 20)},
    };
    // Worked rows: a 40 x 30 picture centred in 20 x 20 is cut from (40 - 20) / 2 = 10 and (30 -
    // 20) / 2 = 5. Fitted, 40 x 20 shrinks to 20 x 10 and starts at (20 - 10) / 2 = 5 from the
    // top. The box's own offset is added, so the second fitted row starts at 2 + (20 - 10) / 2 =
    // 7.
    for (const auto &c : cases) {
        QRect source;
        EXPECT_EQ(tbt::pictureTarget(c.box, c.picture, c.autoSize, &source), c.target) << c.autoSize;
        EXPECT_EQ(source, c.source) << c.autoSize;
    }
}

TEST(tbt, MaskColourShowsTheFaceThrough)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The red square covers pixels 3 to 6 each way, so (4, 4) lies inside it and (1, 1) on the
    // white surround.
    QPainter(&image).fillRect(3, 3, 4, 4, Qt::red);
    for (bool useMask : {true, false}) {
        tbt b;
        QPalette p = b.palette();
        // Window and Button get different colours, so the test can tell which one shows where the
        // mask colour is left out: it is Window.
        p.setColor(QPalette::Window, Qt::green);
        p.setColor(QPalette::Button, Qt::blue);
        b.setPalette(p);
        b.setAutoFillBackground(true);
        // Control and picture have the same size, so pixel positions in the grab match those in
        // the image.
        b.resize(10, 10);
        b.setButtonPicture(0);
        b.setPicture(QPixmap::fromImage(image));
        b.setMaskColor(0xFFFFFF);
        b.setUseMaskColor(useMask);
        const QImage shot = b.grab().toImage();
        EXPECT_EQ(shot.pixelColor(1, 1), useMask ? QColor(Qt::green) : QColor(Qt::white)) << useMask;
        EXPECT_EQ(shot.pixelColor(4, 4), QColor(Qt::red));
    }
}

TEST(tbt, StandardSizeButton)
{
    tbt square;
    EXPECT_EQ(square.StandardSizeButton(21), 0);
    EXPECT_EQ(square.size(), QSize(21, 21));

    tbt classic;
    // A glyph without a style look after a styled one: classic drawing from then on.
    classic.setButtonPicture(0x30000);
    classic.setButtonPicture(0x40010);
    classic.setSpecialBorder(2);
    // The result equals the width taken off: 21 - 2 = 19, while the height stays 21. The themed
    // square above loses nothing and returns 0.
    EXPECT_EQ(classic.StandardSizeButton(21), 2);
    EXPECT_EQ(classic.size(), QSize(19, 21));
}
