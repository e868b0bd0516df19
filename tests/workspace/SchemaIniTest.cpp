// The Schema.ini editor on a real text folder: the section read into its controls, changes written back
// for the text driver (custom delimiter, quoted and non-ASCII names, stale column keys removed), values the
// file cannot hold refused with the file untouched, Esc leaving without writing, and the table window
// reading the table again.

#include "SchemaIni.h"
#include "Conversions.h"
#include "Field.h"
#include "MainWindowFixture.h"
#include "Presenter.h"
#include "Recordset.h"
#include "TableWindows.h"
#include "frmSchemaIni.h"
#include "grd.h"
#include "tbv.h"
#include "txt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Global;

namespace {

// Runs the text functions alone, with no window or folder: names to sections, format and column
// values taken apart and joined again, then the two checks whose empty answer means that a value
// is accepted.
TEST(SchemaIniValues, SectionsFormatsAndColumns)
{
    // Only the last # stands for the point before the extension, so a#b#txt gives a#b.txt, and a
    // name without # comes back unchanged.
    EXPECT_EQ(SchemaIni::SectionName(QStringLiteral("sales#csv")), QStringLiteral("sales.csv"));
    EXPECT_EQ(SchemaIni::SectionName(QStringLiteral("a#b#txt")), QStringLiteral("a#b.txt"));
    EXPECT_EQ(SchemaIni::SectionName(QStringLiteral("plain")), QStringLiteral("plain"));

    // The character in the brackets is lifted out and a star takes its place: Delimited(;) gives
    // Delimited(*) and ";". Empty brackets give the same format with a Null delimiter.
    struct Format
    {
        const char *stored, *format, *delimiter;
    } formats[] = {{"Delimited(;)", "Delimited(*)", ";"},
                   {"Delimited()", "Delimited(*)", nullptr},
                   {"CSVDelimited", "CSVDelimited", nullptr}};
    for (const Format &f : formats) {
        const auto v = SchemaIni::ParseFormat(QString::fromUtf8(f.stored));
        EXPECT_EQ(v.format, QString::fromUtf8(f.format)) << f.stored;
        // A null pointer in the row stands for Null. It needs its own check, because fromUtf8
        // would make it a string that compares equal to an empty one.
        if (f.delimiter)
            EXPECT_EQ(v.delimiter.stringValue(), QString::fromUtf8(f.delimiter)) << f.stored;
        else
            EXPECT_TRUE(v.delimiter.isNull()) << f.stored;
    }
    EXPECT_EQ(SchemaIni::ComposeFormat(QStringLiteral("Delimited(*)"), QStringLiteral(";")),
              QStringLiteral("Delimited(;)"));

    // Quotes hold a name with blanks together and are taken off. Type and width may each be
    // absent: "a b" Width 7 has no type, so Width must not be taken for one.
    struct Column
    {
        const char *stored, *name, *type, *width;
    } columns[] = {{"\"order id\" Long Width 4", "order id", "Long", "4"},
                   {"item Text", "item", "Text", ""},
                   {"  solo  ", "solo", "", ""},
                   {"\"a b\" Width 7", "a b", "", "7"}};
    for (const Column &c : columns) {
        const auto e = SchemaIni::ParseColumn(QString::fromUtf8(c.stored));
        EXPECT_EQ(e.name, QString::fromUtf8(c.name)) << c.stored;
        EXPECT_EQ(e.type, QString::fromUtf8(c.type)) << c.stored;
        EXPECT_EQ(e.width, QString::fromUtf8(c.width)) << c.stored;
    }
    // With an empty width the word Width and the blank after it are still written; the editor test
    // below looks for the same ending in the file.
    EXPECT_EQ(SchemaIni::ComposeColumn({QStringLiteral("Näme x"), QStringLiteral("Text"), QString()}),
              QStringLiteral("\"Näme x\" Text Width "));

    // Delimited(*) needs a delimiter, and a quote cannot be one. Without a format an empty
    // delimiter passes, as the last row shows, so the rows with an empty format test the column
    // alone.
    struct Fault
    {
        const char *format, *delimiter, *name, *width;
        bool refused;
    } faults[] = {{"Delimited(*)", "\"", "", "", true},
                  {"Delimited(*)", "", "", "", true},
                  {"Delimited(*)", ";", "a", "3", false},
                  {"", "", "say \"hi\"", "", true},
                  {"", "", "two\nlines", "", true},
                  {"", "", "w", "wide", true},
                  {"", "", "w", "-1", true},
                  {"", "", "ü é", "12", false}};
    // Fault returns a message, and only whether it is empty is compared, so its wording is not
    // fixed here.
    for (const Fault &f : faults)
        EXPECT_EQ(!SchemaIni::Fault(QString::fromUtf8(f.format), QString::fromUtf8(f.delimiter),
                                    {QString::fromUtf8(f.name), QString(), QString::fromUtf8(f.width)})
                       .isEmpty(),
                  f.refused)
            << f.format << " " << f.delimiter << " " << f.name << " " << f.width;

    // The sets the text driver reads by name, in any case; the refusal lists them.
    for (const char *known : {"", "ANSI", "oem", " Unicode ", "utf-8", "65001"})
        EXPECT_EQ(SchemaIni::CharacterSetFault(QString::fromUtf8(known)), QString()) << known;
    // The whole message is compared, so a change to the accepted sets has to change this list too.
    // UTF8 without its hyphen is refused although utf-8 passes.
    for (const char *unknown : {"Klingon", "UTF8", "1253"})
        EXPECT_EQ(SchemaIni::CharacterSetFault(QString::fromUtf8(unknown)),
                  QStringLiteral("The text files cannot be read in the character set \"%1\". The known sets "
                                 "are: ANSI, OEM, Unicode, UTF-8, 65001.")
                      .arg(QString::fromUtf8(unknown)));
}

// Puts a semicolon-separated orders.csv beside a Schema.ini that describes it and opens the editor
// as a user does, by table node and menu. windowFields reads the front table window unchecked, so
// openEditor has to succeed first.
class SchemaIniEditor : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_csv = ordersCsv("order id;item;note\n1;tea;x\n2;jam;y\n");
        // The text driver looks for Schema.ini in the folder of the text file, so it has to lie
        // there under this name.
        m_ini = QFileInfo(m_csv).absolutePath() + QStringLiteral("/Schema.ini");
        QFile ini(m_ini);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // without its Schema.ini.
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Col1 has quotes and a width, the others neither, so both forms are read. The file is
        // closed, and so flushed, when SetUp returns, before the editor opens it.
        ini.write("[orders.csv]\nFormat=Delimited(;)\nColNameHeader=True\nCol1=\"order id\" Long Width 4\n"
                  "Col2=item Text\nCol3=note Text\n");
    }
    // Raw bytes let a refused save be compared exactly. A file that cannot be opened gives the
    // same empty array as an empty file.
    QByteArray iniBytes() const
    {
        QFile ini(m_ini);
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    }
    // Returns nullptr when a step fails, so callers must assert the result. The checks are EXPECT
    // because ASSERT works only in functions that return void.
    frmSchemaIni *openEditor()
    {
        start(m_csv);
        EXPECT_EQ(frmTab::windows().size(), 1u);
        if (frmTab::windows().empty())
            return nullptr;
        TreeNode *table = NodeOfTableForm(frmTab::windows().front());
        EXPECT_NE(table, nullptr);
        if (!table)
            return nullptr;
        tv()->setSelectedItem(table);
        m_main->treeForm()->tv1_NodeClick(table);
        EXPECT_TRUE(m_main->menu(QStringLiteral("mnuTSchemaIni"))->Visible());
        // Messages raised while the editor opens are recorded here, and one is enough to fail the
        // test with its text.
        ScopedScriptedPresenter script;
        m_main->menu(QStringLiteral("mnuTSchemaIni"))->action()->trigger();
        EXPECT_TRUE(script->asked().empty())
            << qPrintable(script->lastMessage().prompt + script->lastMessage().title);
        // A form that is unloading may still be in the list and must not be handed to the test as
        // the open editor.
        for (Form *f : Forms())
            if (auto *e = qobject_cast<frmSchemaIni *>(f); e && !e->isUnloading())
                return e;
        return nullptr;
    }
    QStringList windowFields() const
    {
        QStringList out;
        auto rs = frmTab::windows().front()->tbv1()->Recordset();
        for (int i = 0; i < rs->Fields().Count(); ++i)
            out << rs->Fields().Item(i)->Name();
        return out;
    }
    // Null and Empty both become an empty string. Where the difference counts, the test asks
    // isNull itself.
    static QString text(const Variant &v) { return v.isNull() || v.isEmpty() ? QString() : CStr(v); }

    QString m_csv, m_ini;
};

TEST_F(SchemaIniEditor, ReadsTheSectionAndWritesItBackForTheTableWindow)
{
    frmSchemaIni *e = openEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Caption(), QStringLiteral("Schema.ini [orders.csv]"));
    // The stored Delimited(;) is shown split over two controls, and the delimiter can be edited
    // while the format is Delimited(*).
    EXPECT_EQ(text(e->txtFormat->Value()), QStringLiteral("Delimited(*)"));
    EXPECT_EQ(text(e->txtCustomDelimiter->Value()), QStringLiteral(";"));
    EXPECT_TRUE(e->txtCustomDelimiter->Enabled());
    EXPECT_EQ(text(e->txt1[0]->Value()), QStringLiteral("True"));
    EXPECT_TRUE(e->txt1[1]->Value().isNull());
    ASSERT_EQ(e->grd1->Rows(), 3);
    // Rows and columns count from 1 here: column 1 is the name, 2 the type and 3 the width.
    EXPECT_EQ(text(e->grd1->Value(1, 1)), QStringLiteral("order id"));
    EXPECT_EQ(text(e->grd1->Value(1, 2)), QStringLiteral("Long"));
    EXPECT_EQ(text(e->grd1->Value(1, 3)), QStringLiteral("4"));
    EXPECT_EQ(text(e->grd1->Value(2, 3)), QString());

    // The first row cannot go up; the second changes places with the first.
    e->grd1->setRow(1);
    e->cmdUpDown_Click(0);
    EXPECT_EQ(text(e->grd1->Value(1, 1)), QStringLiteral("order id"));
    e->grd1->setRow(2);
    e->cmdUpDown_Click(0);
    EXPECT_EQ(text(e->grd1->Value(1, 1)), QStringLiteral("item"));
    // The current row follows the entry that moved, so the next call, with 2 for down, takes item
    // back to row 2 without setting the row again.
    EXPECT_EQ(e->grd1->Row(), 1);
    e->cmdUpDown_Click(2);
    EXPECT_EQ(text(e->grd1->Value(1, 1)), QStringLiteral("order id"));

    // A non-ASCII name, the last column dropped: its key goes too, or the driver would read it still.
    e->grd1->letValue(2, 1, Variant(QStringLiteral("Ware ü")));
    // DeleteRow works on the current row, so row 3, the note column, is chosen first.
    e->grd1->setRow(3);
    e->grd1->DeleteRow();
    ASSERT_EQ(e->grd1->Rows(), 2);
    ScopedScriptedPresenter script;
    e->cmdOK->click();
    EXPECT_TRUE(script->asked().empty()) << qPrintable(script->lastMessage().prompt);
    // Decoding as UTF-8 is part of the check: in another encoding the ü searched for below would
    // not be found.
    const QString ini = QString::fromUtf8(iniBytes());
    EXPECT_TRUE(ini.contains(QLatin1String("Format=Delimited(;)"))) << qPrintable(ini);
    EXPECT_TRUE(ini.contains(QLatin1String("Col1=\"order id\" Long Width 4"))) << qPrintable(ini);
    EXPECT_TRUE(ini.contains(QStringLiteral("Col2=\"Ware ü\" Text Width "))) << qPrintable(ini);
    EXPECT_FALSE(ini.contains(QLatin1String("Col3"))) << qPrintable(ini);
    // The test never touches the table window, so the new name and the missing note column show
    // that saving made it read again.
    EXPECT_EQ(windowFields(), (QStringList{"order id", "Ware ü"}));
}

TEST_F(SchemaIniEditor, OpensShowingEveryFieldWholeAboveTheColumns)
{
    frmSchemaIni *e = openEditor();
    ASSERT_NE(e, nullptr);
    // Pending show and layout events have to run before sizes and positions are read.
    QCoreApplication::processEvents();
    QWidget *client = e->centralWidget();
    // The preferred height of a plain line edit follows the style and font in use, so no pixel
    // count is fixed here.
    const int lineHeight = QLineEdit().sizeHint().height();
    for (txt *field : {e->txtFormat, e->txtCustomDelimiter, e->txt1[0], e->txt1[1], e->txt1[2]}) {
        SCOPED_TRACE(field->Caption().toStdString());
        EXPECT_TRUE(field->isVisibleTo(e));
        EXPECT_GE(field->height(), lineHeight);
        // Field and grid are both mapped to the central widget, since positions relative to
        // different parents cannot be compared.
        const QRect where(field->mapTo(client, QPoint(0, 0)), field->size());
        EXPECT_TRUE(client->rect().contains(where));
        // QRect::bottom() is top plus height minus 1: a field at 10 with height 20 has bottom 29
        // and passes with the grid at 30.
        EXPECT_LE(where.bottom(), e->grd1->mapTo(client, QPoint(0, 0)).y());
        // The caption is shown whole, by the field or by the option group that an option list gives it.
        QLabel *shown = nullptr;
        for (QLabel *l : field->findChildren<QLabel *>())
            if (l->isVisibleTo(field) && l->text() == field->Caption())
                shown = l;
        ASSERT_NE(shown, nullptr);
        EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(field->Caption()));
    }
    EXPECT_GT(e->grd1->height(), lineHeight * 3);
}

TEST_F(SchemaIniEditor, ValuesTheFileCannotHoldAreRefusedAndEscApplies)
{
    frmSchemaIni *e = openEditor();
    ASSERT_NE(e, nullptr);
    // Taken after the editor has opened, so that only what Apply does can make a difference.
    const QByteArray before = iniBytes();
    // Each entry spoils one value and then puts the good one back, so the next is refused for its
    // own reason alone.
    struct Bad
    {
        const char *what;
        std::function<void()> make, undo;
    } bad[] = {
        {"a quote in a name", [&] { e->grd1->letValue(1, 1, Variant(QStringLiteral("say \"hi\""))); },
         [&] { e->grd1->letValue(1, 1, Variant(QStringLiteral("order id"))); }},
        {"a line break in a name", [&] { e->grd1->letValue(2, 1, Variant(QStringLiteral("two\nlines"))); },
         [&] { e->grd1->letValue(2, 1, Variant(QStringLiteral("item"))); }},
        {"a quote as delimiter", [&] { e->txtCustomDelimiter->letValue(Variant(QStringLiteral("\""))); },
         [&] { e->txtCustomDelimiter->letValue(Variant(QStringLiteral(";"))); }},
    };
    for (const Bad &b : bad) {
        // A new presenter in each round starts the count at zero, so one message means one for
        // this refusal.
        ScopedScriptedPresenter script;
        b.make();
        EXPECT_FALSE(e->cmdApply_Click()) << b.what;
        ASSERT_EQ(script->asked().size(), 1u) << b.what;
        EXPECT_EQ(iniBytes(), before) << b.what;
        b.undo();
    }

    // Esc is Apply's key: it writes, and the window stays.
    e->grd1->letValue(1, 1, Variant(QStringLiteral("changed")));
    // QApplication::focusWidget() reports only the active window's focus, so the window is
    // activated and events are run before the key is sent.
    e->activateWindow();
    e->cmdCancel->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), e->cmdCancel);
    ScopedScriptedPresenter script;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(e->cmdCancel, &esc);
    // Deferred deletions are carried out now, so a form that Esc had closed could not pass for an
    // open one below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(script->asked().empty()) << qPrintable(script->lastMessage().prompt);
    bool open = false;
    for (Form *f : Forms())
        open = open || (qobject_cast<frmSchemaIni *>(f) && !f->isUnloading());
    EXPECT_TRUE(open);
    // The name is written in quotes although it has no blank.
    EXPECT_TRUE(QString::fromUtf8(iniBytes()).contains(QLatin1String("Col1=\"changed\"")))
        << iniBytes().toStdString();
}

} // namespace
