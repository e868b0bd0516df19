// A form asked for by name through a connection is that connection's table window, whichever connection
// the connections tree has selected.

#include "Field.h"
#include "FormLocator.h"
#include "MainWindowFixture.h"
#include "Recordset.h"
#include "tbv.h"

using namespace Global;

namespace {

using FormLookup = MainWindowFixture;

TEST_F(FormLookup, AFormIsFoundBelowItsOwnConnectionNotTheSelectedOne)
{
    const QString a =
        database(QStringLiteral("a.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER, in_a TEXT)")});
    const QString b =
        database(QStringLiteral("b.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER, in_b TEXT)")});
    start(QString());
    m_main->OpenJet(a, 0, false);
    m_main->OpenJet(b, 0, false);
    ASSERT_EQ(Connections().ubound(), 2);
    // Both catalogs loaded; the second connection's table selected.
    ASSERT_NE(findObject(tv(), QStringLiteral("t"), ConnectionNode(1)), nullptr);
    TreeNode *inB = findObject(tv(), QStringLiteral("t"), ConnectionNode(2));
    ASSERT_NE(inB, nullptr);
    tv()->setSelectedItem(inB);
    m_main->treeForm()->tv1_NodeClick(inB);

    struct Case
    {
        int connection;
        const char *field;
    } cases[] = {{1, "in_a"}, {2, "in_b"}};
    for (const Case &c : cases) {
        QObject *form =
            FormLocator::instance().FormByName(Connections().at(c.connection).get(), QStringLiteral("t"));
        auto *window = qobject_cast<frmTab *>(form);
        ASSERT_NE(window, nullptr) << c.field;
        EXPECT_EQ(window->tbv1()->Recordset()->Fields().Item(1)->Name(), QString::fromUtf8(c.field));
    }
}

} // namespace
