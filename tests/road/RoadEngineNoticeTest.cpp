// A statement PostgreSQL runs other than it reads: a table's name longer than the 63 bytes the server keeps,
// typed into the SQL editor (Open Command/SQL). The box that says the command ran says too, in the
// server's words, that the name was cut and to what; the table is there under the name the server made.

#include "RoadHarness.h"

#include "TestEngines.h"

namespace {

class RoadEngineNoticeTest : public RoadTest
{
};

TEST_F(RoadEngineNoticeTest, ANameThePostgreSqlServerCutsIsToldInTheCommandsBox)
{
    const QString name = QStringLiteral("road_") + QString(70, u'n');
    const QString made = name.left(63);
    const QString pg = postgresConnectionString();
    runStatements(pg, {QStringLiteral("DROP TABLE IF EXISTS %1").arg(made)});
    start();
    ASSERT_TRUE(connectTo(RoadServer::PostgreSQL));
    handleDialog(QStringLiteral("Command"), [&name](QWidget *editor) {
        retype(editor, QStringLiteral("CREATE TABLE %1 (id integer)").arg(name));
        clickButton(editor, QStringLiteral("OK"));
    });
    answer(QStringLiteral("OK"), QStringLiteral("Command executed"));
    menu(QStringLiteral("Table > Open Command/SQL..."));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Command executed")) == 1; }));
    const auto box = std::find_if(boxes().seen().begin(), boxes().seen().end(), [](const SeenBox &b) {
        return b.text.contains(QLatin1String("Command executed"));
    });
    ASSERT_NE(box, boxes().seen().end());
    EXPECT_TRUE(box->text.contains(
        QStringLiteral("NOTICE: identifier \"%1\" will be truncated to \"%2\"").arg(name, made)))
        << box->text.toStdString();
    EXPECT_EQ(rowsOn(pg, QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = '%1'").arg(made)),
              QStringList{QStringLiteral("1")});
    runStatements(pg, {QStringLiteral("DROP TABLE IF EXISTS %1").arg(made)});
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
