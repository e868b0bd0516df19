// The program's error boxes with a message far larger than a screen (a failed statement of a huge one-line
// script, an engine's message quoting a huge value): the box shows what fits on the screen, and the whole
// message is one click away, under Show Details.

#include "ComError.h"
#include "Global.h"
#include "Presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr qsizetype megabyte = 1 << 20;

// `piece` repeated to a megabyte.
QString megabyteOf(const QString &piece)
{
    QString s;
    s.reserve(megabyte + piece.size());
    while (s.size() < megabyte)
        s += piece;
    return s;
}

// What the box showed, and how large it was, with its details closed and open.
struct SeenErrorBox
{
    bool seen = false;
    QString text;
    QString details;
    QSize closedSize;
    QSize openSize;
    QRect room;
};

} // namespace

TEST(ErrorBoxTest, AMegabyteMessageShowsWhatFitsTheScreenAndKeepsTheWholeText)
{
    std::unique_ptr<Presenter> previous = setPresenter(std::make_unique<QtPresenter>());
    struct Case
    {
        const char *what;
        QString message;
    };
    const Case cases[] = {
        {"one line of a huge script",
         QStringLiteral("near \"VALUES\": syntax error in INSERT INTO t VALUES ") +
             megabyteOf(QStringLiteral("(1, 'some text', 2.5), "))},
        {"many short lines", megabyteOf(QStringLiteral("a line of the report\n"))},
        {"no place to break", megabyteOf(QStringLiteral("0123456789ABCDEF"))},
        {"a short line, then a huge one",
         QStringLiteral("The statement failed:\n") + megabyteOf(QStringLiteral("word "))},
    };
    struct Way
    {
        const char *how;
        std::function<void()> show;
    };
    const Way ways[] = {
        {"ShowError", [] { Global::ShowError(QStringLiteral("Script")); }},
        {"ShowErrorMessage", [] { Global::ShowErrorMessage(QStringLiteral("Script")); }},
    };
    for (const Case &c : cases) {
        for (const Way &w : ways) {
            SCOPED_TRACE(std::string(c.what) + ", " + w.how);
            Err().set(ComError(5, c.message, QStringLiteral("test")));
            SeenErrorBox seen;
            // Acts as the person once the box is up: reads it, opens its details, closes it.
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                seen.seen = true;
                seen.text = box->text();
                seen.details = box->detailedText();
                seen.closedSize = box->frameGeometry().size();
                seen.room = box->screen()->availableGeometry();
                for (QAbstractButton *b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::ActionRole)
                        b->click();
                QApplication::processEvents();
                seen.openSize = box->frameGeometry().size();
                box->button(QMessageBox::Ok)->click();
            });
            // Should the box not be found, it is closed so that the test ends.
            QTimer closer;
            closer.setSingleShot(true);
            QObject::connect(&closer, &QTimer::timeout, [] {
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            });
            closer.start(20000);
            w.show();
            Err().Clear();
            ASSERT_TRUE(seen.seen);
            EXPECT_LE(seen.text.size(), 4000);
            EXPECT_TRUE(seen.text.startsWith(c.message.left(20))) << seen.text.left(80).toStdString();
            EXPECT_TRUE(seen.text.contains(QStringLiteral(" more characters)")));
            EXPECT_EQ(seen.details.size(), c.message.size());
            EXPECT_TRUE(seen.details == c.message);
            for (const QSize &size : {seen.closedSize, seen.openSize}) {
                EXPECT_LE(size.width(), seen.room.width());
                EXPECT_LE(size.height(), seen.room.height());
            }
        }
    }
    setPresenter(std::move(previous));
}
