#pragma once
// String-table resources: numbered texts per language, built into the library that owns them from
// text files "<module>.<language id>.txt" (CMake: sondrel_string_tables). Windows keeps these texts in
// blocks of sixteen ids (block b holds the ids 16 (b - 1) to 16 b - 1), and a language either has a
// block or not: a block exists when the language's table holds any id of it, and an id of an existing
// block that the table does not hold reads as an empty text.
//
// The text file: one text per line, its id, blanks and the text in double quotes, with \" \\ \n \r \t
// as escapes (a text may end in a blank, which the quotes keep); lines starting with '#' are comments.

#include "LocaleInfo.h"

#include <QList>
#include <QString>

#include <optional>

constexpr LANGID LANG_GERMAN = 1031;
constexpr LANGID LANG_ENGLISH_US = 1033;
constexpr LANGID LANG_FINNISH = 1035;
constexpr LANGID LANG_ITALIAN = 1040;
constexpr LANGID LANG_PORTUGUESE_BRAZIL = 1046;
constexpr LANGID LANG_SWEDISH = 1053;
constexpr LANGID LANG_PORTUGUESE_PORTUGAL = 2070;

// The block that holds an id: id \ 16 + 1.
inline int stringBlockOf(int id)
{
    return id / 16 + 1;
}

// True when the module's table of `language` has the block (FindResourceEx of a string block).
bool findStringBlock(const QString &module, int block, LANGID language);
// The text of `id` in `language` by the block rules: the entry's text, an empty text for an entry that
// the block lacks, nothing when the language has no such block.
std::optional<QString> loadStringLang(const QString &module, int id, LANGID language);
// The plain lookup of the run time: the first language holding the id's block among the user's
// language, its primary language with the default sublanguage, English (United States) and then any
// other, in order of language id. Raises error 326 when no language has a text for the id.
QString LoadResString(const QString &module, int id);
// The languages the module has tables in, in ascending order.
QList<LANGID> stringTableLanguages(const QString &module);

// Parses one table file's text; the ids with their texts. Lines that do not parse are skipped and
// counted in `badLines`.
QList<std::pair<int, QString>> parseStringTable(const QString &text, int *badLines = nullptr);
