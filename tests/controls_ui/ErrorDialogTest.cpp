/*
 * Tests the error dialog and the function that fills it from the pending run-time error and a
 * connection's provider errors. ShowError returns only once the dialog is answered, so a test that
 * expects a dialog first queues a callback. The callback runs inside the dialog's event loop,
 * checks the widgets and has to press a button or close the box, or the call would not come back.
 * The answer is then compared as a number, and Err and the connection's error list are expected to
 * be empty afterwards.
 */
#include "ComError.h"
#include "Connection.h"
#include "DataObject.h"
#include "Presenter.h"
#include "ProviderError.h"
#include "TestSupport.h"
#include "basPimGridError.h"
#include "frmError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `inspect` on the dialog once it is up; without a dialog it never runs.
void whenShown(std::function<void(frmError &)> inspect)
{
    // A zero timer fires only when an event loop runs, which here is the dialog's own, so this has
    // to be called before ShowError. The callable is moved into the timer's lambda because it must
    // outlive this function.
    QTimer::singleShot(0, [inspect = std::move(inspect)] {
        frmError *form = frmError::shown();
        ASSERT_NE(form, nullptr);
        inspect(*form);
    });
}

// A failed step the caller went past: the error is pending in Err.
void setPending(int number, const QString &description, const QString &helpFile = {}, int helpContext = 0)
{
    Err().set(ComError(number, description, QStringLiteral("fTb2"), helpFile, helpContext));
}

void raiseRunTimeError()
{
    setPending(5, QStringLiteral("Invalid procedure call or argument"));
}

// The connection is never opened; its error list is filled by hand. Error i gets the SQL state
// "4200" followed by i and the native number 100 + i, so the third has 42003 and 103.
std::shared_ptr<ado::Connection> connectionWithErrors(int count,
                                                      const QString &source = QStringLiteral("SQLite"))
{
    auto cnn = std::make_shared<ado::Connection>();
    for (int i = 1; i <= count; ++i)
        cnn->Errors().add(ado::ProviderError(int(0x80040E14u), QStringLiteral("provider error %1").arg(i),
                                             source, QStringLiteral("4200%1").arg(i), 100 + i));
    return cnn;
}

} // namespace

TEST(ShowError, NothingToShowAnswersIgnore)
{
    Err().Clear();
    // The answer 5 means ignore. A missing connection and one with an empty error list are treated
    // alike.
    EXPECT_EQ(basPimGrid::ShowError(nullptr, 2, QStringLiteral("Save")), 5);
    auto cnn = std::make_shared<ado::Connection>();
    EXPECT_EQ(basPimGrid::ShowError(cnn, 2, QStringLiteral("Save")), 5);
    EXPECT_EQ(frmError::shown(), nullptr);
}

TEST(ShowError, RunTimeErrorFirstThenProviderErrors)
{
    auto cnn = connectionWithErrors(3);
    raiseRunTimeError();
    whenShown([](frmError &f) {
        EXPECT_EQ(f.Caption(), QStringLiteral("fernquill Tb2: Saving record"));
        // One run-time error plus three provider errors; entries are numbered from 1, with the
        // run-time error first.
        ASSERT_EQ(f.EntryCount(), 4);
        EXPECT_EQ(f.CurrentEntry(), 1);
        EXPECT_FALSE(f.cmdPrev->isEnabled());
        EXPECT_TRUE(f.cmdNext->isEnabled());
        // The run-time entry: no SQL field, the native number under "Dll".
        EXPECT_TRUE(f.txtSql->isHidden());
        // isHidden() tells whether the field itself was hidden, independent of whether its window
        // is showing.
        EXPECT_TRUE(f.lblSql->isHidden());
        EXPECT_EQ(f.lblNative->text(), QStringLiteral("Dll"));
        EXPECT_EQ(f.txtNumber->text(), QStringLiteral("5 (0x5)"));
        EXPECT_EQ(f.txtDescription->toPlainText(), QStringLiteral("Invalid procedure call or argument"));
        // Three clicks lead from entry 1 to entry 4, the last, where Next has to be disabled.
        for (int i = 2; i <= 4; ++i)
            f.cmdNext->click();
        EXPECT_EQ(f.CurrentEntry(), 4);
        EXPECT_FALSE(f.cmdNext->isEnabled());
        EXPECT_TRUE(f.cmdPrev->isEnabled());
        EXPECT_FALSE(f.txtSql->isHidden());
        EXPECT_EQ(f.txtSql->text(), QStringLiteral("42003"));
        EXPECT_EQ(f.lblNative->text(), QStringLiteral("Native"));
        // 100 + 3 = 103, which is 0x67.
        EXPECT_EQ(f.txtNative->text(), QStringLiteral("103 (0x67)"));
        EXPECT_EQ(f.txtSource->text(), QStringLiteral("SQLite"));
        EXPECT_EQ(f.txtDescription->toPlainText(), QStringLiteral("provider error 3"));
        f.cmdCmd[2]->click();
    });
    EXPECT_EQ(basPimGrid::ShowError(cnn, 2, QStringLiteral("Saving record")), 4);
    // Reporting uses the errors up: both sources are empty afterwards, so the same error is not
    // reported twice.
    EXPECT_EQ(Err().Number, 0);
    EXPECT_EQ(cnn->Errors().Count(), 0);
}

TEST(ShowError, ModesButtonsAndAnswers)
{
    const struct
    {
        int mode;
        // In these cases button n answers n + 2, and the close box answers 3, the same as the
        // first button.
        int press; // 1 to 3; 0 the close box
        int answer;
    } cases[] = {
        {0, 1, 3}, {0, 0, 3}, {1, 1, 3}, {1, 2, 4}, {1, 0, 3}, {2, 2, 4}, {2, 3, 5},
    };
    for (const auto &c : cases) {
        // Needed in every round, because the call below clears the error and without one no dialog
        // would appear.
        raiseRunTimeError();
        whenShown([c](frmError &f) {
            EXPECT_EQ(f.cmdCmd[1]->text(), c.mode == 0 ? QStringLiteral("OK") : QStringLiteral("Abort"));
            EXPECT_EQ(f.cmdCmd[2]->isVisible(), c.mode != 0);
            EXPECT_EQ(f.cmdCmd[3]->isVisible(), c.mode == 2);
            EXPECT_EQ(f.cmdHelp->text(), QStringLiteral("Help"));
            EXPECT_EQ(f.cmdCopy->text(), QStringLiteral("Copy"));
            if (c.press == 0)
                f.close();
            else
                f.cmdCmd[size_t(c.press)]->click();
        });
        EXPECT_EQ(basPimGrid::ShowError(nullptr, c.mode, QString()), c.answer) << c.mode << " " << c.press;
    }
    // The last round has used up its error, so nothing is pending and the answer is 5 without a
    // dialog.
    EXPECT_EQ(basPimGrid::ShowRunTimeError(QStringLiteral("HookLstPopup")), 5) << "no pending error";
}

TEST(ShowError, SecondReportWhileOpenIsNotShown)
{
    raiseRunTimeError();
    // No answer has the value -1, so the 0 checked at the end must have come from the nested call.
    int inner = -1;
    whenShown([&inner](frmError &f) {
        auto cnn = connectionWithErrors(1);
        raiseRunTimeError();
        // Called while the outer dialog is still open: no second dialog appears and the answer is
        // 0, yet Err and the error list are cleared as usual.
        inner = basPimGrid::ShowError(cnn, 2, QStringLiteral("inner"));
        EXPECT_EQ(Err().Number, 0);
        EXPECT_EQ(cnn->Errors().Count(), 0);
        f.cmdCmd[1]->click();
    });
    EXPECT_EQ(basPimGrid::ShowError(nullptr, 2, QStringLiteral("outer")), 3);
    EXPECT_EQ(inner, 0);
}

TEST(ShowError, OracleErrorsGetTheirHelpTopic)
{
    // Three near cases: an Oracle provider with an ORA- message, the same provider without one,
    // and an ORA- message from another provider. Only the first gets a help topic, with the native
    // number 1017 as its context.
    auto cnn = std::make_shared<ado::Connection>();
    const QString oracle = QStringLiteral("Microsoft OLE DB Provider for Oracle");
    cnn->Errors().add(
        ado::ProviderError(1, QStringLiteral("ORA-01017: invalid username/password"), oracle, {}, 1017));
    cnn->Errors().add(ado::ProviderError(2, QStringLiteral("TNS: no listener"), oracle, {}, 0));
    cnn->Errors().add(ado::ProviderError(3, QStringLiteral("ORA-00942: table or view does not exist"),
                                         QStringLiteral("SQLite"), {}, 0));
    whenShown([](frmError &f) {
        // A count of 3 also needs Err to be empty here, as a pending run-time error would add an
        // entry in front.
        ASSERT_EQ(f.EntryCount(), 3);
        EXPECT_EQ(f.entry(1).HelpFile, QStringLiteral("ORA.HLP"));
        EXPECT_EQ(f.entry(1).HelpContext, 1017);
        EXPECT_TRUE(f.cmdHelp->isEnabled());
        EXPECT_EQ(f.entry(2).HelpFile, QString());
        // The Help button follows the entry on display: enabled on the first, disabled on the
        // second, which has no help file.
        f.cmdNext->click();
        EXPECT_FALSE(f.cmdHelp->isEnabled());
        EXPECT_EQ(f.entry(3).HelpFile, QString()) << "only Oracle's provider";
        f.cmdCmd[1]->click();
    });
    basPimGrid::ShowError(cnn, 0, QString());
}

TEST(ShowError, HelpWithoutAPageSaysNotAvailable)
{
    setPending(5, QStringLiteral("failed"), QStringLiteral("nosuchhelp.chm"), 42);
    ScopedScriptedPresenter script;
    // The answer has to be in place before Help is clicked, since the message is raised during
    // that click.
    script->answer(vbOK);
    whenShown([](frmError &f) {
        ASSERT_TRUE(f.cmdHelp->isEnabled());
        f.cmdHelp->click();
        f.cmdCmd[1]->click();
    });
    basPimGrid::ShowError(nullptr, 0, QString());
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].title, QStringLiteral("HTML Help not available"));
    EXPECT_EQ(script->unanswered(), 0);
}

// Help pages open through the desktop's handler; a stand-in first on PATH notes what it was asked to
// open. Both kinds of help file: the HTML one and the older one (".hlp").
TEST(ShowError, HelpOpensTheEntrysPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The target folder is created first because opening a file for writing does not make missing
    // folders.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        QDir().mkpath(QFileInfo(f).absolutePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A help file is looked up as a folder of the same name beside it, so tb2help.chm leads to
    // tb2help. Its context.map links a context number to a page relative to that folder: 1017
    // gives errors/e1017.htm.
    write(QStringLiteral("tb2help/context.map"), "1017=errors/e1017.htm\n");
    write(QStringLiteral("tb2help/errors/e1017.htm"), "<html></html>");
    write(QStringLiteral("ORA/context.map"), "942=ora942.htm\n");
    write(QStringLiteral("ORA/ora942.htm"), "<html></html>");
    const StandInOpener opener(dir.path());

    const struct
    {
        QString helpFile;
        int context;
        QString page;
    } cases[] = {
        {dir.filePath(QStringLiteral("tb2help.chm")), 1017,
         dir.filePath(QStringLiteral("tb2help/errors/e1017.htm"))},
        {dir.filePath(QStringLiteral("ORA.HLP")), 942, dir.filePath(QStringLiteral("ORA/ora942.htm"))},
    };
    for (const auto &c : cases) {
        // No answer is scripted, as a page that is found must open without any message.
        ScopedScriptedPresenter script;
        setPending(5, QStringLiteral("failed"), c.helpFile, c.context);
        whenShown([](frmError &f) {
            f.cmdHelp->click();
            f.cmdCmd[1]->click();
        });
        basPimGrid::ShowError(nullptr, 0, QString());
        EXPECT_EQ(opener.opened(), QStringLiteral("file://") + c.page);
        EXPECT_TRUE(script->asked().empty());
    }
}

TEST(ShowError, MoreShowsAndHidesTheDetails)
{
    raiseRunTimeError();
    whenShown([](frmError &f) {
        // The height before the details are opened, against which the enlarged dialog is compared.
        const int small = f.height();
        EXPECT_EQ(f.cmdMore->text(), QStringLiteral("More >>"));
        f.cmdMore->click();
        EXPECT_EQ(f.cmdMore->text(), QStringLiteral("<< More"));
        EXPECT_GT(f.height(), small);
        // The details reach just below the SQL box.
        EXPECT_GE(f.centralWidget()->height(), f.txtSql->geometry().bottom());
        f.cmdMore->click();
        EXPECT_EQ(f.cmdMore->text(), QStringLiteral("More >>"));
        // Folded up again, the dialog ends above Label1, so the details lie outside its area.
        EXPECT_LT(f.centralWidget()->height(), f.Label1->geometry().top());
        f.cmdCmd[1]->click();
    });
    basPimGrid::ShowError(nullptr, 0, QString());
}

TEST(FormatErrorNumber, DecimalAndHexadecimal)
{
    // Negative numbers keep their sign in decimal, while the hexadecimal part shows the 32 bits in
    // two's complement: -1 gives 0xFFFFFFFF. INT32_MIN is included because it has no positive
    // counterpart to convert to.
    const std::pair<int32_t, const char *> cases[] = {
        {1017, "1017 (0x3F9)"},
        {0, "0 (0x0)"},
        {-1, "-1 (0xFFFFFFFF)"},
        {int32_t(0x80040E14u), "-2147217900 (0x80040E14)"},
        {INT32_MIN, "-2147483648 (0x80000000)"},
    };
    for (const auto &[n, text] : cases)
        EXPECT_EQ(frmError::FormatErrorNumber(n).toStdString(), text);
}

TEST(ErrorReport, CopiedByteForByte)
{
    auto cnn = connectionWithErrors(1);
    // The line break inside the description is a bare line feed and must be copied as it is,
    // although the report's own lines end in CR LF.
    setPending(13, QStringLiteral("Type mismatch\nin column"));
    whenShown([](frmError &f) {
        f.cmdCopy->click();
        f.cmdCmd[1]->click();
    });
    basPimGrid::ShowError(cnn, 2, QStringLiteral("Copy"));
    const QString report = Clipboard::GetText();
    // The time stamp changes from run to run, so the header is only matched by its pattern and cut
    // off; everything after it is compared exactly.
    const QRegularExpression header(
        QStringLiteral("^Error information \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\r\n"));
    const auto match = header.match(report);
    ASSERT_TRUE(match.hasMatch()) << report.left(40).toStdString();
    const QString rest = report.mid(match.capturedLength());
    // A run-time entry has no SQL state or native number and shows "(Runtime)" and 0 in their
    // places. Each value stands on a line of its own after a tab.
    EXPECT_EQ(rest.toStdString(), "\r\n"
                                  "\r\n# 1\r\n"
                                  "\r\nDescription\r\n\tType mismatch\nin column"
                                  "\r\nNumber\r\n\t13 (0xD)"
                                  "\r\nNative\r\n\t0 (0x0)"
                                  "\r\nSource\r\n\tfTb2"
                                  "\r\nSQL\r\n\t(Runtime)"
                                  "\r\n# 2\r\n"
                                  "\r\nDescription\r\n\tprovider error 1"
                                  "\r\nNumber\r\n\t-2147217900 (0x80040E14)"
                                  "\r\nNative\r\n\t101 (0x65)"
                                  "\r\nSource\r\n\tSQLite"
                                  "\r\nSQL\r\n\t42001"
                                  "\r\n");
}

TEST(ShowError, AMegabyteDescriptionFitsTheScreenAndIsCopiedWhole)
{
    // A failed statement of a huge one-line script, an engine's message quoting a huge value: the dialog
    // keeps its size, and Copy takes the whole description.
    const struct
    {
        // The first piece has blanks where a line can wrap; the second offers none, so the text
        // could stretch the dialog if its width followed the content.
        const char *what;
        QString piece;
    } cases[] = {
        {"one line of a huge script", QStringLiteral("(1, 'some text', 2.5), ")},
        {"no place to break", QStringLiteral("0123456789ABCDEF")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString description = QStringLiteral("near \"VALUES\": syntax error in ");
        // Grows to at least 1048576 characters, overshooting by less than one piece.
        while (description.size() < (1 << 20))
            description += c.piece;
        setPending(5, description);
        QSize size;
        QRect room;
        // Capturing by reference works because ShowError does not return before the callback has
        // run, so the locals are still alive.
        whenShown([&](frmError &f) {
            // The frame geometry includes the title bar and borders, which also have to fit on the
            // screen.
            size = f.frameGeometry().size();
            room = f.screen()->availableGeometry();
            f.cmdCopy->click();
            f.cmdCmd[1]->click();
        });
        basPimGrid::ShowError(nullptr, 0, QString());
        EXPECT_LE(size.width(), room.width());
        EXPECT_LE(size.height(), room.height());
        // The text is searched for together with its heading and closing line break, so a
        // shortened description would not match.
        EXPECT_TRUE(Clipboard::GetText().contains(QStringLiteral("\r\nDescription\r\n\t") + description +
                                                  QStringLiteral("\r\n")));
    }
}
