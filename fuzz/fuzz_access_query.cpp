// A saved query's definition comes from an Access file: any text. Read as Access SQL it either gives a
// statement, which the query engine runs or refuses with a ComError, or is refused with a ComError; the
// same for definition rows ("attribute<TAB>flag<TAB>name1<TAB>name2<TAB>expression" a line).
#include "AccessQueries.h"
#include "ComError.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

// Builds the engine's whole world from three callbacks: table t with columns a and b, one row
// ("x", 1), and no saved queries. Both runs below call it afresh, so neither engine reuses the
// other's callbacks.
ado::access::FileObjects oneTable()
{
    ado::access::FileObjects objects;
    objects.table =
        [](const QString &name) -> std::optional<std::pair<QString, std::vector<ado::ColumnInfo>>> {
        if (name.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        ado::ColumnInfo a, b;
        a.name = QStringLiteral("a");
        b.name = QStringLiteral("b");
        b.type = ado::adInteger;
        return std::make_pair(QStringLiteral("t"), std::vector<ado::ColumnInfo>{a, b});
    };
    // The name is ignored because the table callback knows only t. Values stand in the order of
    // its columns: "x" for a, 1 for b.
    objects.rows = [](const QString &) {
        return std::vector<std::vector<Variant>>{{Variant(QStringLiteral("x")), Variant(int32_t(1))}};
    };
    objects.query =
        [](const QString &) -> std::optional<std::pair<QString, std::vector<ado::access::DefinitionRow>>> {
        return std::nullopt;
    };
    return objects;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        // The converted text lands behind WHERE, so it is run as a condition. A ComError from
        // conversion skips the engine, yet the definition rows below are still tried; any other
        // exception escapes.
        const QString sql = ado::access::sqliteOfAccess(text);
        ado::access::QueryEngine engine(oneTable());
        engine.run(QStringLiteral("SELECT * FROM t WHERE ") + sql, {});
    } catch (const ComError &) {
    }
    std::vector<ado::access::DefinitionRow> rows;
    // Empty input still splits into one empty line, so at least one row is passed on.
    for (const QString &line : text.split(u'\n')) {
        const QStringList f = line.split(u'\t');
        ado::access::DefinitionRow r;
        // Missing fields read as empty and a non-number as 0: "5<TAB><TAB>t" gives attribute 5,
        // name1 "t", and empty name2 and expression. Fields past the fifth are dropped.
        r.attribute = f.value(0).toInt();
        // An empty flag keeps the row's default instead of becoming a Variant of empty text.
        if (!f.value(1).isEmpty())
            r.flag = Variant(f.value(1));
        r.name1 = f.value(2);
        r.name2 = f.value(3);
        r.expression = f.value(4);
        rows.push_back(r);
    }
    try {
        // This lookup must name the same table and columns as oneTable(), since the resulting
        // SELECT runs against it.
        const QString sql =
            ado::access::sqliteSelectOf(rows, [](const QString &name) -> std::optional<QStringList> {
                if (name.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
                    return std::nullopt;
                return QStringList{QStringLiteral("a"), QStringLiteral("b")};
            });
        ado::access::QueryEngine engine(oneTable());
        engine.run(sql, {});
    } catch (const ComError &) {
    }
    return 0;
}
