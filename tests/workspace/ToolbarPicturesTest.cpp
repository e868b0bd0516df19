// The toolbar's pictures are made one size at a time, when something first asks for that size (the start
// paints only the toolbar's size): every answer, the first one included, must be the one an icon holding
// both sizes from the start gives, in every mode the toolbar and the windows' frames ask for.

#include "Images.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {

QImage picture(const QIcon &icon, int size, QIcon::Mode mode)
{
    return icon.pixmap(QSize(size, size), mode).toImage();
}

TEST(ToolbarPictures, EachSizeMadeWhenFirstAskedAnswersAsAnIconHoldingBoth)
{
    // Each key is first asked at another size and mode (CTest runs each case in a process of its own, so
    // no picture of the toolbar is made before): below, between and above the two sizes, disabled too.
    struct Ask
    {
        const char *key;
        int size;
        QIcon::Mode mode;
    } const asks[] = {
        {"NewOleDb", 16, QIcon::Normal},    {"New", 24, QIcon::Normal},
        {"Open", 20, QIcon::Normal},        {"Properties", 24, QIcon::Disabled},
        {"NewTable", 16, QIcon::Disabled},  {"Export", 32, QIcon::Normal},
        {"Design", 12, QIcon::Normal},      {"SQL", 17, QIcon::Active},
        {"Copy", 24, QIcon::Selected},      {"Paste", 48, QIcon::Disabled},
        {"Connections", 16, QIcon::Normal}, {"Help", 22, QIcon::Normal},
    };
    for (const Ask &a : asks) {
        SCOPED_TRACE(a.key);
        const QIcon shown = Images::toolbarImage(QString::fromLatin1(a.key));
        ASSERT_FALSE(shown.isNull());
        const QSize firstActual = shown.actualSize(QSize(a.size, a.size), a.mode);
        const QImage first = picture(shown, a.size, a.mode);
        ASSERT_FALSE(first.isNull());

        QIcon both;
        for (int size : {16, 24})
            both.addPixmap(shown.pixmap(size, size));
        EXPECT_EQ(both.availableSizes(), shown.availableSizes());
        EXPECT_EQ(firstActual, both.actualSize(QSize(a.size, a.size), a.mode));
        EXPECT_EQ(first, picture(both, a.size, a.mode));
        for (int size : {12, 16, 20, 24, 32})
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
                EXPECT_EQ(picture(shown, size, mode), picture(both, size, mode)) << size << " " << mode;
        // The same icon whoever asks: the main window's picture and its button share what was made.
        EXPECT_EQ(picture(Images::toolbarImage(QString::fromLatin1(a.key)), 24, QIcon::Normal),
                  picture(both, 24, QIcon::Normal));
    }
    EXPECT_TRUE(Images::toolbarImage(QStringLiteral("NoSuchKey")).isNull());
}

} // namespace
