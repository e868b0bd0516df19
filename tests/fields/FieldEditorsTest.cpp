// The check box, the lookup combo and the option group seen only as FieldEditor, as the table control
// sees whichever editor shows a value: the value given in the editor's type, a Null refused while nulls
// are not allowed, what counts as the user's change, and handing that change on.
#include "FieldTestSupport.h"

#include "Conversions.h"
#include "FieldEditor.h"
#include "cbo.h"
#include "chk.h"
#include "opt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

class FieldEditors : public FieldFixture
{
protected:
    // sizes: 1 S, 2 M, 3 L; a name is required.
    std::shared_ptr<ado::Recordset> openSizes()
    {
        return openSqliteRecords(
            QStringLiteral("sizes.db"),
            {QStringLiteral("CREATE TABLE sizes (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
             QStringLiteral("INSERT INTO sizes VALUES (1, 'S'), (2, 'M'), (3, 'L')")},
            QStringLiteral("SELECT id, name FROM sizes ORDER BY id"));
    }
    QObject *add(const char *progId, const char *name)
    {
        Extender *e = controls->Add(QString::fromLatin1(progId), QString::fromLatin1(name));
        e->Move(120, 120 + 600 * double(controls->Count()), 4000, 1200);
        e->setVisible(true);
        return e->object();
    }
};

} // namespace

TEST_F(FieldEditors, EveryFieldControlTakesAndHandsOnValuesAsAFieldEditor)
{
    const std::shared_ptr<ado::Recordset> sizes = openSizes();
    // Each control offers the values 1, 2 and 3 (as Long), holds 2 to begin with, and has a way for the
    // user to change it to another of them.
    struct Case
    {
        const char *name;
        QObject *control;
        std::function<Variant()> value;
        std::function<void()> userChange;
    };
    auto *box = qobject_cast<chk *>(add("fernquillTb2.chk", "chk1"));
    box->setFalseValue(Variant(int32_t(1)));
    box->setTrueValue(Variant(int32_t(2)));
    auto *combo = qobject_cast<cbo *>(add("fernquillTb2.cbo", "cbo1"));
    combo->setBoundColumn(QStringLiteral("id"));
    combo->setListField(QStringLiteral("name"));
    combo->setRecordset(sizes);
    auto *group = qobject_cast<opt *>(add("fernquillTb2.opt", "opt1"));
    group->setListCount(3);
    for (int32_t i = 0; i < 3; ++i) {
        group->letList(i, Variant(QStringLiteral("Size %1").arg(i + 1)));
        group->letItemData(i, Variant(i + 1));
    }
    showForm();
    const Case cases[] = {
        {"chk", box, [box] { return box->Value(); },
         [box] { QTest::mouseClick(box->box(), Qt::LeftButton); }},
        {"cbo", combo, [combo] { return combo->Value(); },
         [combo] {
             combo->box()->setFocus();
             QTest::keyClick(combo->box(), Qt::Key_Down);
         }},
        {"opt", group, [group] { return group->Value(); },
         [group] { QTest::mouseClick(group->button(2), Qt::LeftButton, {}, QPoint(6, 8)); }},
    };
    const Variant two(int32_t(2));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *editor = qobject_cast<FieldEditor *>(c.control);
        ASSERT_NE(editor, nullptr) << "listed in Q_INTERFACES";

        editor->setVarType(vbLong);
        EXPECT_EQ(editor->VarType(), int32_t(vbLong));
        editor->setNullAllowed(false);
        editor->SetOriginalValue(two);
        // A text of a number is given as the number.
        editor->SetValue(Variant("2"));
        EXPECT_EQ(CLng(c.value()), 2);
        EXPECT_FALSE(editor->ValueChanged()) << "a value given is no change of the user's";

        // Null is refused while nulls are not allowed, and the value stays.
        EXPECT_EQ(errorOf([&] { editor->SetValue(Variant::null()); }), vbErr::TypeMismatch);
        EXPECT_EQ(CLng(c.value()), 2);
        editor->setNullAllowed(true);
        EXPECT_TRUE(editor->NullAllowed());
        editor->SetValue(Variant::null());
        EXPECT_TRUE(c.value().isNull());
        editor->SetValue(two);

        // The user's change is one, until it is handed on.
        c.userChange();
        EXPECT_TRUE(editor->ValueChanged());
        EXPECT_TRUE(c.value().isNull() || CLng(c.value()) != 2);
        editor->CommitValue();
        EXPECT_FALSE(editor->ValueChanged());

        editor->setLocked(true);
        EXPECT_TRUE(editor->Locked());
        editor->setLocked(false);
        EXPECT_FALSE(editor->Locked());
    }
}

TEST_F(FieldEditors, ACommitReachesTheJoinedColumnAndARefusalKeepsItPending)
{
    const std::shared_ptr<ado::Recordset> sizes = openSizes();
    TestTable *table = addTable(QStringLiteral("tbl1"));
    TestColumn &column =
        table->addColumn(QStringLiteral("chk1"), sizes->Fields().Item(QStringLiteral("name")));
    Extender *e = controls->Add(QStringLiteral("fernquillTb2.chk"), QStringLiteral("chk1"), table);
    e->Move(120, 120, 3000, 360);
    e->setVisible(true);
    auto *box = qobject_cast<chk *>(e->object());
    showForm();
    int16_t index = -1;
    static_cast<_IFtbControl *>(box)->Register(table, index);
    ASSERT_EQ(index, 0);
    auto *editor = qobject_cast<FieldEditor *>(box);
    EXPECT_EQ(editor->VarType(), column.VarType()) << "the column's type";
    EXPECT_FALSE(editor->NullAllowed()) << "the column's field is NOT NULL";
    column.contained = box;

    // A click the column refuses stays a change to hand on; the next commit hands it.
    column.refuse = true;
    QTest::mouseClick(box->box(), Qt::LeftButton);
    EXPECT_TRUE(editor->ValueChanged());
    column.refuse = false;
    const int calls = column.dirtyCalls;
    editor->CommitValue();
    EXPECT_EQ(column.dirtyCalls, calls + 1);
    EXPECT_FALSE(editor->ValueChanged());
    column.refuse = true;
    QTest::mouseClick(box->box(), Qt::LeftButton);
    EXPECT_NE(errorOf([&] { editor->CommitValue(); }), 0);
    EXPECT_TRUE(editor->ValueChanged()) << "kept for the next commit";
}
