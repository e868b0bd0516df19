#pragma once
// The named character references of HTML, all of them, as a browser reads them in text: "&auml;" is
// "ä", and the legacy names that may stand without their ";" ("&copy", "&amp") are read so as well.
//
// Depends on QtCore only, so that the clipboard table's fuzz target can build it.

#include <QStringView>

namespace HtmlEntities {

struct Match
{
    qsizetype length = 0; // the characters of the name taken, its ";" included; 0 when none matched
    char32_t first = 0;
    char32_t second = 0; // 0 for the names that stand for one character
};

// The longest name at the start of `text` (the text right after an "&").
Match longestName(QStringView text);

} // namespace HtmlEntities
