// The create-field operation: the dialog's answers become a column of the table selected in the
// connections window, on each engine; a refusal is shown and leaves the table as it was.

#include "CTable.h"
#include "DataBases.h"
#include "EditorDbFixture.h"
#include "FileBytes.h"
#include "TableWindows.h"
#include "frmField.h"
#include "tbv.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

class CreateFieldTest : public EditorDb
{
protected:
    // The dialog's answers: a name (empty: Cancel), a type by its caption, a size, the two flags.
    struct Answer
    {
        const char *name;
        const char *type;
        const char *size;
        bool nullable;
        bool unique;
    };

    // Runs the create-field operation once, the dialog answered as `a` says.
    void createField(const Answer &a)
    {
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            for (Form *form : Forms())
                if (auto *d = qobject_cast<frmCreateField *>(form); d && d->Visible()) {
                    d->txtName()->setText(QString::fromLatin1(a.name));
                    d->cboType()->setCurrentIndex(d->cboType()->findText(QString::fromLatin1(a.type)));
                    d->txtSize()->setText(QString::fromLatin1(a.size));
                    d->chkNullable()->setChecked(a.nullable);
                    d->chkUnique()->setChecked(a.unique);
                    if (*a.name)
                        d->cmdOK()->click();
                    else
                        d->cmdCancel()->click();
                }
        });
        driver.start(5);
        DataBases::CreateField();
        driver.stop();
    }

    void cases(const QString &connectionString)
    {
        TreeNode *c = openConnection(connectionString);
        m_cnn->run(QStringLiteral("DROP TABLE IF EXISTS ed_f"), {});
        m_cnn->run(QStringLiteral("CREATE TABLE ed_f (id INTEGER PRIMARY KEY, name VARCHAR(20))"), {});
        m_cnn->run(QStringLiteral("INSERT INTO ed_f VALUES (1, 'a'), (2, 'b')"), {});
        DataBases::ExpandNode(nullptr);
        TreeNode *table = objectNode(c, QStringLiteral("ed_f"));
        ASSERT_NE(table, nullptr);
        m_tree->SelectNode(table);
        // The table's window is open: it lets go of the table meanwhile and shows the new column after.
        CTable(table).OpenNode();
        ASSERT_NE(FindTableForm(table), nullptr);

        ScopedScriptedPresenter script;
        createField({"qty", "Long", "", true, true});
        createField({"code", "Text", "8", true, false});
        createField({"", "Double", "", true, false}); // cancelled
        EXPECT_TRUE(script->asked().empty()) << script->asked().front().prompt.toStdString();
        auto rs = m_cnn->Execute(QStringLiteral("SELECT * FROM ed_f"));
        ASSERT_EQ(rs->Fields().Count(), 4);
        EXPECT_EQ(rs->Fields().Item(2)->Name(), QStringLiteral("qty"));
        EXPECT_EQ(rs->Fields().Item(3)->Name(), QStringLiteral("code"));
        // The unique column takes each number once; a text longer than its size is refused, or cut.
        m_cnn->run(QStringLiteral("UPDATE ed_f SET qty = 7 WHERE id = 1"), {});
        EXPECT_NE(errorOf([&] { m_cnn->run(QStringLiteral("UPDATE ed_f SET qty = 7 WHERE id = 2"), {}); }),
                  0);
        ASSERT_NE(FindTableForm(table), nullptr) << "the window opened again";
        EXPECT_EQ(FindTableForm(table)->tbv1()->Recordset()->Fields().Count(), 4);

        // A name the table has already is refused, shown under the operation's title; nothing changes.
        script->answer(vbOK);
        createField({"name", "Long", "", true, false});
        ASSERT_EQ(script->asked().size(), 1u);
        EXPECT_EQ(script->asked()[0].title, QStringLiteral("Creating field"));
        rs = m_cnn->Execute(QStringLiteral("SELECT * FROM ed_f"));
        EXPECT_EQ(rs->Fields().Count(), 4);
    }
};

TEST_F(CreateFieldTest, Sqlite)
{
    writeBytes(m_dir->filePath(QStringLiteral("f.db")), QByteArray());
    cases(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(m_dir->filePath(QStringLiteral("f.db"))));
}

TEST_F(CreateFieldTest, PostgreSql)
{
    cases(postgresConnectionString());
}

TEST_F(CreateFieldTest, MariaDbThroughOdbc)
{
    cases(mariadbConnectionString());
}

} // namespace
