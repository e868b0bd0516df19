#pragma once
// What the SQL editor does to texts without a window: line breaks, script files on disk, the header words
// of a design ("CREATE ", "ALTER "...) taken off and put back, and the name of the object a design
// creates. Kept apart from the window so each rule is tested on its own.

#include <QString>
#include <QStringList>

namespace SqlScript {

// Every line break as CR LF: CR LF and lone LF become CR LF, a lone CR stays as it is.
QString normalizeLineBreaks(const QString &text);
// The text as the editor's widget holds it (LF between lines) and back (CR LF).
QString toWidgetText(const QString &text);
QString fromWidgetText(const QString &text);

// How a script file's bytes were read, so they are written back the same way.
enum class Encoding { Utf8, Ansi };

struct FileText
{
    QString text;
    Encoding encoding = Encoding::Utf8;
};

// Reads a whole script file: UTF-8 when its bytes are valid UTF-8 (a byte-order mark is dropped), else
// Windows-1252. False, with the reason in `error`, for a file that cannot be read or is not text.
bool readFile(const QString &path, FileText &out, QString &error);
// Writes a script file whole or not at all (the old file stays when writing fails). Text that the ANSI
// code page cannot hold is written as UTF-8 rather than lose characters.
bool writeFile(const QString &path, const QString &text, Encoding encoding, QString &error);

// The comments (and the white space around them) at the very start of a text; empty when it does not
// start with a comment. A block comment ends only at "*/".
QString leadingCommentBlock(const QString &text);
// Where header words stand at the start of a text, comments and white space before them skipped, runs of
// white space counting as one blank, letters without case: `start` of the first word and `end` past the
// white space after the last. False when the text does not begin with them.
bool findHeader(const QString &text, const QString &words, int &start, int &end);
// The text without the header words, each with the white space right after it; comments among or after
// them stay. Unchanged (false) when the text does not begin with them.
bool takeOffHeader(QString &text, const QString &words);
// The text with header words put back after its leading comment block.
QString putBackHeader(const QString &text, const QString &words);

// The Save-as name: a name without any "." gets "." and the extension, when there is one.
QString withExtension(const QString &path, const QString &extension);

// The text a script file gets: the editor's text ending with a line break (CR LF added when it has none).
QString fileContent(const QString &text);

} // namespace SqlScript
