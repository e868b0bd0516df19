#pragma once
// Pieces the server and file providers share: reading SQL text for placeholders and statement ends,
// turning engine text into values and back.

#include "AdoEnums.h"
#include "SqlLexis.h"
#include "Variant.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ado {

struct ColumnInfo;

namespace provider {

// How MySQL and MariaDB write SQL, bodies included.
SqlLexis mysqlLexis();

// Replaces each ? placeholder outside literals, names and comments by what `mark(n)` gives for the
// n-th one (1-based); the count is returned through `count`.
QString rewritePlaceholders(const QString &sql, const SqlLexis &lexis,
                            const std::function<QString(int)> &mark, int *count = nullptr);
int countPlaceholders(const QString &sql, const SqlLexis &lexis);
// The statements of a script, split at ";" outside literals, comments and (with `compoundBodies`)
// bodies, blank ones left out. Every piece of the program that splits a script for a server engine
// comes here, so that the editor and the data layer cut a text at the same places.
QStringList splitStatements(const QString &sql, const SqlLexis &lexis);
// Where a literal, quoted name or block comment opens that is never closed, so that it runs to the end
// of the text; -1 when there is none.
int unclosedAt(const QString &sql, const SqlLexis &lexis);
// Refuses a text whose literal, quoted name or block comment is never closed, with a syntax error that
// says what opens where, as the server would. A server refuses such a text anyway, but only after it has
// read the whole of it and sent it back quoted in its message: for a long text that took a minute on a
// busy machine.
void refuseUnclosed(const QString &sql, const SqlLexis &lexis, const QString &source, const QString &state);
// The text of a schema rowset's i-th restriction; "" when it is missing or not a text.
QString restrictionOf(const std::vector<Variant> &restrictions, size_t i);
// The first keyword of a statement, upper-cased, after comments and opening parentheses.
QString leadingKeyword(const QString &sql, const SqlLexis &lexis = {});
// True for a procedure call, "CALL ..." or the ODBC escape "{call ...}". Some engines tell a call's
// columns only once it has run (a MariaDB procedure ending in a SELECT).
bool isProcedureCall(const QString &sql);
// True when a word appears outside literals and comments (case-insensitive).
bool containsWord(const QString &sql, const SqlLexis &lexis, const QStringList &words);

// The instant every engine's ISO text stands for, in microseconds since 1899-12-30 (see Instant.h):
// "yyyy-mm-dd", "hh:mm[:ss[.ffffff]]" or both, after a blank or "T", with a time zone read into `offset`
// (seconds east of UTC) where one is asked for and given, the local time kept as written; a year of four to
// six digits, counted before year 1 by a leading "-" (astronomical) or a closing "BC" (PostgreSQL's form);
// digits of a fraction past the microsecond are dropped. nullopt for any other text, which stays text.
std::optional<int64_t> parseIsoMicros(const QString &text, std::optional<int32_t> *offset = nullptr);
// The same from ASCII or UTF-8 text as engines send it, without a QString.
std::optional<int64_t> parseIsoMicros(const char *text, size_t size,
                                      std::optional<int32_t> *offset = nullptr);
// "yyyy-MM-dd HH:mm:ss[.ffffff]", "yyyy-MM-dd" or "HH:mm:ss[.ffffff]" as the ADO type asks, the fraction
// only as long as it needs to be; a year before 1 written as its number BC ("0044-03-15 BC").
QString isoDateText(int64_t micros, DataTypeEnum type);
// The same of a Date, to its exact instant when it holds one; raises 6 for a Double that is no date.
QString isoDateText(const Variant &date, DataTypeEnum type);
// An OLE date alone would pass for microseconds: a caller gives the Date.
QString isoDateText(double, DataTypeEnum) = delete;
// isoDateText's "yyyy-MM-dd HH:mm:ss[.ffffff][ BC]" of a Date appended to UTF-8, without a text object
// between: a million rows would spend much of their time making and dropping them. Raises as isoDateText.
void appendIsoTimestamp(QByteArray &out, const Variant &date);
// A time of day (a Date on 1899-12-30) as "HH:mm:ss[.ffffff]", with the zone offset it was read with
// ("+05:30"), as every engine reads a time; empty for a Date of another day or a value that is no Date.
QString timeOfDayText(const Variant &date);
// A number's text in one form ("-012.50" is "-12.5"), to tell whether two texts are the same number;
// a text that is no plain number comes back unchanged.
QString plainNumberText(const QString &text);
// Engine text of a value as the ADO type asks; text that does not read as that type stays text.
Variant valueFromText(const QString &text, DataTypeEnum type);
// The same from the engine's UTF-8, read straight for dates, numbers and texts.
Variant valueFromUtf8(const char *text, size_t size, DataTypeEnum type);
// A value as the text an engine reads back to the same value (numbers invariant, dates ISO).
QString textOfValue(const Variant &v);
// A text's bytes as an engine handed them over, valid UTF-8 or not (SQLite keeps any bytes in a text):
// a byte that starts no valid sequence is read as the lone surrogate U+DC00 + byte, and written back as
// that byte, so that the value goes back to the engine as the very bytes it held.
QString textOfBytes(const char *data, size_t size);
QByteArray bytesOfText(const QString &text);
// True when a text holds such a byte: it has no UTF-8 form of its own, and an engine that keeps only
// UTF-8 can take it as bytes, or not at all (never with "?" in its place).
bool holdsRawBytes(const QString &text);
// "{XXXXXXXX-...}" as ADO shows a GUID.
QString guidText(const QString &engineText);

[[noreturn]] void raiseSchemaNotSupported(SchemaEnum schema, const QString &source);
[[noreturn]] void raiseReadOnly(const QString &what, const QString &source);

} // namespace provider
} // namespace ado
