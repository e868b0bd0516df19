#pragma once
// Names in the record-source parts of a table control (SqlFrom, SqlSelect, Filter...): a host writes
// each name between the characters with codes 1 and 2, and the table control puts the provider's
// identifier quotes in their place. Hosts mark names with `mark` and the table control resolves them
// with `resolve`, so a name's text can never end its quoting, whatever characters it holds: inside a
// marked name the character with code 1 takes the character after it as it is (so a name may hold
// both marker characters), and the closing quote is doubled where the name holds it.

#include <QString>

namespace NameMarkers {

constexpr QChar Open(1);
constexpr QChar Close(2);

// `name` as one marked name part. A name without marker characters is Open, the name, Close.
QString mark(const QString &name);

// `text` with every marked name quoted by `prefix` and `suffix`, closing quotes inside it doubled; an
// empty suffix closes with the prefix. Without quotes (a provider that gives none) the name stands as it
// is. A marked name that is never closed runs to the end of the text; a closing marker outside a name
// is replaced by the suffix.
QString resolve(const QString &text, const QString &prefix, const QString &suffix);

} // namespace NameMarkers
