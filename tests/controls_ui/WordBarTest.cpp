/*
 * Drives a WordBar the way a Find or Filter dialog would and checks the toolbar it builds, the
 * menus behind its buttons and the words it hands back. Panel hosts the bar and collects the words
 * from the WordChosen signal in chosen. Init takes the fields and a provider name, and the tests
 * call it before they read buttons or click. Button ids step by 4096, and a menu entry's id is its
 * button's id plus its 1-based place in the whole list, so 4099 is the third comparison under
 * button 4096. The last test takes its fields from a real SQLite table instead of the sample list.
 */
#include "WordBar.h"
#include "Connection.h"
#include "ImageList.h"
#include "Presenter.h"
#include "Recordset.h"
#include "ToolbarWindow.h"
#include "wct.h"

#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace wordMenus;

namespace {

// One field for each case the bar tells apart: number, text, date, Boolean, and a type without a
// picture. The order matters, because the tests address fields by 1-based position and the first
// one decides which comparisons are offered after Init.
const QList<WordField> sampleFields = {
    {QStringLiteral("Id"), 3},      {QStringLiteral("Name"), 202},  {QStringLiteral("Born"), 135},
    {QStringLiteral("Active"), 11}, {QStringLiteral("Photo"), 205},
};

// A dialog's right-hand panel with its word bar.
struct Panel
{
    explicit Panel(Dialog dialog)
    {
        host.resize(300, 200);
        bar = new wct(&host);
        bar->setGeometry(0, 0, 180, 150);
        words = new WordBar(bar, dialog, &host);
        // The lambda keeps a pointer to this Panel, so the Panel must stay at its address while
        // words can still emit. The QWidget member already rules out copying it.
        QObject::connect(words, &WordBar::WordChosen, [this](const WordEntry &w) { chosen << w.word; });
        host.show();
    }
    ToolbarWindow *toolbar() const { return bar->toolbar(); }
    // The object names (ids) or the texts of the items of a button's menu.
    QStringList items(int buttonId, bool texts = false) const
    {
        // Menus are keyed by the button id written as decimal text. An id without a menu yields a
        // null pointer and so an empty list, which looks the same as an empty menu.
        QStringList out;
        if (QMenu *m = bar->TbMenu().value(QString::number(buttonId)))
            for (const QAction *a : m->actions())
                out << (texts ? a->text() : a->objectName());
        return out;
    }
    QWidget host;
    wct *bar;
    WordBar *words;
    QStringList chosen;
};

// Both ends are included: idRange(1, 3) gives "1", "2", "3". The ids are strings because they are
// compared with the object names of the menu actions.
QStringList idRange(int first, int last)
{
    QStringList ids;
    for (int i = first; i <= last; ++i)
        ids << QString::number(i);
    return ids;
}

} // namespace

TEST(WordBar, OpeningBuildsTheStackedBarFromTheFields)
{
    for (const Dialog dialog : {Dialog::Find, Dialog::Filter}) {
        Panel p(dialog);
        p.words->Init(sampleFields, QStringLiteral("SQLite"));
        ASSERT_NE(p.toolbar(), nullptr);
        // Checked after Init, so this is the style the container ends up with once the toolbar has
        // been built, not the one it was created with.
        EXPECT_EQ(p.bar->Style(), 0x50001A40);
        // The mask includes TBSTYLE_TRANSPARENT but the expected value does not, so the check also
        // proves that this bit is off.
        EXPECT_EQ(p.toolbar()->Style() & (TBSTYLE_LIST | TBSTYLE_WRAPABLE | TBSTYLE_TRANSPARENT),
                  TBSTYLE_LIST | TBSTYLE_WRAPABLE);
        EXPECT_EQ(p.toolbar()->ExtendedStyle(), TBSTYLE_EX_DRAWDDARROWS);

        const bool filter = dialog == Dialog::Filter;
        EXPECT_EQ(p.toolbar()->buttonCount(), filter ? 4 : 3);
        // State 4 is enabled and 8 is hidden, so 12 on the DESC button means enabled but not shown
        // yet. An image of -1 means no picture.
        const struct
        {
            int id, state, style;
            const char *text;
            int image;
        } buttons[] = {
            {0, 4, 8, "Id", 0}, {4096, 4, 8, "=", -1}, {8192, 4, 8, "AND", -1}, {12288, 12, 0, "DESC", -1}};
        // Starts below zero so that a first button at y = 0 passes the greater-than check. Each
        // visible button must then lie lower than the one before, which proves the stacking.
        int top = -1;
        for (const auto &b : buttons) {
            const ToolbarWindow::Button *info = p.toolbar()->buttonInfo(b.id);
            // DESC belongs to the Filter dialog. In Find its absence is the expected result, so
            // this must come before the assertion that the button exists.
            if (b.id == 12288 && !filter) {
                EXPECT_EQ(info, nullptr);
                continue;
            }
            ASSERT_NE(info, nullptr) << b.id;
            EXPECT_EQ(info->state, b.state) << b.id;
            EXPECT_EQ(info->style, b.style) << b.id;
            EXPECT_EQ(info->text, QLatin1String(b.text)) << b.id;
            EXPECT_EQ(info->image, b.image) << b.id;
            // The full width that Panel gave the bar, whatever the length of the button's text.
            EXPECT_EQ(info->width, 180) << b.id;
            if (b.state & TBSTATE_HIDDEN)
                continue;
            const QRect r = p.toolbar()->buttonRect(b.id);
            EXPECT_EQ(r.left(), 0);
            EXPECT_GT(r.top(), top) << b.id;
            top = r.top();
        }

        // The Fields menu: every field in order, with the picture of its kind.
        EXPECT_EQ(p.items(0), idRange(1, 5));
        EXPECT_EQ(p.items(0, true), (QStringList{" Id", " Name", " Born", " Active", " Photo"}));
        QMenu *fields = p.bar->TbMenu().value(QStringLiteral("0"));
        for (qsizetype i = 0; i < fields->actions().size(); ++i)
            EXPECT_EQ(fields->actions()[i]->icon().isNull(), i == 4) << i; // "?" has no picture
        EXPECT_EQ(p.items(8192), idRange(8193, 8201));
        EXPECT_EQ(p.items(8192, true).at(3), QStringLiteral(" -"));
        EXPECT_EQ(p.items(4096), idRange(4097, 4104)); // the first field is a number
        // The list holds all comparisons, not just the eight on show: 8 for numbers, 8 for text, 6
        // for dates and 7 for Oracle dates make 29, matching the last id 4125 = 4096 + 29.
        EXPECT_EQ(p.words->lists().lastIndex(menuRelOps), 29);
    }
}

TEST(WordBar, TheChosenFieldDecidesTheTemplates)
{
    const QString oracle = QStringLiteral("MSDAORA.1");
    const QString other = QStringLiteral("PostgreSQL");
    // The provider matters for dates alone: Born gets 4113 to 4118 normally but 4119 to 4125 with
    // the Oracle provider. Boolean and unpictured fields fall back to the number templates.
    const struct
    {
        Dialog dialog;
        QString provider;
        int field; // entry in the Fields list
        const char *face;
        int image;
        QStringList relOps;
    } cases[] = {
        {Dialog::Find, other, 1, "Id", 0, idRange(4097, 4104)},
        {Dialog::Find, other, 2, "Name", 1, idRange(4105, 4112)},
        {Dialog::Find, other, 3, "Born", 2, idRange(4113, 4118)},
        {Dialog::Find, oracle, 3, "Born", 2, idRange(4119, 4125)},
        {Dialog::Find, oracle, 4, "Active", 3, idRange(4097, 4104)},
        {Dialog::Find, other, 5, "Photo", -1, idRange(4097, 4104)},
        {Dialog::Filter, other, 2, "Name", 1, idRange(4105, 4112)},
        {Dialog::Filter, other, 3, "Born", 2, idRange(4113, 4118)},
        {Dialog::Filter, oracle, 3, "Born", 2, idRange(4119, 4125)},
        {Dialog::Filter, oracle, 1, "Id", 0, idRange(4097, 4104)},
    };
    for (const auto &c : cases) {
        // A fresh Panel for each row keeps the chosen words and the button face of one case out of
        // the next.
        Panel p(c.dialog);
        p.words->Init(sampleFields, c.provider);
        p.words->Click(commandId(menuFields, c.field));
        const ToolbarWindow::Button *face = p.toolbar()->buttonInfo(0);
        EXPECT_EQ(face->text, QLatin1String(c.face)) << c.field;
        EXPECT_EQ(face->image, c.image) << c.field;
        EXPECT_EQ(p.items(4096), c.relOps) << c.face << " " << c.provider.toStdString();
        // Choosing the field also inserts it, and the face now inserts it as well.
        p.words->Click(0);
        EXPECT_EQ(p.chosen, (QStringList{c.face, c.face}));
    }
}

TEST(WordBar, FacesAndMenuItemsHandTheirWordsToTheDialog)
{
    Panel p(Dialog::Find);
    p.words->Init(sampleFields, QString());
    ScopedScriptedPresenter script;
    // Fetched after Init, which creates the toolbar and its buttons.
    QToolButton *relOps = p.toolbar()->button(4096);
    // A template from the menu, then the face, which always inserts "=".
    script->answerMenu(QStringLiteral("4099"));
    // Three pixels from the right edge hits the drop-down arrow and opens the menu, while (4, 4)
    // below hits the face. The menu answer is scripted beforehand because the menu opens during
    // the click.
    QTest::mouseClick(relOps, Qt::LeftButton, {}, QPoint(relOps->width() - 3, relOps->height() / 2));
    QTest::mouseClick(relOps, Qt::LeftButton, {}, QPoint(4, 4));
    QToolButton *ops = p.toolbar()->button(8192);
    script->answerMenu(QStringLiteral("8197"));
    QTest::mouseClick(ops, Qt::LeftButton, {}, QPoint(ops->width() - 3, ops->height() / 2));
    QTest::mouseClick(ops, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(p.chosen, (QStringList{"<", "=", "( )", "AND"}));
    EXPECT_EQ(script->unanswered(), 0);

    // Ids of no list, or past a list's end, do nothing.
    p.words->Click(commandId(3, 0));
    // There are five sample fields, so 6 is the first position past the end.
    p.words->Click(commandId(menuFields, 6));
    EXPECT_EQ(p.chosen.size(), 4);
}

TEST(WordBar, ANewOpeningStartsOverWithTheNewFields)
{
    Panel p(Dialog::Filter);
    p.words->Init(sampleFields, QString());
    p.words->Click(commandId(menuFields, 2));
    EXPECT_EQ(p.toolbar()->buttonInfo(0)->text, QStringLiteral("Name"));
    // The second Init must undo the choice of "Name": the face returns to the first field, and as
    // that is a date, the comparisons become 4113 to 4118.
    p.words->Init({{QStringLiteral("When"), 7}, {QStringLiteral("Qty"), 2}}, QString());
    EXPECT_EQ(p.items(0, true), (QStringList{" When", " Qty"}));
    EXPECT_EQ(p.toolbar()->buttonInfo(0)->text, QStringLiteral("When"));
    EXPECT_EQ(p.items(4096), idRange(4113, 4118));
    EXPECT_EQ(p.words->lists().lastIndex(menuFields), 2);

    // Without fields the Fields button keeps an empty face and inserts nothing but spacing.
    p.words->Init({}, QString());
    EXPECT_TRUE(p.items(0).isEmpty());
    EXPECT_EQ(p.toolbar()->buttonInfo(0)->text, QString());
    EXPECT_EQ(p.toolbar()->buttonInfo(0)->image, 0);
    // Drops the "Name" recorded by the earlier click, so that the check below sees the face click
    // alone.
    p.chosen.clear();
    p.words->Click(0);
    // The signal still fires once, with an empty word; the list has one empty entry and is not
    // itself empty.
    EXPECT_EQ(p.chosen, QStringList{QString()});
}

TEST(WordBar, FilterButtonsFollowTheFocusedField)
{
    Panel p(Dialog::Filter);
    p.words->Init(sampleFields, QString());
    // Reads the states in the order Fields, comparisons, AND, DESC. Bit 4 is enabled and bit 8 is
    // hidden, so 0 means visible but greyed.
    const auto states = [&] {
        QList<int> s;
        for (int id : {0, 4096, 8192, 12288})
            s << p.toolbar()->buttonInfo(id)->state;
        return s;
    };
    // The first flag swaps the comparison and AND buttons for DESC. When the second is false,
    // Fields stays visible but disabled and the other three are hidden.
    p.words->FocusChanged(false, true);
    EXPECT_EQ(states(), (QList<int>{4, 4, 4, 12}));
    p.words->FocusChanged(false, false);
    EXPECT_EQ(states(), (QList<int>{0, 8, 8, 12}));
    p.words->FocusChanged(true, true);
    EXPECT_EQ(states(), (QList<int>{4, 8, 8, 4}));
    // The state numbers alone would not show that the widgets follow them, so the real buttons are
    // checked too.
    EXPECT_FALSE(p.toolbar()->button(12288)->isHidden());
    EXPECT_TRUE(p.toolbar()->button(4096)->isHidden());
    p.words->FocusChanged(true, false);
    EXPECT_EQ(states(), (QList<int>{0, 8, 8, 8}));
}

TEST(WordBar, FieldsComeFromTheRecordsetInFieldOrder)
{
    // Declared first and so destroyed last, after the recordset and the connection that use the
    // file inside it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("words.db"));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), born DATETIME,"
                           " active BOOLEAN, price REAL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // This handle just creates the table. It is closed before the ADO connection opens the same
    // file.
    sqlite3_close(db);
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant("SELECT * FROM t"), cnn, ado::adOpenKeyset, ado::adLockOptimistic);

    const QList<WordField> fields = wordFieldsOf(rs.get());
    QStringList seen;
    // Each field becomes "name:kind", so one comparison covers order, names and types. INTEGER and
    // REAL both give N.
    for (const WordField &f : fields)
        seen << f.name + QLatin1Char(':') + FieldKind(f.type);
    EXPECT_EQ(seen, (QStringList{"id:N", "name:T", "born:D", "active:B", "price:N"}));
    EXPECT_TRUE(wordFieldsOf(nullptr).isEmpty());
}
