#include "Presenter.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(PresenterTest, MessageBoxStyleDecodesButtonsIconDefaultAndHelp)
{
    struct Case
    {
        int style;
        QList<int> answers;
        int icon;
        int defaultButton;
        bool help;
    };
    const Case cases[] = {
        {vbOKOnly, {vbOK}, 0, 1, false},
        {vbYesNo + vbQuestion + vbDefaultButton2, {vbYes, vbNo}, vbQuestion, 2, false},
        {vbYesNoCancel + vbQuestion + vbMsgBoxSetForeground, {vbYes, vbNo, vbCancel}, vbQuestion, 1, false},
        {vbAbortRetryIgnore, {vbAbort, vbRetry, vbIgnore}, 0, 1, false},
        {308, {vbYes, vbNo}, vbExclamation, 2, false}, // Yes/No, exclamation, No by default
        {vbOKOnly + vbCritical + vbMsgBoxHelpButton, {vbOK}, vbCritical, 1, true},
        {vbRetryCancel + vbDefaultButton3, {vbRetry, vbCancel}, 0, 3, false},
    };
    for (const Case &c : cases) {
        MessageBoxRequest r;
        r.style = c.style;
        EXPECT_EQ(r.answers(), c.answers) << c.style;
        EXPECT_EQ(r.icon(), c.icon) << c.style;
        EXPECT_EQ(r.defaultButton(), c.defaultButton) << c.style;
        EXPECT_EQ(r.hasHelpButton(), c.help) << c.style;
    }
}

TEST(PresenterTest, ScriptedAnswersReachTheCodeThatAsked)
{
    ScopedScriptedPresenter script;
    setApplicationTitle(QStringLiteral("fernquill Sondrel"));
    script->answer(vbNo)
        .answerText(QStringLiteral("orders"))
        .answerCancel()
        .answerFile(QStringLiteral("/tmp/a.db"), 2, true);

    EXPECT_EQ(MsgBox(QStringLiteral("Do you want to discard the changes?"), vbYesNo + vbQuestion), vbNo);
    EXPECT_EQ(script->asked().back().title, QStringLiteral("fernquill Sondrel"));
    EXPECT_EQ(InputBox(QStringLiteral("Enter new name:"), QStringLiteral("Edit name"), QStringLiteral("old")),
              QStringLiteral("orders"));
    EXPECT_EQ(InputBox(QStringLiteral("Enter new name:"), QStringLiteral("Edit name")), QString());

    FileDialogRequest open;
    open.title = QStringLiteral("Open");
    open.filter = QStringLiteral("SQLite (*.db)") + QChar(0) + QStringLiteral("*.db") + QChar(0) +
                  QStringLiteral("All files (*.*)") + QChar(0) + QStringLiteral("*.*") + QChar(0) + QChar(0);
    open.showReadOnly = true;
    const FileDialogResult r = ShowFileDialog(open);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.fileName, QStringLiteral("/tmp/a.db"));
    EXPECT_EQ(r.filterIndex, 2);
    EXPECT_TRUE(r.readOnly);
    EXPECT_EQ(script->lastFileRequest().filterPairs().size(), 2);
    EXPECT_EQ(script->lastFileRequest().filterPairs().at(1).second, QStringLiteral("*.*"));
    EXPECT_EQ(script->unanswered(), 0);
    EXPECT_EQ(script->pending(), 0u);
    setApplicationTitle({});
}

TEST(PresenterTest, QuestionsWithoutAFittingAnswerCancelAndAreCounted)
{
    ScopedScriptedPresenter script;
    // No script at all: the box is cancelled (or gets its only button).
    EXPECT_EQ(MsgBox(QStringLiteral("q"), vbYesNoCancel), vbCancel);
    EXPECT_EQ(MsgBox(QStringLiteral("q"), vbOKOnly), vbOK);
    // An answer the box has no button for.
    script->answer(vbRetry);
    EXPECT_EQ(MsgBox(QStringLiteral("q"), vbYesNo), vbNo);
    // A text where a file was expected.
    script->answerText(QStringLiteral("x"));
    EXPECT_FALSE(ShowFileDialog({}).accepted);
    EXPECT_EQ(script->unanswered(), 4);
}

TEST(PresenterTest, FilterListsAcceptBarsAndTrailingSeparators)
{
    FileDialogRequest r;
    r.filter = QStringLiteral("SQL Scripts (*.sql)|*.sql|All files (*.*)|*.*|");
    const auto pairs = r.filterPairs();
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs.at(0).first, QStringLiteral("SQL Scripts (*.sql)"));
    EXPECT_EQ(pairs.at(0).second, QStringLiteral("*.sql"));
}

TEST(PresenterTest, NameFiltersShowEachPatternOnceAndOfferAllFiles)
{
    const QChar nul(0);
    struct Case
    {
        QString filter;
        QStringList expected;
    } cases[] = {
        // A description that already names its patterns does not get them twice.
        {QStringLiteral("Access (*.mdb)|*.mdb"), {"Access (*.mdb)", "All files (*)"}},
        {QStringLiteral("SQLite (*.db;*.sqlite;*.sqlite3)|*.db;*.sqlite;*.sqlite3"),
         {"SQLite (*.db *.sqlite *.sqlite3)", "All files (*)"}},
        // A joined list of every type's patterns repeats some of them.
        {QStringLiteral("Database files") + nul + QStringLiteral("*.mdb;*.db;*.mdb;*.accdb") + nul +
             QStringLiteral("Access (*.mdb;*.accdb)") + nul + QStringLiteral("*.mdb;*.accdb;*.md") + nul +
             nul,
         {"Database files (*.mdb *.db *.accdb)", "Access (*.mdb *.accdb *.md)", "All files (*)"}},
        // An entry without patterns of its own shows only the one appended to it.
        {QStringLiteral("<<Please select DB type>>") + nul + QStringLiteral(";*.md") + nul + nul,
         {"<<Please select DB type>> (*.md)", "All files (*)"}},
        // A list that offers every file already gets no second such entry.
        {QStringLiteral("SQL Scripts (*.sql)|*.sql|All files (*.*)|*.*"),
         {"SQL Scripts (*.sql)", "All files (*)"}},
        {QString(), {"All files (*)"}},
    };
    for (const Case &c : cases) {
        FileDialogRequest r;
        r.filter = c.filter;
        EXPECT_EQ(r.nameFilters(), c.expected) << c.filter.toStdString();
    }
}

TEST(PresenterTest, ALongTextIsCutToWholeLinesOrAfterAWordAndSaysHowMuchIsLeft)
{
    // At most 100 characters in 5 rows of 20 characters; the last row goes to what is left.
    const QString words = QStringLiteral("word ").repeated(100);
    const QString lines = QStringLiteral("line one\n").repeated(10);
    const QString wide = QStringLiteral("x").repeated(40) + u'\n';
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString x20 = QStringLiteral("x").repeated(20);
    struct Case
    {
        const char *what;
        QString text;
        QString shown; // the text itself when it fits
        qsizetype left;
    } cases[] = {
        {"a text that fits", QStringLiteral("short\ntwo lines"), {}, 0},
        {"the rows end it at a line", lines, lines.left(4 * 9 - 1), lines.size() - 4 * 9},
        {"the characters end it at a line", wide.repeated(3), wide.repeated(2).chopped(1), 41},
        {"a huge line after a short one is cut after a word", QStringLiteral("Error:\n") + words,
         QStringLiteral("Error:\n") + words.left(59), 7 + words.size() - 66},
        // A run longer than two rows is broken at each row's end.
        {"no place to break", QStringLiteral("x").repeated(500), QStringList{x20, x20, x20, x20}.join(u'\n'),
         420},
        {"a character outside the basic plane stays whole",
         QStringLiteral("x").repeated(79) + emoji + QStringLiteral("x").repeated(100),
         QStringList{x20, x20, x20, x20.left(19)}.join(u'\n'), 102},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString part = readablePart(c.text, 100, 5, 20);
        if (c.shown.isNull()) {
            EXPECT_EQ(part, c.text);
            continue;
        }
        const qsizetype tail = part.lastIndexOf(u'\n');
        ASSERT_GT(tail, 0) << part.toStdString();
        EXPECT_EQ(part.left(tail), c.shown);
        EXPECT_EQ(part.mid(tail + 1),
                  QStringLiteral("\u2026 (%1 more characters)").arg(QLocale().toString(qlonglong(c.left))));
    }
    // The question a box asks after quoting a long text stays below the cut.
    const QString asked = readablePart(words + QStringLiteral("\n\nKeep it?"), 100, 5, 20);
    EXPECT_TRUE(asked.endsWith(QStringLiteral("characters)\nKeep it?"))) << asked.toStdString();
    EXPECT_TRUE(asked.startsWith(QStringLiteral("word word"))) << asked.toStdString();
    // The box that shows the whole text wraps a huge run anywhere: looking for its words' ends would take
    // minutes.
    EXPECT_EQ(wrapModeFor(QStringLiteral("x").repeated(20000)), QTextOption::WrapAnywhere);
    EXPECT_EQ(wrapModeFor(words.repeated(100)), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

} // namespace

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// The real dialogs, answered by a timer that acts as the user once the dialog is up. Should that
// fail, a second timer closes whatever dialog is left, so a broken test cannot wait for a person. The
// timer ends with the test, so it never closes a dialog of the next case run in the same process.
[[nodiscard]] std::unique_ptr<QTimer> closeLeftoverDialogSoon()
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    timer->start(3000);
    return timer;
}

TEST(QtPresenterTest, MessageBoxShowsTheButtonsDefaultAndHelpAndReturnsTheAnswer)
{
    QtPresenter real;
    const auto closer = closeLeftoverDialogSoon();
    QString defaultText;
    int helpCalls = 0;
    bool pageShown = true;
    setHelpHandler([&](const QString &file, int context) {
        EXPECT_EQ(file, QStringLiteral("fSnHelp.chm"));
        EXPECT_EQ(context, 10001);
        ++helpCalls;
        return pageShown;
    });
    QString notAvailable;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        box->button(QMessageBox::Help)->click(); // opens help, the box stays
        EXPECT_TRUE(box->isVisible());
        // Without a page to show, Help says so in a box of its own.
        pageShown = false;
        QTimer::singleShot(0, [&] {
            auto *inner = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(inner, nullptr);
            notAvailable = inner->text();
            inner->button(QMessageBox::Ok)->click();
        });
        box->button(QMessageBox::Help)->click();
        EXPECT_TRUE(box->isVisible());
        box->button(QMessageBox::No)->click();
    });
    MessageBoxRequest r{QStringLiteral("Save?"),
                        vbYesNoCancel + vbQuestion + vbDefaultButton2 + vbMsgBoxHelpButton,
                        QStringLiteral("t"), QStringLiteral("fSnHelp.chm"), 10001};
    EXPECT_EQ(real.messageBox(r), vbNo);
    EXPECT_EQ(defaultText,
              QMessageBox(QMessageBox::NoIcon, {}, {}, QMessageBox::No).buttons().first()->text());
    EXPECT_EQ(helpCalls, 2);
    EXPECT_TRUE(notAvailable.startsWith(QLatin1String("Help is not available")))
        << notAvailable.toStdString();
    setHelpHandler({});
}

TEST(QtPresenterTest, OpenDialogOffersTheReadOnlyBoxAndReportsFilterIndex)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.db"));
    QFile(file).open(QIODevice::WriteOnly);
    QtPresenter real;
    const auto closer = closeLeftoverDialogSoon();
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto *readOnly = dlg->findChild<QCheckBox *>();
        ASSERT_NE(readOnly, nullptr);
        readOnly->setChecked(true);
        dlg->selectNameFilter(dlg->nameFilters().at(1));
        dlg->selectFile(file);
        QMetaObject::invokeMethod(dlg, "accept");
    });
    FileDialogRequest r;
    r.title = QStringLiteral("Open");
    r.initialDir = dir.path();
    r.filter = QStringLiteral("SQLite (*.db)|*.db|All files (*.*)|*.*");
    r.showReadOnly = true;
    const FileDialogResult result = real.fileDialog(r);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.fileName, file);
    EXPECT_EQ(result.filterIndex, 2);
    EXPECT_TRUE(result.readOnly);
}

} // namespace
