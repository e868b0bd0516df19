// A script to run comes from the user or a file: any text. Every engine's splitter must cut it without
// crashing, into statements made of its own text; SQLite's must cut exactly where the engine's own test for
// a complete statement says a statement ends; what it says is never closed must open where it says.
#include "ProviderSupport.h"
#include "SqliteDriver.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace ado;

namespace {

// The engine asked at every ";" of the text since the last end: slow, but the rule itself.
QStringList byTheEngine(SqliteDriver &driver, const QString &sql)
{
    auto blank = [&](const QString &piece) { return driver.splitStatements(piece).isEmpty(); };
    QStringList out;
    QByteArray current;
    for (const char c : sql.toUtf8()) {
        current += c;
        if (c == ';' && sqlite3_complete(current.constData())) {
            const QString s = QString::fromUtf8(current);
            if (!blank(s))
                out << s;
            current.clear();
        }
    }
    if (!blank(QString::fromUtf8(current)))
        out << QString::fromUtf8(current);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const provider::SqlLexis lexes[] = {
        provider::mysqlLexis(), {.dollarQuotes = true, .compoundBodies = true}, {.compoundBodies = true}, {}};
    for (const provider::SqlLexis &lexis : lexes) {
        qsizetype total = 0;
        for (const QString &statement : provider::splitStatements(text, lexis)) {
            if (statement.isEmpty() || statement != statement.trimmed() || !text.contains(statement))
                std::abort();
            total += statement.size();
        }
        if (total > text.size())
            std::abort();
        const int at = provider::unclosedAt(text, lexis);
        if (at < -1 || at >= text.size())
            std::abort();
        if (at >= 0 && text.at(at) != u'\'' && text.at(at) != u'"' && text.at(at) != u'`' &&
            text.at(at) != u'[' && text.at(at) != u'/' && text.at(at) != u'$')
            std::abort();
    }

    SqliteDriver sqlite;
    const QStringList pieces = sqlite.splitStatements(text);
    if (pieces.join(QString()).size() > text.size())
        std::abort();
    // The engine's test reads a NUL as the end of the text.
    if (!text.contains(QChar(0)) && pieces != byTheEngine(sqlite, text))
        std::abort();
    return 0;
}
