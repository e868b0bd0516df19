// A text field whose data format lists the cities, joined to a real table control over a SQLite file:
// every record's city is shown as its choice without changing the record, and a user's choice reaches
// the file.
#include "Column.h"
#include "Columns.h"
#include "Controls.h"
#include "Extender.h"
#include "StdDataFormat.h"
#include "TableHarness.h"
#include "opt.h"
#include "txt.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>

namespace {

class TxtOptionsTableTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        setUpFileTable();
    }

    // A text field 80 pixels high on the host form, naming the table control by its DataMember.
    txt *addCityField()
    {
        Extender *e = Controls::of(m_form).Add(QStringLiteral("fernquillTb2.txt"), QStringLiteral("txtCity"));
        auto format = std::make_shared<StdDataFormat>();
        format->setType(StdDataFormat::fmtCustom);
        format->setFormat(QStringLiteral(
            "Options(\"Oslo\",\"Oslo\",\"Bergen\",\"Bergen\",\"Troms\u00f8\",\"Troms\u00f8\")"));
        e->setDataFormat(format);
        e->setDataField(QStringLiteral("city"));
        e->setDataMember(QStringLiteral("tbv1"));
        e->Move(120, 6000, 3000, 80 * 15);
        e->setVisible(true);
        return qobject_cast<txt *>(e->object());
    }

    QStringList citiesInFile()
    {
        return fileColumn("SELECT coalesce(city, 'NULL') FROM customers ORDER BY id");
    }

    static int checkedButton(opt *group)
    {
        for (int i = 0; i < group->loadedButtons(); ++i)
            if (group->button(i)->isVisible() && group->button(i)->isChecked())
                return i;
        return -1;
    }
};

} // namespace

TEST_F(TxtOptionsTableTest, RecordMovesChangeNothingAndAChoiceReachesTheFile)
{
    txt *city = addCityField();
    ASSERT_NE(city, nullptr);
    m_tbv->setDisplayAll(true);
    openTable(m_tbv, QStringLiteral("customers"));
    waitForFetch(m_tbv);
    EXPECT_TRUE(city->Joined());
    const QStringList before = citiesInFile();
    opt *group = city->optionGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Mode(), 1);

    // Each record's city as its button; Cleo's Null turns none on.
    const struct
    {
        int row;
        int button;
    } rows[] = {{1, 0}, {2, 1}, {3, -1}, {4, 0}, {5, 2}, {1, 0}};
    for (const auto &r : rows) {
        m_tbv->MoveToGridRow(r.row);
        EXPECT_EQ(checkedButton(group), r.button) << r.row;
        EXPECT_FALSE(m_tbv->Dirty()) << r.row;
    }
    EXPECT_EQ(citiesInFile(), before);

    // The user picks Bergen for Anna.
    m_form->show();
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
    // On its circle: a radio button takes clicks on its circle and its text only.
    QTest::mouseClick(group->button(1), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(m_tbv->Dirty());
    EXPECT_EQ(current(m_tbv, QStringLiteral("city")), Variant(QStringLiteral("Bergen")));
    bool ok = false;
    m_tbv->SaveRecord(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(citiesInFile(),
              (QStringList{QStringLiteral("Bergen"), QStringLiteral("Bergen"), QStringLiteral("NULL"),
                           QStringLiteral("Oslo"), QStringLiteral("Troms\u00f8")}));
}
