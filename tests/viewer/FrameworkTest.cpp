// The pattern every viewer window shares, and the global object that opens them.
#include "ViewerFixture.h"

#include "CFald.h"
#include "CatalogViewers.h"
#include "ComServer.h"
#include "ConnectionViewers.h"
#include "FlexGrid.h"
#include "LateBinding.h"
#include "Property.h"
#include "PropertyBox.h"
#include "RecordsetViewers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QThread>

#include <dlfcn.h>

using namespace ado;

namespace {

// Tests the parts that the viewer windows have in common, from the texts they show to the way they
// open, follow a selection and close. The first tests call the naming, literal and grid functions
// directly with tables of inputs and expected results. The later ones open real windows, through
// CFald or by creating a viewer, and send them clicks and key events. Windows opened through a
// CFald last no longer than that object, and basFald::windows() is checked to be empty after it
// ends. Where a message box is expected, its answer is queued before the call that shows it.
struct NameCase
{
    Variant value;
    Variant expected;
};

} // namespace

TEST(FaldNames, EnumerationNamesTakeTheFirstSynonymAndLeaveEverythingElse)
{
    // The value 256 stands twice on purpose: the first entry with a matching value wins, so the
    // order of a table decides which synonym is shown.
    const basFald::EnumTable table = {
        {256, "adXactBrowse"}, {256, "adXactReadUncommitted"}, {1, "adModeRead"}, {2, "adModeWrite"}};
    // Numbers match by value whatever their type, so the 16-bit 1 and the double 2.0 are named.
    // 2.5 is not rounded to a match, and True is not taken for a number.
    const NameCase cases[] = {
        {Variant(int32_t(256)), Variant(QStringLiteral("adXactBrowse"))},
        {Variant(int16_t(1)), Variant(QStringLiteral("adModeRead"))},
        {Variant(2.0), Variant(QStringLiteral("adModeWrite"))},
        {Variant(int32_t(3)), Variant(int32_t(3))}, // a combination of bits stays a number
        {Variant(2.5), Variant(2.5)},
        {Variant(QStringLiteral("1")), Variant(QStringLiteral("1"))}, // a text, an error text among them
        {Variant(QStringLiteral("3251: Not supported")), Variant(QStringLiteral("3251: Not supported"))},
        {Variant(true), Variant(true)},
        {Variant::null(), Variant::null()},
    };
    for (const NameCase &c : cases) {
        // NameEnum changes its argument in place, so it works on a copy and the original stays for
        // the failure message.
        Variant v = c.value;
        basFald::NameEnum(v, table);
        EXPECT_EQ(v, c.expected) << c.value.debugText().toStdString();
    }
}

TEST(FaldNames, TypeMapNamesEveryDataTypeButTheArrayFlag)
{
    const std::pair<int, const char *> types[] = {
        {adBigInt, "adBigInt"},
        {adBinary, "adBinary"},
        {adBoolean, "adBoolean"},
        {adBSTR, "adBSTR"},
        {adChapter, "adChapter"},
        {adChar, "adChar"},
        {adCurrency, "adCurrency"},
        {adDate, "adDate"},
        {adDBDate, "adDBDate"},
        {137, "adDBFileTime"},
        {adDBTime, "adDBTime"},
        {adDBTimeStamp, "adDBTimeStamp"},
        {adDecimal, "adDecimal"},
        {adDouble, "adDouble"},
        {adEmpty, "adEmpty"},
        {adError, "adError"},
        {adFileTime, "adFileTime"},
        {adGUID, "adGUID"},
        {adIDispatch, "adIDispatch"},
        {adInteger, "adInteger"},
        {adIUnknown, "adIUnknown"},
        {adLongVarBinary, "adLongVarBinary"},
        {adLongVarChar, "adLongVarChar"},
        {adLongVarWChar, "adLongVarWChar"},
        {adNumeric, "adNumeric"},
        {adPropVariant, "adPropVariant"},
        {adSingle, "adSingle"},
        {adSmallInt, "adSmallInt"},
        {adTinyInt, "adTinyInt"},
        {adUnsignedBigInt, "adUnsignedBigInt"},
        {adUnsignedInt, "adUnsignedInt"},
        {adUnsignedSmallInt, "adUnsignedSmallInt"},
        {adUnsignedTinyInt, "adUnsignedTinyInt"},
        {adUserDefined, "adUserDefined"},
        {adVarBinary, "adVarBinary"},
        {adVarChar, "adVarChar"},
        {adVariant, "adVariant"},
        {adVarNumeric, "adVarNumeric"},
        {adVarWChar, "adVarWChar"},
        {adWChar, "adWChar"},
    };
    for (const auto &[value, name] : types) {
        Variant v = Variant(int32_t(value));
        basFald::TypeMap(v);
        EXPECT_EQ(v, Variant(QString::fromLatin1(name)));
    }
    // The array flag 0x2000 alone, an unknown number and a text that looks like a type number all
    // pass through unchanged.
    for (const Variant &unchanged :
         {Variant(int32_t(0x2000)), Variant(int32_t(999)), Variant(QStringLiteral("3"))}) {
        Variant v = unchanged;
        basFald::TypeMap(v);
        EXPECT_EQ(v, unchanged);
    }
}

TEST(FaldNames, PropertyLinesShowNameAndValueText)
{
    Properties properties;
    properties.add(QStringLiteral("Number"), Variant(int32_t(42)));
    properties.add(QStringLiteral("Flag"), Variant(true));
    properties.add(QStringLiteral("Nothing set"), Variant::null());
    properties.add(QStringLiteral("Pair"),
                   Variant(SafeArray::fromList({Variant(int32_t(1)), Variant(int32_t(2))})));
    Property &failing = properties.add(QStringLiteral("Failing"), Variant());
    // The return type is written out because the body only raises; without it the lambda would be
    // deduced to return void and would not serve as a getter.
    failing.setGetter([]() -> Variant { raiseError(3251, QStringLiteral("Not here.")); });
    const std::pair<const char *, QString> cases[] = {
        {"Number", QStringLiteral("Number\t42")},
        {"Flag", QStringLiteral("Flag\tTrue")},
        {"Nothing set", QStringLiteral("Nothing set\t")},
        {"Pair", QString()}, // an array has no text: the grid gets an empty row
        {"Failing", QStringLiteral("Failing\t3251: Not here.")},
    };
    // PrpLine joins name and value with a tab, which parts the two grid columns. An error raised
    // by the getter becomes the value's text, so one unreadable property does not stop the rest
    // from being listed.
    for (const auto &[name, line] : cases)
        EXPECT_EQ(basFald::PrpLine(properties.Item(QString::fromLatin1(name))), line) << name;
}

TEST(FaldNames, IndexLinesMarkPrimaryAndUniqueBeforeTheColumns)
{
    // The marks come in the order P, U and directly before the bracket. With neither flag the
    // bracket stands alone, and an empty column list still gives the brackets.
    EXPECT_EQ(indexLine(QStringLiteral("pk"), true, true, {QStringLiteral("ID")}),
              QStringLiteral("pk\tPU(ID)"));
    EXPECT_EQ(indexLine(QStringLiteral("names"), false, false,
                        {QStringLiteral("LastName"), QStringLiteral("FirstName")}),
              QStringLiteral("names\t(LastName, FirstName)"));
    EXPECT_EQ(indexLine(QStringLiteral("u"), false, true, {QStringLiteral("a")}), QStringLiteral("u\tU(a)"));
    EXPECT_EQ(indexLine(QStringLiteral("p"), true, false, {}), QStringLiteral("p\tP()"));
}

TEST(FaldNames, EditedAnswersAreReadAsBasicLiteralsAndNumbersMustStandAlone)
{
    // Numbers come back as doubles, so 12 is 12.0 and &H1F is 1 * 16 + 15 = 31.0. A doubled quote
    // inside a quoted text becomes a single one. Words that are no literal stay as text, without
    // needing quotes.
    const NameCase cases[] = {
        {Variant(QStringLiteral("True")), Variant(true)},
        {Variant(QStringLiteral("12")), Variant(12.0)},
        {Variant(QStringLiteral("-1.5E+3")), Variant(-1500.0)},
        {Variant(QStringLiteral("&H1F")), Variant(31.0)},
        {Variant(QStringLiteral("\"say \"\"hi\"\"\"")), Variant(QStringLiteral("say \"hi\""))},
        {Variant(QStringLiteral("Null")), Variant::null()},
        {Variant(QStringLiteral("plain words")), Variant(QStringLiteral("plain words"))},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(editedValue(c.value.stringValue()), c.expected) << c.value.stringValue().toStdString();
    // An answer that begins like a number must be one as a whole. These raise error 13, a type
    // mismatch, instead of being cut to their leading digits or kept as text.
    for (const char *refused : {"12abc", "1 2", "-", "&Hxyz", "1.2.3"})
        EXPECT_EQ(errorOf([&] { editedValue(QString::fromLatin1(refused)); }), 13) << refused;
}

TEST(FaldGrids, TheStandardEndingFixesTheHeaderSortsAndGoesToTheValues)
{
    struct Case
    {
        std::vector<std::pair<const char *, Variant>> properties;
        QStringList rows;
    };
    // The first case has no properties and must still give the header. In the second, 9 comes
    // before 10, so names that are numbers are sorted by size and not as text, and they stand
    // ahead of the words.
    const Case cases[] = {
        {{}, {QStringLiteral("Name|Value")}},
        {{{"b", Variant(int32_t(2))},
          {"10", Variant(int32_t(1))},
          {"A", Variant::null()},
          {"9", Variant(true)}},
         {QStringLiteral("Name|Value"), QStringLiteral("9|True"), QStringLiteral("10|1"),
          QStringLiteral("A|"), QStringLiteral("b|2")}},
    };
    for (const Case &c : cases) {
        Properties properties;
        for (const auto &[name, value] : c.properties)
            properties.add(QString::fromLatin1(name), value);
        FlexGrid grid;
        // The collection is passed as a function so that reading it happens inside fillProperties,
        // where an error can be caught; the last check of this test depends on that.
        grids::fillProperties(&grid, [&]() -> Properties & { return properties; });
        grids::endSorted(&grid);
        EXPECT_EQ(gridRows(&grid), c.rows);
        EXPECT_EQ(grid.FixedRows(), 1);
        EXPECT_EQ(grid.ColWidth(0), 2100);
        // The current cell can move to the value column only when there is a row below the header.
        if (grid.Rows() > 1) {
            EXPECT_EQ(grid.Col(), 1);
        }
    }
    // A collection that cannot be read leaves the header alone.
    FlexGrid grid;
    // The error is raised before any property is added, so the grid ends with its header row and
    // the test sees no exception.
    grids::fillProperties(&grid, []() -> Properties & { raiseError(3251); });
    grids::endSorted(&grid);
    EXPECT_EQ(gridRows(&grid), QStringList{QStringLiteral("Name|Value")});
}

TEST_F(ViewerFixture, ViewOfNothingOrOfAnUnknownObjectOnlySaysSo)
{
    CFald fald;
    // Lives on the stack, so it is passed through fromUnownedObject, which leaves its lifetime to
    // the test.
    QObject stranger;
    const std::pair<Variant, QString> cases[] = {
        {Variant::nothing(), QStringLiteral("The Object you want to view is nothing.")},
        {Variant::fromUnownedObject(&stranger),
         QStringLiteral("The Object you want to view is of unknown type.")},
        {Variant(int32_t(3)), QStringLiteral("The Object you want to view is of unknown type.")},
    };
    for (const auto &[object, message] : cases) {
        // Queued before View, which shows its message during the call. Each of the cases uses up
        // one answer, so none may be left at the end.
        script().answer(vbOK);
        fald.View(object);
        EXPECT_EQ(script().lastMessage().prompt, message);
        EXPECT_EQ(script().lastMessage().style, vbExclamation);
        EXPECT_EQ(script().lastMessage().title, QStringLiteral("FALD"));
    }
    EXPECT_EQ(script().unanswered(), 0);
    EXPECT_TRUE(basFald::windows().isEmpty());
}

TEST_F(ViewerFixture, EachViewOpensAWindowOfItsOwnAndTheEndOfTheInstanceClosesThemAll)
{
    auto cnn = openFixture();
    auto rs = openRecordset(cnn, QStringLiteral("SELECT * FROM customers"));
    {
        // The inner scope sets the moment at which the instance ends, so the checks after it see
        // the state once its windows are closed.
        CFald fald;
        fald.View(Variant::fromObject(cnn));
        fald.View(Variant::fromObject(cnn));
        fald.View(Variant::fromObject(rs));
        // Fields count from 0, so this is the second field of the table, name.
        fald.View(Variant::fromObject(rs->Fields().Item(1)));
        const QList<frmViewCon *> viewers = windowsOf<frmViewCon>();
        ASSERT_EQ(viewers.size(), 2);
        EXPECT_NE(viewers[0], viewers[1]);
        EXPECT_TRUE(viewers[0]->isVisible());
        EXPECT_EQ(viewers[0]->Connection, cnn);
        EXPECT_EQ(windowsOf<frmViewRec>().size(), 1);
        ASSERT_EQ(windowsOf<frmViewFld>().size(), 1);
        EXPECT_EQ(windowsOf<frmViewFld>().first()->box(QStringLiteral("Name"))->Text(),
                  QStringLiteral("name"));
        EXPECT_EQ(script().asked().size(), 0u);
    }
    EXPECT_TRUE(basFald::windows().isEmpty());
    // A closed window may leave the list before its widget is deleted, so pending events are
    // handled before the top-level widgets are searched.
    settle();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<ViewerForm *>(w), nullptr);
}

TEST_F(ViewerFixture, TheLibraryServesCFaldByItsProgIdAndViewBindsLate)
{
    // The registry is the test folder's own.
    void *library = dlopen(FALD_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr);
    auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    // The registration has to come first, because CreateObject finds the class through its ProgID
    // in the registry.
    ASSERT_EQ(registerServer(), S_OK);
    {
        std::shared_ptr<QObject> fald = CreateObject(QStringLiteral("fernquillAld.CFald"));
        ASSERT_NE(qobject_cast<CFald *>(fald.get()), nullptr);
        auto cnn = openFixture();
        // Calls View by its name, as a late-bound client does, rather than through the C++ class.
        invoke(fald.get(), QStringLiteral("View"), {Variant::fromObject(cnn)});
        EXPECT_EQ(windowsOf<frmViewCon>().size(), 1);
    }
    // Releasing the object ends it, and with it every window.
    EXPECT_TRUE(basFald::windows().isEmpty());
    // Called only after the inner scope has released the object.
    reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllUnregisterServer"))();
}

TEST_F(ViewerFixture, TogglesOpenAWindowFollowTheSelectionAndLeaveItOpenWhenTurnedOff)
{
    auto cnn = openFixture();
    // The two aliases bring the list to five fields, enough to select rows that are well apart.
    auto rs = openRecordset(
        cnn, QStringLiteral("SELECT id, name, city, id AS again, name AS other FROM customers"));
    auto *rec = new frmViewRec();
    rec->Recordset = rs;
    rec->Draw();
    rec->Show();

    // Row 0 is the header, so row 1 is Fields().Item(0) and row 5 below is Item(4).
    rec->fgdFields->setRow(1);
    rec->chkFldView->click();
    ASSERT_EQ(windowsOf<frmViewFld>().size(), 1);
    // A QPointer turns null when its window is deleted, so it can be checked later without
    // touching freed memory.
    QPointer<frmViewFld> first = windowsOf<frmViewFld>().first();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->Field, rs->Fields().Item(0));

    rec->fgdFields->setRow(5); // the fifth field
    rec->fgdFields_Click();
    EXPECT_EQ(windowsOf<frmViewFld>().size(), 1);
    EXPECT_EQ(first->Field, rs->Fields().Item(4));
    EXPECT_EQ(first->box(QStringLiteral("Name"))->Text(), QStringLiteral("other"));

    rec->chkFldView->click(); // off: the window stays
    EXPECT_TRUE(first->isVisible());
    rec->fgdFields->setRow(2);
    rec->fgdFields_Click(); // a click while off does nothing
    // Row 2 would be Item(1); the viewer still showing Item(4) proves that the click was ignored.
    EXPECT_EQ(first->Field, rs->Fields().Item(4));
    rec->chkFldView->click(); // on again: a second window
    EXPECT_EQ(windowsOf<frmViewFld>().size(), 2);

    // A window the user closed while its toggle holds it opens anew with the next use.
    QPointer<ViewerForm> second = rec->fieldViewer;
    second->close();
    // Lets the deletion of the closed window take place, without which the pointer would not yet
    // be null.
    settle();
    EXPECT_TRUE(second.isNull());
    // The toggle is still on, so the next click finds its window gone and opens a new one instead
    // of using the dead pointer.
    rec->fgdFields_Click();
    ASSERT_FALSE(rec->fieldViewer.isNull());
    EXPECT_TRUE(rec->fieldViewer->isVisible());
}

TEST_F(ViewerFixture, F5DrawsTheWindowAgainBeforeTheFocusedControlSeesIt)
{
    auto cnn = openFixture();
    auto rs = openRecordset(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    auto *rec = new frmViewRec();
    rec->Recordset = rs;
    rec->Draw();
    rec->Show();
    EXPECT_EQ(rec->box(QStringLiteral("AbsolutePosition"))->Text(), QStringLiteral("1"));
    // Moves the recordset behind the viewer's back: the box keeps 1 until the window is drawn
    // again.
    rs->MoveNext();
    QApplication::setActiveWindow(rec);
    rec->fgdFields->setFocus();
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // The key goes to the focused grid and not to the form, so the form must take it on its way
    // there. sendEvent returns only after it has been handled, and the box can be read at once.
    QApplication::sendEvent(rec->fgdFields, &f5);
    EXPECT_EQ(rec->box(QStringLiteral("AbsolutePosition"))->Text(), QStringLiteral("2"));

    // The three windows without F5 leave it alone.
    auto *schema = new frmViewSchema();
    schema->Show();
    QApplication::setActiveWindow(schema);
    schema->mfg1->setFocus();
    int draws = 0;
    // 116 is Basic's key code for F5. The counter rises when the key reaches the grid, not when
    // something is drawn.
    QObject::connect(schema->mfg1, &FlexGrid::KeyDown, [&](int &key, int) { draws += key == 116; });
    QKeyEvent again(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(schema->mfg1, &again);
    EXPECT_EQ(draws, 1); // the grid got the key
}

TEST_F(ViewerFixture, F1SaysThatTheBrowserIsMissingWhenThePageIsThere)
{
    // The desktop's opener finds no program for the page.
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile tool(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // Exit status 3 is how xdg-open reports that a tool it needs was not found.
    tool.write("#!/bin/sh\nexit 3\n");
    tool.close();
    // Without the execute permission the search through PATH would pass over this script.
    tool.setPermissions(tool.permissions() | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The folder goes to the front so that the script is found before an installed xdg-open, while
    // the rest of PATH stays usable for the shell.
    qputenv("PATH", bin.toUtf8() + ':' + path);
    auto *window = new frmViewCon();
    window->Show();
    QApplication::setActiveWindow(window);
    window->refreshButton()->setFocus();
    script().answer(vbOK);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(window->refreshButton(), &f1);
    // Restored before the assertions, since a failed ASSERT leaves the function and the changed
    // PATH would carry over into later tests.
    qputenv("PATH", path);
    ASSERT_EQ(script().asked().size(), 1u);
    const QString said = script().lastMessage().prompt;
    EXPECT_TRUE(said.contains(QLatin1String("/FALD/objects.html"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("no program to open it"))) << said.toStdString();
}

TEST_F(ViewerFixture, F1OpensTheLibrarysHelpPageAtTheWindowsContext)
{
    // Takes the place of the desktop's opener for the whole test and records what it was asked to
    // open, so no browser starts.
    const StandInOpener opener(m_dir->path());
    const std::pair<ViewerForm *, const char *> cases[] = {
        {new frmViewCon(), "objects.html"},
        {basFald::newViewer(basFald::KindDataEnvironment), "dataenvironment.html"},
        {basFald::newViewer(basFald::KindForms), "forms.html"},
    };
    for (const auto &[window, page] : cases) {
        window->Show();
        QApplication::setActiveWindow(window);
        window->refreshButton()->setFocus();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(window->refreshButton(), &f1);
        // Only the end of the address is compared, because the folder that holds the help pages
        // depends on where the program lies.
        EXPECT_TRUE(opener.opened().endsWith(QStringLiteral("/FALD/") + QLatin1String(page))) << page;
    }
    // With the page found and opened, F1 must not bring up a message.
    EXPECT_EQ(script().asked().size(), 0u);
}
