// The lookup combo field on the small host form: its list from an assigned recordset, a data
// environment or a table control on the form; value, display value and bound text over a real SQLite
// list; the user's picks against the values a table control pushes; the keys; the property bag.
#include "FieldTestSupport.h"

#include "ComboLayout.h"
#include "DataEnvironment.h"
#include "Screen.h"
#include "cbo.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <sqlite3.h>

namespace {

class CboFixture : public FieldFixture
{
protected:
    // colours: 1 Red, 2 Green, 3 (no name), 4 Blue.
    std::shared_ptr<ado::Recordset> openColours()
    {
        m_path = m_dir->filePath(QStringLiteral("colours.db"));
        exec("CREATE TABLE colours (id INTEGER PRIMARY KEY, name TEXT);"
             "INSERT INTO colours VALUES (1, 'Red'), (2, 'Green'), (3, NULL), (4, 'Blue');"
             "CREATE TABLE things (id INTEGER PRIMARY KEY, colour INTEGER);"
             "INSERT INTO things VALUES (1, 2);");
        m_connection = std::make_shared<ado::Connection>();
        m_connection->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(m_path));
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT id, name FROM colours ORDER BY id")), m_connection,
                 ado::adOpenKeyset, ado::adLockOptimistic);
        return rs;
    }
    void exec(const char *sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    cbo *addCbo(const QString &name, QObject *container = nullptr)
    {
        Extender *e = controls->Add(QStringLiteral("fernquillTb2.cbo"), name, container);
        e->Move(120, 120, 4000, 360);
        e->setVisible(true);
        auto *c = qobject_cast<cbo *>(e->object());
        c->setBoundColumn(QStringLiteral("id"));
        c->setListField(QStringLiteral("name"));
        return c;
    }
    static QStringList items(cbo *c)
    {
        QStringList texts;
        for (int i = 0; i < c->box()->count(); ++i)
            texts << c->box()->itemText(i);
        return texts;
    }

    QString m_path;
};

} // namespace

TEST_F(CboFixture, AnAssignedRecordsetBecomesTheListThroughAClone)
{
    auto rs = openColours();
    cbo *c = addCbo(QStringLiteral("cboColour"));
    c->setRecordset(rs);
    // A Null name keeps its row's place as an empty item.
    EXPECT_EQ(items(c), (QStringList{"Red", "Green", "", "Blue"}));
    EXPECT_NE(c->list(), rs);
    EXPECT_EQ(c->RecordSource(), QStringLiteral("SELECT id, name FROM colours ORDER BY id"));
    rs->MoveFirst();
    c->letValue(Variant(int32_t(4)));
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    // The list handed out is a clone too.
    EXPECT_NE(c->Recordset(), c->list());

    // The list itself again: rebuilt, not cloned, the value selected again.
    const auto own = c->list();
    c->setRecordset(own);
    EXPECT_EQ(c->list(), own);
    EXPECT_EQ(c->box()->currentIndex(), 3);

    // Nothing is refused with the wrapped error; the items stay.
    EXPECT_COM_ERROR(c->setRecordset(nullptr), vbErr::ObjectVariableNotSet);
    try {
        c->setRecordset(nullptr);
    } catch (const ComError &e) {
        EXPECT_EQ(e.source(), QStringLiteral("fernquillTb2.cbo.Recordset (Set)"));
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Error setting Recordset\r\n")));
    }
    EXPECT_EQ(c->list(), nullptr);
    EXPECT_EQ(c->box()->count(), 4);

    // A list field the list lacks fails the assignment the same way.
    cbo *bad = addCbo(QStringLiteral("cboBad"));
    bad->setListField(QStringLiteral("colour"));
    EXPECT_THROW(bad->setRecordset(rs), ComError);
}

TEST_F(CboFixture, ValueDisplayValueAndBoundTextSelectTheListRow)
{
    cbo *c = addCbo(QStringLiteral("cboColour"));
    c->setRecordset(openColours());
    const struct
    {
        const char *what;
        std::function<void()> set;
        int index;
        Variant display;
        QString boundText;
        QString text;
    } cases[] = {
        {"Value 2", [&] { c->letValue(Variant(int32_t(2))); }, 1, Variant("Green"), "2", "Green"},
        {"Value Empty", [&] { c->letValue(Variant()); }, -1, Variant(), "", ""},
        {"DisplayValue Blue", [&] { c->setDisplayValue(Variant("Blue")); }, 3, Variant("Blue"), "4", "Blue"},
        {"Value Null", [&] { c->letValue(Variant::null()); }, -1, Variant::null(), "", ""},
        {"BoundText 1", [&] { c->setBoundText(QStringLiteral("1")); }, 0, Variant("Red"), "1", "Red"},
        {"BoundText empty", [&] { c->setBoundText(QString()); }, -1, Variant::null(), "", ""},
        {"Value 3, no name", [&] { c->letValue(Variant(int32_t(3))); }, 2, Variant::null(), "3", ""},
    };
    for (const auto &k : cases) {
        k.set();
        EXPECT_EQ(c->box()->currentIndex(), k.index) << k.what;
        EXPECT_EQ(c->DisplayValue(), k.display) << k.what;
        EXPECT_EQ(c->BoundText(), k.boundText) << k.what;
        EXPECT_EQ(c->Text(), k.text) << k.what;
    }
    c->letValue(Variant(int32_t(2)));
    EXPECT_EQ(c->Value(), Variant(int32_t(2)));

    // A value the list lacks: the error, and the value and selection stay.
    try {
        c->letValue(Variant(int32_t(9)));
        ADD_FAILURE() << "no error";
    } catch (const ComError &e) {
        EXPECT_EQ(uint32_t(e.number()), 0x800403E8u);
        EXPECT_EQ(e.source(), QStringLiteral("cbo"));
        EXPECT_EQ(e.description(), QStringLiteral("Value 9(Long) could not be found in Recordset."));
    }
    EXPECT_EQ(c->Value(), Variant(int32_t(2)));
    EXPECT_EQ(c->box()->currentIndex(), 1);
    // The search left the list before its first row.
    EXPECT_TRUE(c->DisplayValue().isEmpty());
    c->letValue(Variant(int32_t(2)));
    try {
        c->setDisplayValue(Variant("Pink"));
        ADD_FAILURE() << "no error";
    } catch (const ComError &e) {
        EXPECT_EQ(e.description(),
                  QStringLiteral("DisplayValue Pink(String) could not be found in Recordset."));
    }
    EXPECT_EQ(c->DisplayValue(), Variant("Green"));
}

TEST_F(CboFixture, APickRaisesClickAndUserChangeButCodeTextDoesNot)
{
    cbo *c = addCbo(QStringLiteral("cboColour"));
    c->setRecordset(openColours());
    showForm();
    int clicks = 0, changes = 0;
    QObject::connect(c, &cbo::Click, [&](int16_t &area) {
        EXPECT_EQ(area, -1);
        ++clicks;
    });
    QObject::connect(c, &cbo::UserChange, [&] { ++changes; });
    c->box()->setCurrentIndex(2);
    EXPECT_EQ(c->Value(), Variant(int32_t(3)));
    EXPECT_EQ(c->list()->AbsolutePosition(), 3);
    EXPECT_GE(clicks, 1);
    const int changesAfterPick = changes;
    EXPECT_GE(changesAfterPick, 0);

    c->box()->setCurrentIndex(3);
    EXPECT_EQ(changes, changesAfterPick + 1);
    // Text the list lacks: no row, the list after its last row, the value Null.
    c->box()->lineEdit()->selectAll();
    QTest::keyClicks(c->box()->lineEdit(), QStringLiteral("Pink"));
    EXPECT_EQ(c->list()->AbsolutePosition(), ado::adPosEOF);
    EXPECT_TRUE(c->Value().isNull());
    EXPECT_GT(changes, changesAfterPick + 1);

    const int before = changes;
    c->setText(QStringLiteral("Mauve"));
    EXPECT_EQ(changes, before);
    EXPECT_EQ(c->Text(), QStringLiteral("Mauve"));
}

TEST_F(CboFixture, PushedValuesChangeNoColumnAndAPickDoes)
{
    auto rs = openColours();
    TestTable *table = addTable(QStringLiteral("tbv1"));
    auto things = std::make_shared<ado::Recordset>();
    things->Open(Variant(QStringLiteral("SELECT * FROM things")), m_connection, ado::adOpenKeyset,
                 ado::adLockOptimistic);
    TestColumn &column =
        table->addColumn(QStringLiteral("colour"), things->Fields().Item(QStringLiteral("colour")));
    column.toolTip = QStringLiteral("The thing's colour");
    cbo *c = addCbo(QStringLiteral("colour"), table);
    column.contained = c;
    int16_t index = -1;
    static_cast<_IFtbControl *>(c)->Register(table, index);
    ASSERT_TRUE(c->Joined());
    EXPECT_EQ(index, 0);
    EXPECT_EQ(c->box()->toolTip(), QStringLiteral("The thing's colour"));
    c->setRecordset(rs);
    showForm();
    EXPECT_EQ(column.dirtyCalls, 0);

    auto *control = static_cast<_IFtbControl *>(c);
    control->setValue(Variant(int32_t(2)));
    EXPECT_EQ(c->Text(), QStringLiteral("Green"));
    // A pushed value the list lacks shows no choice, not the record before's, and still raises.
    try {
        control->setValue(Variant(int32_t(17)));
        ADD_FAILURE() << "no error";
    } catch (const ComError &e) {
        EXPECT_EQ(uint32_t(e.number()), 0x800403E8u);
    }
    EXPECT_EQ(c->box()->currentIndex(), -1);
    EXPECT_EQ(c->Text(), QString());
    control->setValue(Variant::null());
    EXPECT_EQ(column.dirtyCalls, 0);

    // The user's pick reaches the column with its bound value.
    c->box()->setCurrentIndex(3);
    EXPECT_GE(column.dirtyCalls, 1);
    EXPECT_EQ(column.lastValue, Variant(int32_t(4)));

    // Locked: the pick stays in the control.
    const int calls = column.dirtyCalls;
    c->setLocked(true);
    c->box()->setCurrentIndex(0);
    EXPECT_EQ(column.dirtyCalls, calls);
}

TEST_F(CboFixture, DeleteF9AndCtrlF5)
{
    auto rs = openColours();
    TestTable *table = addTable(QStringLiteral("tbv1"));
    TestColumn &column =
        table->addColumn(QStringLiteral("colour"), rs->Fields().Item(QStringLiteral("name")));
    cbo *c = addCbo(QStringLiteral("colour"), table);
    column.contained = c;
    int16_t index = -1;
    static_cast<_IFtbControl *>(c)->Register(table, index);
    c->setRecordset(rs);
    showForm();
    c->letValue(Variant(int32_t(1)));
    int changes = 0;
    QObject::connect(c, &cbo::UserChange, [&] { ++changes; });
    QLineEdit *edit = c->box()->lineEdit();

    // Part of the text selected: Delete edits the text only.
    edit->setSelection(0, 1);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(c->Text(), QStringLiteral("ed"));
    c->letValue(Variant(int32_t(1)));
    // The whole text of a field that may be Null: the value becomes Null.
    edit->selectAll();
    changes = 0;
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_TRUE(c->Value().isNull());
    EXPECT_EQ(c->box()->currentIndex(), -1);
    EXPECT_GE(changes, 1);

    // F9 and Ctrl+F5 reload the list; a host that takes the key first suppresses it.
    const struct
    {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool suppressed;
        int count;
    } keys[] = {
        {"F9", Qt::Key_F9, Qt::NoModifier, false, 5},
        {"Ctrl+F5", Qt::Key_F5, Qt::ControlModifier, false, 6},
        {"F9 taken by the host", Qt::Key_F9, Qt::NoModifier, true, 6},
    };
    int added = 10;
    for (const auto &k : keys) {
        exec(QStringLiteral("INSERT INTO colours VALUES (%1, 'New')").arg(added++).toUtf8().constData());
        const auto connection = QObject::connect(c, &cbo::KeyDown, [&](int16_t &keyCode, int16_t &) {
            if (k.suppressed)
                keyCode = 0;
        });
        QTest::keyClick(edit, k.key, k.modifiers);
        QObject::disconnect(connection);
        EXPECT_EQ(c->box()->count(), k.count) << k.what;
    }

    // A list that cannot be reloaded beeps.
    cbo *empty = addCbo(QStringLiteral("cboEmpty"));
    showForm();
    const int beeps = BeepCount();
    QTest::keyClick(empty->box()->lineEdit(), Qt::Key_F9);
    EXPECT_EQ(BeepCount(), beeps + 1);
}

TEST_F(CboFixture, RefreshReopensOrNeedsAConnectionForANewSource)
{
    cbo *c = addCbo(QStringLiteral("cboColour"));
    EXPECT_THROW(c->Refresh(), ComError);
    c->setRecordSource(QStringLiteral("SELECT id, name FROM colours"));
    try {
        c->Refresh();
        ADD_FAILURE() << "no error";
    } catch (const ComError &e) {
        EXPECT_EQ(uint32_t(e.number()), 0x80040208u);
        EXPECT_EQ(e.description(), QStringLiteral("No ActiveConnection for cbo"));
    }
    c->setRecordset(openColours());
    c->setRecordSource(QStringLiteral("SELECT id, name FROM colours WHERE id > 2 ORDER BY id"));
    c->Refresh();
    EXPECT_EQ(items(c), (QStringList{"", "Blue"}));
}

TEST_F(CboFixture, ListFromADataEnvironmentOrATableControlOnTheForm)
{
    auto rs = openColours();
    auto environment = std::make_shared<DataEnvironment>();
    environment->addConnection(QStringLiteral("cnn"), m_connection);
    environment->addRecordset(QStringLiteral("Colours"), rs);
    cbo *c = addCbo(QStringLiteral("cboColour"));
    c->setListDataMember(QStringLiteral("Colours"));
    c->setListDataSource(environment.get());
    EXPECT_EQ(items(c), (QStringList{"Red", "Green", "", "Blue"}));
    EXPECT_EQ(c->ListDataSource(), environment.get());

    // A control outside any table control, with no ListDataMember, has no list after it paints.
    cbo *none = addCbo(QStringLiteral("cboNone"));
    showForm();
    none->repaint();
    EXPECT_EQ(none->list(), nullptr);
}

TEST_F(CboFixture, LayoutFollowsLabelAppearanceAndButton)
{
    cbo *c = addCbo(QStringLiteral("cboColour"));
    showForm();
    Extender *e = c->GetExtender();
    const double tpp = Screen::TwipsPerPixelY();
    c->setLabelAlign(ComboLayout::labelAbove);
    // Label above: label and box, whatever height it is given.
    e->setHeight(2000);
    EXPECT_NEAR(e->Height(), pixelsToTwipsY(c->label()->height()) + 315, tpp);
    // Back to the left, the label keeps the control's width until it is given one.
    c->setLabelAlign(ComboLayout::labelLeft);
    EXPECT_NEAR(e->Height(), 315, tpp);
    EXPECT_NEAR(c->LabelWidth(), 4000, tpp);
    c->setLabelWidth(1000);
    EXPECT_EQ(c->box()->x(), twipsToPixelsX(1050));
    EXPECT_COM_ERROR(c->setLabelAlign(2), vbErr::InvalidPropertyValue);

    // Without the button the box reaches the right edge; with it the box leaves the button's room.
    const int boxRight = c->box()->geometry().right();
    EXPECT_GE(boxRight, c->width() - 2);
    c->setForeignFormButton(true);
    EXPECT_FALSE(c->button()->isHidden());
    EXPECT_LT(c->box()->geometry().right(), boxRight - 5);
    EXPECT_EQ(c->button()->geometry().right(), c->width() - 1);

    // Flat: a border of one pixel, the box above and left of the client area.
    c->setAppearance(ComboLayout::appearanceFlat);
    EXPECT_LT(c->box()->y(), 1);
    c->setLabelWidth(0);
    EXPECT_TRUE(c->label()->isHidden());
    EXPECT_EQ(c->LabelWidth(), 0);
    EXPECT_LE(c->box()->x(), 1);
}

// The lookup button shows the "..." the table control's button beside a cell shows: three dark dots side
// by side on its face, in either look.
TEST_F(CboFixture, TheLookupButtonShowsItsThreeDots)
{
    cbo *c = addCbo(QStringLiteral("cboColour"));
    c->setForeignFormButton(true);
    showForm();
    for (const int32_t appearance : {ComboLayout::appearance3D, ComboLayout::appearanceFlat}) {
        SCOPED_TRACE(appearance);
        c->setAppearance(appearance);
        const QImage face = c->button()->grab().toImage();
        ASSERT_FALSE(face.isNull());
        // The columns holding a dark pixel, away from the button's frame, in runs: one run a dot.
        int runs = 0;
        bool inRun = false;
        for (int x = 3; x < face.width() - 3; ++x) {
            bool dark = false;
            for (int y = 3; y < face.height() - 2 && !dark; ++y)
                dark = qGray(face.pixel(x, y)) < 60;
            runs += dark && !inRun;
            inRun = dark;
        }
        EXPECT_EQ(runs, 3) << "the button is " << face.width() << " by " << face.height() << " pixels";
    }
}

TEST_F(CboFixture, PropertyBagKeepsItsKeysAndLosesTheDefaultText)
{
    const std::vector<std::pair<QString, Variant>> stored = {
        {"DataMember", QStringLiteral("tbvThings")},
        {"ListDataMember", QStringLiteral("frmColours.tbvColours")},
        {"ConnAppName", QStringLiteral("Shop")},
        {"RecordSource", QStringLiteral("SELECT * FROM colours")},
        {"DataField", QStringLiteral("colour")},
        {"BoundColumn", QStringLiteral("id")},
        {"ListField", QStringLiteral("name")},
        {"Text", QStringLiteral("Green")},
        {"Appearance", int16_t(0)},
        {"Caption", QStringLiteral("&Colour")},
        {"LabelWidth", int16_t(1500)},
        {"ForeignFormButton", true},
        {"VarType", int32_t(3)},
    };
    PropertyBag bag;
    for (const auto &[key, value] : stored)
        bag.WriteProperty(key, value);
    cbo *read = addCbo(QStringLiteral("cboRead"));
    read->ReadProperties(bag);
    PropertyBag written;
    read->WriteProperties(written);
    for (const auto &[key, value] : stored)
        EXPECT_EQ(written.ReadProperty(key), value) << key.toStdString();
    EXPECT_EQ(written.entries().size(), stored.size());
    EXPECT_EQ(read->DataField(), QStringLiteral("colour"));
    EXPECT_EQ(read->GetExtender()->DataField(), QStringLiteral("colour"));

    // "DBCombo1" is not written and reads back empty; an empty text is written.
    const struct
    {
        QString text;
        bool inBag;
        QString readBack;
    } texts[] = {{"DBCombo1", false, ""}, {"", true, ""}, {"Blue", true, "Blue"}};
    for (const auto &t : texts) {
        cbo *c = addCbo(QStringLiteral("cboText"));
        c->setText(t.text);
        PropertyBag b;
        c->WriteProperties(b);
        EXPECT_EQ(b.contains(QStringLiteral("Text")), t.inBag) << t.text.toStdString();
        cbo *back = addCbo(QStringLiteral("cboBack"));
        back->ReadProperties(b);
        EXPECT_EQ(back->Text(), t.readBack) << t.text.toStdString();
        controls->Remove(Variant(QStringLiteral("cboText")));
        controls->Remove(Variant(QStringLiteral("cboBack")));
    }
}
