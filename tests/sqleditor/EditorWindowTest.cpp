// The SQL editor's window on the offscreen platform, with the user's answers scripted: command entry and
// its result, Dirty and captions, the discard question, script files opened and saved (bytes on disk),
// the Edit menu, the splitter and the layout around the error pane, and the parameter panel.

#include "ComServer.h"
#include "Controls.h"
#include "Extender.h"
#include "FileBytes.h"
#include "Form.h"
#include "InputPanel.h"
#include "Locale.h"
#include "MenuItem.h"
#include "Parameters.h"
#include "Presenter.h"
#include "SqlHighlighter.h"
#include "SqlTextBox.h"
#include "TestSupport.h"
#include "basAdoSupport.h"
#include "frmSqlCommand.h"
#include "split.h"
#include "txt.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <functional>

namespace {

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        // The parameter panel makes its fields by ProgID, as the program does once it registered.
        com::registerLoadedServers();
    }
    void TearDown() override
    {
        for (Form *f : Forms())
            if (auto *e = qobject_cast<frmSqlCommand *>(f))
                delete e;
    }
    // Runs `step` on the editor once its wait has begun; the step ends the wait itself.
    QString popWith(frmSqlCommand *e, const QString &text, const QString &error,
                    const std::function<void()> &step, const QString &file = QStringLiteral("cmd1"))
    {
        QTimer::singleShot(0, e, step);
        return e->Pop(file, QStringLiteral("Open Command"), text, QString(), QStringLiteral("102"), error,
                      -1);
    }
    QString path(const char *name) const { return m_dir->filePath(QString::fromUtf8(name)); }

    std::unique_ptr<TestFolder> m_dir;
};

TEST_F(EditorWindow, CommandEntryHandsBackTheAcceptedTextWithCrLf)
{
    auto *e = new frmSqlCommand;
    QString caption, selected;
    bool saveEnabled = true;
    const QString result = popWith(e, QStringLiteral("SELECT 1\nFROM t"), QString(), [&] {
        EXPECT_EQ(e->state(), 0);
        caption = e->Caption();
        saveEnabled = e->menu(QStringLiteral("mnuDSave"))->Enabled();
        selected = e->txtSql()->textCursor().selectedText();
        EXPECT_FALSE(e->txtError()->isVisible());
        EXPECT_EQ(e->menu(QStringLiteral("mnuDesign"))->Caption(), QStringLiteral("&Command"));
        // A lone CR stays as it is; LF and CR LF both read back as CR LF.
        const QString typed = e->text();
        e->setText(QStringLiteral("a\rb\nc"));
        EXPECT_EQ(e->text(), QStringLiteral("a\rb\r\nc"));
        e->setText(typed);
        e->txtSql()->appendPlainText(QStringLiteral("WHERE a = 1"));
        e->cmdOK_Click(); // no question although the text changed
    });
    EXPECT_EQ(result, QStringLiteral("SELECT 1\r\nFROM t\r\nWHERE a = 1"));
    EXPECT_EQ(caption, QStringLiteral("Command cmd1"));
    EXPECT_FALSE(saveEnabled); // a named command is saved only through Save as
    EXPECT_EQ(selected, QStringLiteral("SELECT 1") + QChar(0x2029) + QStringLiteral("FROM t"));
}

TEST_F(EditorWindow, DirtyMarksTheCaptionAndClosingAsksToDiscard)
{
    ScopedScriptedPresenter script;
    script->answer(vbNo).answer(vbYes);
    auto *e = new frmSqlCommand;
    QString dirtyCaption;
    bool stayed = false;
    const QString result = popWith(e, QStringLiteral("SELECT 1"), QString(), [&] {
        EXPECT_FALSE(e->Dirty());
        e->txtSql()->insertPlainText(QStringLiteral("x"));
        EXPECT_TRUE(e->Dirty());
        dirtyCaption = e->Caption();
        e->cmdCancel_Click(); // No: the window stays
        stayed = e->Visible();
        e->cmdCancel_Click(); // Yes
    });
    EXPECT_EQ(result, QString());
    EXPECT_EQ(dirtyCaption, QStringLiteral("Command cmd1 *"));
    EXPECT_TRUE(stayed);
    ASSERT_EQ(script->asked().size(), 2u);
    EXPECT_EQ(script->asked()[0].prompt, QStringLiteral("Do you want to discard the changes?"));
    EXPECT_EQ(script->asked()[0].title, QStringLiteral("Command cmd1 *"));

    // Unchanged, Cancel asks nothing.
    auto *f = new frmSqlCommand;
    EXPECT_EQ(popWith(f, QStringLiteral("SELECT 2"), QString(), [&] { f->cmdCancel_Click(); }), QString());
    EXPECT_EQ(script->asked().size(), 2u);
}

TEST_F(EditorWindow, SaveAsAndSaveWriteTheTextAndOpenReadsItBack)
{
    ScopedScriptedPresenter script;
    const QString named = path("scripts/new/q1"); // missing folders are made; no extension without an object
    script->answerFile(named);
    auto *e = new frmSqlCommand;
    popWith(e, QStringLiteral("SELECT 'café'\nFROM t"), QString(), [&] {
        e->txtSql()->appendPlainText(QStringLiteral("-- more"));
        e->mnuDSaveAs_Click();
        EXPECT_EQ(fileBytes(named), QByteArray("SELECT 'caf\xc3\xa9'\r\nFROM t\r\n-- more\r\n"));
        EXPECT_FALSE(e->Dirty());
        EXPECT_EQ(e->Caption(), QStringLiteral("Command ") + named);
        EXPECT_TRUE(e->menu(QStringLiteral("mnuDSave"))->Enabled());
        e->txtSql()->appendPlainText(QStringLiteral("-- again"));
        e->mnuDSave_Click(); // no question: the file is known now
        EXPECT_TRUE(fileBytes(named).endsWith("-- again\r\n"));
        e->cmdCancel_Click();
    });
    EXPECT_EQ(script->pending(), 0u);

    // A Windows-1252 file opens as such and is written back in its code page.
    const QString ansi = path("ansi.sql");
    writeBytes(ansi, QByteArray("SELECT 'caf\xe9'\r\n"));
    script->answerFile(ansi);
    auto *g = new frmSqlCommand;
    popWith(g, QStringLiteral("x"), QString(), [&] {
        g->mnuDOpen_Click();
        EXPECT_EQ(g->text(), QString::fromUtf8("SELECT 'café'\r\n"));
        EXPECT_FALSE(g->Dirty());
        EXPECT_EQ(g->Caption(), QStringLiteral("Command ") + ansi);
        g->txtSql()->moveCursor(QTextCursor::End);
        g->txtSql()->insertPlainText(QStringLiteral("-- é"));
        g->mnuDSave_Click();
        EXPECT_EQ(fileBytes(ansi), QByteArray("SELECT 'caf\xe9'\r\n-- \xe9\r\n"));
        g->cmdCancel_Click();
    });
}

TEST_F(EditorWindow, FailedOpenAndSaveLoseNothing)
{
    ScopedScriptedPresenter script;
    const QString binary = path("data.bin");
    writeBytes(binary, QByteArray("\x01\0\x02", 3));
    const QString blocker = path("blocker");
    writeBytes(blocker, "keep");
    // Yes to the discard question, then the file that is not text and the folder that is a file.
    script->answer(vbYes)
        .answerFile(binary)
        .answer(vbOK)
        .answerFile(blocker + QStringLiteral("/x.sql"))
        .answer(vbOK);
    auto *e = new frmSqlCommand;
    popWith(e, QStringLiteral("SELECT 1"), QString(), [&] {
        e->txtSql()->moveCursor(QTextCursor::Start);
        e->txtSql()->insertPlainText(QStringLiteral("-- mine "));
        // Open of a file that is not text: the editor stays as it was, under its old name.
        e->mnuDOpen_Click();
        EXPECT_EQ(e->text(), QStringLiteral("-- mine SELECT 1"));
        EXPECT_EQ(e->Caption(), QStringLiteral("Command cmd1 *"));
        e->mnuDSaveAs_Click();
        EXPECT_TRUE(e->Dirty());
        EXPECT_EQ(e->Caption(), QStringLiteral("Command cmd1 *"));
        e->cmdOK_Click();
    });
    EXPECT_EQ(fileBytes(blocker), QByteArray("keep"));
    bool toldNotText = false, toldNotWritten = false;
    for (const auto &a : script->asked()) {
        toldNotText |= a.prompt.contains(QStringLiteral("not a text file"));
        toldNotWritten |= a.prompt.contains(QStringLiteral("cannot be written"));
    }
    EXPECT_TRUE(toldNotText);
    EXPECT_TRUE(toldNotWritten);
}

TEST_F(EditorWindow, EditMenuWorksOnTheSelection)
{
    auto *e = new frmSqlCommand;
    popWith(e, QString(3000, QLatin1Char('a')) + QStringLiteral("\nSELECT"), QString(), [&] {
        QPlainTextEdit *t = e->txtSql();
        QTextCursor c = t->textCursor();
        c.clearSelection();
        t->setTextCursor(c);
        e->mnuEdit_Opening();
        EXPECT_FALSE(e->menu(QStringLiteral("mnuECut"))->Enabled());
        EXPECT_FALSE(e->menu(QStringLiteral("mnuECopy"))->Enabled());
        EXPECT_FALSE(e->menu(QStringLiteral("mnuEDelete"))->Enabled());
        EXPECT_TRUE(e->menu(QStringLiteral("mnuEPaste"))->Enabled());
        e->mnuESelectAll_Click();
        EXPECT_EQ(t->textCursor().selectedText().size(), 2047);
        e->mnuEdit_Opening();
        EXPECT_TRUE(e->menu(QStringLiteral("mnuECut"))->Enabled());

        e->setText(QStringLiteral("SELECT a\r\nFROM t"));
        c = QTextCursor(t->document());
        c.setPosition(0);
        c.setPosition(15, QTextCursor::KeepAnchor); // "SELECT a", the line break and "FROM t"
        t->setTextCursor(c);
        e->mnuECut_Click();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("SELECT a\r\nFROM t"));
        EXPECT_EQ(e->text(), QString());
        e->mnuEPaste_Click();
        EXPECT_EQ(e->text(), QStringLiteral("SELECT a\r\nFROM t"));
        c.setPosition(7);
        c.setPosition(8, QTextCursor::KeepAnchor);
        t->setTextCursor(c);
        e->mnuECopy_Click();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a"));
        e->mnuEDelete_Click();
        EXPECT_EQ(e->text(), QStringLiteral("SELECT \r\nFROM t"));
        e->cmdOK_Click();
    });
}

TEST_F(EditorWindow, ErrorPaneSplitsTheWindowAndTheBarFollowsTheMouse)
{
    auto *e = new frmSqlCommand;
    popWith(e, QStringLiteral("SELEC 1"), QStringLiteral("Statement 1: SELEC 1\nsyntax error"), [&] {
        e->resize(600, 500);
        QCoreApplication::processEvents();
        e->layoutWindow();
        split *s = e->split1();
        ASSERT_TRUE(e->txtError()->isVisible());
        ASSERT_TRUE(s->isVisible());
        EXPECT_EQ(e->txtError()->toPlainText(), QStringLiteral("Statement 1: SELEC 1\nsyntax error"));
        const int h = s->parentWidget()->height();
        EXPECT_NEAR(s->y(), h / 2, 1);
        EXPECT_EQ(e->txtSql()->geometry().bottom() + 1, s->y());
        EXPECT_EQ(e->txtError()->y(), s->y() + s->height());

        // A left-button drag moves the bar; letting go lays the panes out again.
        const int before = s->y();
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(10, 3));
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 3 - 100), s->mapToGlobal(QPointF(10, 3 - 100)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(s, &move);
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(10, 3 - 100));
        EXPECT_EQ(s->y(), before - 100);
        EXPECT_EQ(e->txtSql()->geometry().bottom() + 1, s->y());
        EXPECT_EQ(e->txtError()->y(), s->y() + s->height());
        // Far above the top the bar stops at its lower limit; the right button moves nothing.
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(10, 3));
        QMouseEvent far(QEvent::MouseMove, QPointF(10, -5000), s->mapToGlobal(QPointF(10, -5000)),
                        Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(s, &far);
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(10, -5000));
        EXPECT_EQ(s->y(), int(*s->Min()));
        const int top = s->y();
        QTest::mousePress(s, Qt::RightButton, {}, QPoint(10, 3));
        QMouseEvent right(QEvent::MouseMove, QPointF(10, 200), s->mapToGlobal(QPointF(10, 200)), Qt::NoButton,
                          Qt::RightButton, {});
        QApplication::sendEvent(s, &right);
        QTest::mouseRelease(s, Qt::RightButton, {}, QPoint(10, 200));
        EXPECT_EQ(s->y(), top);
        // The user's proportion holds when the window grows.
        const double position = s->Position();
        e->resize(600, 800);
        QCoreApplication::processEvents();
        e->layoutWindow();
        EXPECT_NEAR(s->Position(), position, 0.01);
        e->cmdOK_Click();
    });
}

TEST_F(EditorWindow, ALargeTextArrivesWholeAPartATurn)
{
    QString big;
    for (int i = 0; big.size() < 300000; ++i)
        big += QStringLiteral("SELECT %1;\r\n").arg(i);
    auto *e = new frmSqlCommand;
    e->setText(big);
    e->setDirty(false); // as every place that loads a text does; the parts to come leave it so
    EXPECT_TRUE(e->isLoadingText());
    EXPECT_EQ(e->text(), big); // the text is whole while its parts still arrive
    while (e->isLoadingText())
        QCoreApplication::processEvents();
    EXPECT_EQ(e->text(), big);
    EXPECT_FALSE(e->Dirty());
    EXPECT_TRUE(e->txtSql()->document()->isUndoRedoEnabled());

    // A text set while another still arrives replaces all of it.
    QString other = big;
    other.replace(QStringLiteral("SELECT"), QStringLiteral("VALUES"));
    e->setText(big);
    QCoreApplication::processEvents();
    e->setText(other);
    while (e->isLoadingText())
        QCoreApplication::processEvents();
    EXPECT_EQ(e->text(), other);
}

// Counts the characters the box hands over to be coloured: each time a line grows, the box colours (and
// lays out) all of it again.
class ColouredCharacters : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;
    qsizetype seen = 0;

protected:
    void highlightBlock(const QString &text) override { seen += text.size(); }
};

TEST_F(EditorWindow, AScriptOfOneLongLineArrivesWholeAndEachLineIsReadOnce)
{
    // A dump's single INSERT of many rows, about 1 MB on one line.
    QString line = QStringLiteral("INSERT INTO t (id, name) VALUES ");
    for (int i = 0; line.size() < 1'000'000; ++i)
        line += QStringLiteral("(%1, 'name %1'),").arg(i);
    line += QStringLiteral("(0, 'end');");
    QString shortLines;
    for (int i = 0; i < 3000; ++i)
        shortLines += QStringLiteral("SELECT %1;\r\n").arg(i);
    const struct Case
    {
        const char *name;
        QString text;
    } cases[] = {
        {"the line alone", line},
        {"the line first", line + QStringLiteral("\r\n") + shortLines},
        {"the line among others", shortLines + line + QStringLiteral("\r\n") + shortLines},
        {"a lone CR inside the line", shortLines + line + QStringLiteral("\r") + line},
    };
    for (const Case &c : cases) {
        SqlTextBox box;
        ColouredCharacters counter(box.document());
        box.setText(c.text);
        while (box.isLoadingText())
            QCoreApplication::processEvents();
        EXPECT_EQ(box.text(), c.text) << c.name;
        // Every line coloured about once: a line read again for each part of it that arrives made the
        // work grow with the square of the line's length.
        EXPECT_LT(counter.seen, 2 * c.text.size()) << c.name;
        // The box lays out and paints a line whole each time: it shows the long one in short lines...
        int longest = 0;
        for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
            longest = std::max(longest, b.length() - 1);
        EXPECT_LE(longest, 4096) << c.name;
        // ...which are the box's own: a copy, the positions and the user's edits keep the text's lines.
        box.selectAll();
        box.copySelection();
        EXPECT_EQ(QApplication::clipboard()->text(), c.text) << c.name;
        EXPECT_EQ(box.textPosition(box.document()->characterCount() - 1), c.text.size()) << c.name;
        QTextCursor end(box.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("\n--"));
        EXPECT_EQ(box.text(), c.text + QStringLiteral("\r\n--")) << c.name;
    }
}

TEST_F(EditorWindow, AnEnginesMessageOfMegabytesIsShownWholeInTheErrorPaneInShortLines)
{
    // A statement of one long line echoed back in the engine's message.
    QString message = QStringLiteral("Statement 1: INSERT INTO t VALUES (0, 'x'),...\r\nnear '");
    for (int i = 0; message.size() < 2'000'000; ++i)
        message += QStringLiteral("(%1, 'x'),").arg(i);
    message += QStringLiteral("' at line 1");
    auto *e = new frmSqlCommand;
    QString shown;
    int longest = 0;
    popWith(e, QStringLiteral("INSERT INTO t VALUES (0, 'x')"), message, [&] {
        while (e->txtError()->isLoadingText())
            QCoreApplication::processEvents();
        shown = e->txtError()->text();
        for (QTextBlock b = e->txtError()->document()->begin(); b.isValid(); b = b.next())
            longest = std::max(longest, b.length() - 1);
        e->cmdOK_Click();
    });
    EXPECT_EQ(shown, message);
    // The pane lays out and draws a line whole: a line of megabytes held the window for seconds each time.
    EXPECT_LE(longest, 4096);
}

TEST_F(EditorWindow, HighlighterKnowsKeywordsCommentsAndLiterals)
{
    QTextDocument doc;
    SqlHighlighter h(&doc);
    h.setKeywords(QStringLiteral("SELECT FROM where"));
    using K = SqlHighlighter::Kind;
    struct Case
    {
        const char *line;
        int startState;
        const char *kinds; // K Keyword, C Comment, L Literal, . plain
        int endState;
        bool hash;
    } cases[] = {
        {"select a from t", 0, "KKKKKK...KKKK..", 0, false},
        {"'from' -- where", 0, "LLLLLL.CCCCCCCC", 0, false},
        {"x /* from", 0, "..CCCCCCC", 1, false},
        {"from */ from", 1, "CCCCCCC.KKKK", 0, false},
        {"it''s' where", 2, "LLLLLL.KKKKK", 0, false},
        {"'open", 0, "LLLLL", 2, false},
        {"\"from\" # x", 0, "..........", 0, false},
        {"\"from\" # x", 0, ".......CCC", 0, true},
    };
    for (const Case &c : cases) {
        h.setHashComments(c.hash);
        int end = -1;
        const QList<K> kinds = h.classify(QString::fromUtf8(c.line), c.startState, end);
        QString shown;
        for (K k : kinds)
            shown += k == K::Keyword ? u'K' : k == K::Comment ? u'C' : k == K::Literal ? u'L' : u'.';
        QString expected = QString::fromUtf8(c.kinds);
        expected.truncate(kinds.size());
        EXPECT_EQ(shown, expected) << c.line;
        EXPECT_EQ(end, c.endState) << c.line;
    }
}

// A parameter collection as a command's Refresh or the dialect's argument list makes it.
struct ParameterSet
{
    ado::Parameters prms;
    void add(const QString &name, ado::DataTypeEnum type, int direction, const Variant &value = {})
    {
        prms.Append(std::make_shared<ado::Parameter>(name, type, direction, 0, value));
    }
};

TEST_F(EditorWindow, ParameterPanelAsksForInputParametersOnly)
{
    struct Case
    {
        const char *name;
        std::function<void(frmSqlCommand *)> act;
        int result;
    } cases[] = {
        {"cancel", [](frmSqlCommand *e) { e->cmdCancel_Click(); }, 0},
        {"close box", [](frmSqlCommand *e) { e->close(); }, 0},
        {"run", [](frmSqlCommand *e) { e->cmdOK_Click(); }, 1},
        {"run and report",
         [](frmSqlCommand *e) {
             InputPanel *p = e->panel();
             p->checkRow(p->checkRowCount() - 1)->setCheckState(Qt::Checked);
             e->cmdOK_Click();
         },
         2},
    };
    for (const Case &c : cases) {
        ParameterSet s;
        s.add(QStringLiteral("id"), ado::adInteger, ado::adParamInput, Variant(int32_t(5)));
        s.add(QStringLiteral("flag"), ado::adBoolean, ado::adParamInputOutput, Variant(true));
        s.add(QStringLiteral("total"), ado::adDouble, ado::adParamOutput);
        s.add(QStringLiteral("ret"), ado::adInteger, ado::adParamReturnValue);
        auto *e = new frmSqlCommand;
        QStringList labels;
        QString caption;
        bool sqlShown = true;
        QTimer::singleShot(0, e, [&] {
            caption = e->Caption();
            sqlShown = e->txtSql()->isVisible() || e->menu(QStringLiteral("mnuDesign"))->Visible();
            InputPanel *p = e->panel();
            for (int i = 0; i < p->fieldRowCount(); ++i)
                labels << p->fieldCaption(i);
            for (int i = 0; i < p->checkRowCount(); ++i)
                labels << p->checkRow(i)->text() + QStringLiteral(":") +
                              QString::number(InputPanel::checkValue(p->checkRow(i)));
            c.act(e);
        });
        EXPECT_EQ(e->InputCmdParameters(s.prms), c.result) << c.name;
        EXPECT_EQ(caption, QStringLiteral("Input Command Parameters"));
        EXPECT_FALSE(sqlShown);
        EXPECT_EQ(labels, (QStringList{QStringLiteral("id"), QStringLiteral("flag:2"),
                                       QStringLiteral("Write parameters to scribbling-table:0")}))
            << c.name;
        // Nothing typed: a run makes the field Null and leaves the grey Boolean as it was.
        if (c.result == 0) {
            EXPECT_EQ(s.prms.Item(0)->Value, Variant(int32_t(5)));
        } else {
            EXPECT_TRUE(s.prms.Item(0)->Value.isNull()) << c.name;
        }
        EXPECT_EQ(s.prms.Item(1)->Value, Variant(true)) << c.name;
    }
}

TEST_F(EditorWindow, EachRowWritesItsOwnParameterAndARefusedValueStopsTheRun)
{
    ScopedScriptedPresenter script;
    script->answer(vbOK);
    ParameterSet s;
    // Unnamed parameters, as a command's Refresh lists them: each row writes the one it was made for.
    s.add(QString(), ado::adInteger, ado::adParamInput);
    s.add(QString(), ado::adVarWChar, ado::adParamInput);
    s.add(QStringLiteral("a"), ado::adBoolean, ado::adParamInput);
    s.add(QStringLiteral("b"), ado::adBoolean, ado::adParamInput, Variant(true));
    auto *e = new frmSqlCommand;
    bool stayedAfterRefusal = false;
    QTimer::singleShot(0, e, [&] {
        InputPanel *p = e->panel();
        ASSERT_EQ(p->fieldRowCount(), 2);
        p->fieldRow(0).field->setText(QStringLiteral("twelve"));
        p->fieldRow(1).field->setText(QStringLiteral("12"));
        p->checkRow(0)->setCheckState(Qt::Checked);
        p->checkRow(1)->setCheckState(Qt::Unchecked);
        e->cmdOK_Click(); // "twelve" is no integer: refused in its row, nothing written, the window stays
        stayedAfterRefusal = e->Visible();
        EXPECT_FALSE(p->fieldRow(0).field->ToolTipText().isEmpty());
        EXPECT_TRUE(s.prms.Item(1)->Value.isEmpty());
        p->fieldRow(0).field->setText(QStringLiteral("7"));
        // Delete takes an answer back: the field is Null again, then typed anew.
        p->fieldRow(1).field->textBox()->setFocus();
        QTest::keyClick(p->fieldRow(1).field->textBox(), Qt::Key_Delete);
        EXPECT_EQ(p->fieldRow(1).field->Text(), QString());
        p->fieldRow(1).field->setText(QStringLiteral("seven"));
        QTest::keyClick(p->checkRow(1), Qt::Key_Delete);
        EXPECT_EQ(InputPanel::checkValue(p->checkRow(1)), 2);
        e->cmdOK_Click();
    });
    EXPECT_EQ(e->InputCmdParameters(s.prms), 1);
    EXPECT_TRUE(stayedAfterRefusal);
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_TRUE(script->asked()[0].prompt.contains(QStringLiteral("parameter")))
        << script->asked()[0].prompt.toStdString();
    EXPECT_EQ(s.prms.Item(0)->Value, Variant(int32_t(7)));
    EXPECT_EQ(s.prms.Item(1)->Value, Variant(QStringLiteral("seven")));
    EXPECT_EQ(s.prms.Item(2)->Value, Variant(true));
    EXPECT_EQ(s.prms.Item(3)->Value, Variant(true)); // grey: left as it was
}

TEST_F(EditorWindow, EachFieldRowReadsItsTextInItsParametersType)
{
    ScopedUserLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case
    {
        ado::DataTypeEnum type;
        const char *typed;
        Variant expected; // Empty: the text is refused
    } cases[] = {
        {ado::adInteger, "42", Variant(int32_t(42))},
        {ado::adSmallInt, "-7", Variant(int16_t(-7))},
        {ado::adDouble, "2.5", Variant(2.5)},
        {ado::adVarWChar, "it's", Variant(QStringLiteral("it's"))},
        {ado::adLongVarWChar, "long text", Variant(QStringLiteral("long text"))},
        {ado::adDBTimeStamp, "1/2/2024",
         Variant::date(double(QDate(1899, 12, 30).daysTo(QDate(2024, 1, 2))))},
        {ado::adInteger, "4x2", Variant()},
        {ado::adDouble, "two", Variant()},
        {ado::adDBTimeStamp, "yesterday", Variant()},
        {ado::adSmallInt, "70000", Variant()},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        ScopedScriptedPresenter script;
        script->answer(vbOK);
        ParameterSet s;
        s.add(QStringLiteral("p"), c.type, ado::adParamInput, Variant(QStringLiteral("before")));
        auto *e = new frmSqlCommand;
        bool refused = false;
        QTimer::singleShot(0, e, [&] {
            InputPanel *p = e->panel();
            ASSERT_EQ(p->fieldRowCount(), 1);
            txt *field = p->fieldRow(0).field;
            // The row is a field control the form hosts, typed by the parameter.
            Extender *hosted = Controls::of(e).find(QStringLiteral("txt1_0"));
            ASSERT_NE(hosted, nullptr);
            EXPECT_EQ(hosted->object(), field);
            EXPECT_EQ(field->VarType(), basAdoSupport::AdoTypeToVarType(c.type)) << c.typed;
            EXPECT_EQ(field->Caption(), QStringLiteral("p"));
            field->setText(typed);
            e->cmdOK_Click();
            refused = e->Visible();
            if (refused) {
                // Refused in its row: the window stays with the text as typed and the reason at the row.
                EXPECT_EQ(field->Text(), typed) << c.typed;
                EXPECT_FALSE(field->ToolTipText().isEmpty()) << c.typed;
                EXPECT_EQ(field->BackColor(), int32_t(0x00D0D0FF)) << c.typed;
                e->cmdCancel_Click();
            }
        });
        const int result = e->InputCmdParameters(s.prms);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(refused) << c.typed;
            EXPECT_EQ(result, 0) << c.typed;
            EXPECT_EQ(s.prms.Item(0)->Value, Variant(QStringLiteral("before"))) << c.typed;
            ASSERT_EQ(script->asked().size(), 1u) << c.typed;
            EXPECT_TRUE(script->asked()[0].prompt.contains(QStringLiteral("The value of the parameter p")))
                << script->asked()[0].prompt.toStdString();
        } else {
            EXPECT_FALSE(refused) << c.typed;
            EXPECT_EQ(result, 1) << c.typed;
            EXPECT_EQ(s.prms.Item(0)->Value.vt(), c.expected.vt()) << c.typed;
            EXPECT_EQ(s.prms.Item(0)->Value, c.expected) << c.typed;
            EXPECT_TRUE(script->asked().empty()) << c.typed;
        }
    }
}

TEST_F(EditorWindow, WithoutInputParametersOnlyTheScratchRowAsksAndThePanelFillsTheWindow)
{
    for (const bool tick : {false, true}) {
        ParameterSet s;
        s.add(QStringLiteral("ret"), ado::adInteger, ado::adParamReturnValue);
        auto *e = new frmSqlCommand;
        QTimer::singleShot(0, e, [&] {
            e->resize(500, 400);
            QCoreApplication::processEvents();
            InputPanel *p = e->panel();
            EXPECT_EQ(p->fieldRowCount(), 0);
            ASSERT_EQ(p->checkRowCount(), 1);
            EXPECT_EQ(p->checkRow(0)->text(), QStringLiteral("Write parameters to scribbling-table"));
            EXPECT_EQ(p->checkRow(0)->property("Tag").toString(), QStringLiteral("DispParams"));
            EXPECT_EQ(QApplication::focusWidget(), p->checkRow(0));
            // Neither the text nor the bar: the panel alone, a margin above and below it.
            EXPECT_FALSE(e->txtSql()->isVisible());
            EXPECT_FALSE(e->split1()->isVisible());
            const int h = p->parentWidget()->height();
            EXPECT_GT(p->y(), 0);
            EXPECT_EQ(p->y(), h - (p->geometry().bottom() + 1));
            EXPECT_EQ(p->x(), p->parentWidget()->width() - (p->geometry().right() + 1));
            if (tick)
                p->checkRow(0)->setCheckState(Qt::Checked);
            e->cmdOK_Click();
        });
        EXPECT_EQ(e->InputCmdParameters(s.prms), tick ? 2 : 1);
        EXPECT_TRUE(s.prms.Item(0)->Value.isEmpty());
    }
}

TEST_F(EditorWindow, ManyRowsScrollInThePanel)
{
    ParameterSet s;
    for (int i = 0; i < 30; ++i)
        s.add(QStringLiteral("p%1").arg(i), ado::adInteger, ado::adParamInput);
    auto *e = new frmSqlCommand;
    QTimer::singleShot(0, e, [&] {
        e->resize(400, 300);
        QCoreApplication::processEvents();
        e->layoutWindow();
        InputPanel *p = e->panel();
        QScrollBar *bar = p->VScroll1();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->singleStep(), 8);
        const int top = p->picClient()->y();
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(p->picClient()->y(), top - 8);
        e->cmdCancel_Click();
    });
    EXPECT_EQ(e->InputCmdParameters(s.prms), 0);
}

} // namespace
