// The main window comes back at the size and place it was left at, however often the program is quit and
// started again under the window manager, which draws a frame around it.

#include "RoadHarness.h"

#include "MDIForm1.h"
#include "RecentFiles.h"
#include "Screen.h"

#include <QPointer>

namespace {

class RoadPlacementTest : public RoadTest
{
protected:
    void TearDown() override
    {
        RoadTest::TearDown();
        // The next roads start at the program's own size.
        for (const char *key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"})
            Settings::save(QString::fromLatin1(key), QString());
    }
    // File > Quit, until the window is gone.
    void quit()
    {
        QPointer<MDIForm1> window(&main());
        menu(QStringLiteral("File > Quit"));
        ASSERT_TRUE(waitFor([&] { return !window || !window->isVisible(); })) << "the program did not quit";
        settle(100);
    }
};

} // namespace

TEST_F(RoadPlacementTest, TheMainWindowStartsAtTheSizeAndPlaceItWasLeftAt)
{
    // Where a person left it last time: 1000x700 pixels, 120 from the left and 80 from the top.
    const double x = Screen::TwipsPerPixelX(), y = Screen::TwipsPerPixelY();
    Settings::save(QStringLiteral("MainLeft"), QString::number(qRound(120 * x)));
    Settings::save(QStringLiteral("MainTop"), QString::number(qRound(80 * y)));
    Settings::save(QStringLiteral("MainWidth"), QString::number(qRound(1000 * x)));
    Settings::save(QStringLiteral("MainHeight"), QString::number(qRound(700 * y)));
    start();
    ASSERT_TRUE(waitFor([&] { return main().frameGeometry() != main().geometry(); }, 3000))
        << "the window manager drew no frame";
    const QRect first = main().geometry();
    EXPECT_EQ(first.size(), QSize(1000, 700));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        quit();
        start();
        settle(200);
        EXPECT_EQ(main().geometry(), first)
            << "the window came back at " << main().geometry().x() << "," << main().geometry().y() << " "
            << main().geometry().width() << "x" << main().geometry().height();
    }
}
