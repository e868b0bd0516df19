#pragma once
// The table control's record source as text: composing a SELECT statement from its parts and splitting
// a statement back into them (the names a host marked get their quotes through NameMarkers.h). Pure
// text work, shared by the control and its fuzz target.

#include <QString>

namespace RecordSource {

// The four parts a statement is split into and composed from.
struct Parts
{
    QString select;
    QString from;
    QString where;
    QString orderBy;
};

// The WHERE part: the where text and the filter each in parentheses when both are set, the one that
// is set alone otherwise, nothing when neither; it ends with CR LF.
QString ComposeWhereClause(const QString &where, const QString &filter);
// "SELECT " select CR LF "FROM " from CR LF, the WHERE part, and "ORDER BY " with `orderBy` when it is
// set, else with `sqlOrderBy` when that is set (no line break after it).
QString Compose(const Parts &parts, const QString &filter, const QString &orderBy);

// A filter's LIKE patterns with the wildcards the find dialog takes: "*" (as "%") any run of characters,
// "[*]" the star itself. Only the quoted text right after a LIKE changes; names, other literals and
// comments stay as written.
QString LikeWildcards(const QString &filter);

// The text up to its first ";", each run of characters with codes 0 to 32 as one space, leading ones
// dropped.
QString Normalise(const QString &text);
// The parts of a statement (its normalised text, keywords found without regard to case, the first of
// each winning). An empty text gives empty parts; a text that does not begin with "SELECT " or has no
// " FROM " after it raises error 5.
Parts Split(const QString &recordSource);

} // namespace RecordSource
