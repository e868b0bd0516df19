// Opening the table control's lookup list over lists of 1,000 and 1 million records with the value on
// the list's first screen: the list reads the rows it shows, so both should take about the same time.
// The list recordset is fetched before the timing starts, as the foreign table control holds it.

#include "BenchCommon.h"
#include "ComServer.h"
#include "Connection.h"
#include "Controls.h"
#include "Extender.h"
#include "Form.h"
#include "Recordset.h"
#include "frmLstPopup.h"
#include "tbv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString listDatabase()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lists.db"));
    if (!QFile::exists(path)) {
        QFile(path).open(QIODevice::WriteOnly);
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(path));
        for (const int n : {1000, 1000000})
            cnn->Execute(QStringLiteral("CREATE TABLE list%1 AS WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL "
                                        "SELECT i + 1 FROM k WHERE i < %1) SELECT i AS id, 'entry ' || i AS "
                                        "label FROM k")
                             .arg(n));
        cnn->Close();
    }
    return QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(path);
}

void BM_LookupListOpen(benchmark::State &state)
{
    const int rows = int(state.range(0));
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(listDatabase());
    auto list = std::make_shared<ado::Recordset>();
    list->Open(Variant(QStringLiteral("SELECT id, label FROM list%1 ORDER BY id").arg(rows)), cnn,
               ado::adOpenKeyset, ado::adLockReadOnly, ado::adAsyncFetch);
    while (list->State() & ado::adStateFetching)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    Form host;
    Extender *e = Controls::of(&host).Add(com::makeWidgetObject<tbv>(), QStringLiteral("tbv1"));
    e->Move(0, 0, 9000, 5400);
    e->setVisible(true);
    host.show();
    QCoreApplication::processEvents();
    auto *table = qobject_cast<tbv *>(e->object());
    frmLstPopup popup;
    for (auto _ : state) {
        popup.Init(table, list, Variant(int32_t(3)), QStringLiteral("label"), QStringLiteral("id"));
        popup.Done();
    }
    state.counters["rows"] = popup.lst1->count();
    cnn->Close();
}
BENCHMARK(BM_LookupListOpen)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
