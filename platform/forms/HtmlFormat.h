#pragma once
// The "HTML Format" clipboard document: a text header with the byte offsets of the HTML and of the
// fragment, then an HTML document in which comments mark the fragment. The document is UTF-8, as the
// format requires, and every offset counts bytes, so non-ASCII text keeps its place.
//
// Depends on QtCore only, so the fuzz target can build it on its own.

#include <QByteArray>
#include <QString>

namespace HtmlFormat {

// The fixed header length: "Version:1.0" and the four ten-digit offsets, each line ending in CR LF.
constexpr int headerLength = 105;

// Header, prefix, "<!--StartFragment -->", fragment, "<!--EndFragment -->", suffix, with the offsets
// filled in.
QByteArray BuildCfHtml(const QString &fragment, const QString &prefix, const QString &suffix);

// The fragment between the StartFragment and EndFragment offsets of a document, decoded as UTF-8;
// empty when either offset is missing or not above 0, or when they do not describe a range of the
// document (offsets past the end are cut back to it).
QString ExtractHtmlFragment(const QByteArray &document);

// A document around plain HTML as programs on this platform put it on the clipboard ("text/html"),
// so that it reads like one that came in the "HTML Format".
QByteArray WrapPlainHtml(const QByteArray &html);

} // namespace HtmlFormat
