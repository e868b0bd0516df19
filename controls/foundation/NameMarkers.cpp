/*
 * Wraps names in marker characters and later, in one pass over the text, swaps the markers for
 * quotes; both functions must agree on the escaping.
 */
#include "NameMarkers.h"

namespace NameMarkers {

QString mark(const QString &name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += Open;
    for (QChar c : name) {
        if (c == Open || c == Close)
            out += Open;
        out += c;
    }
    out += Close;
    return out;
}

QString resolve(const QString &text, const QString &prefix, const QString &suffix)
{
    const QString closing = suffix.isEmpty() ? prefix : suffix;
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == Close) {
            out += closing;
            continue;
        }
        if (c != Open) {
            out += c;
            continue;
        }
        QString name;
        for (++i; i < n && text.at(i) != Close; ++i) {
            // An Open inside the name is skipped and its successor taken literally, so an escaped
            // Close does not end the name; an Open ending the text is dropped.
            if (text.at(i) == Open && ++i == n)
                break;
            name += text.at(i);
        }
        if (prefix.isEmpty()) {
            out += name;
            continue;
        }
        out += prefix;
        // With ] as the closing quote, a]b becomes a]]b.
        out += QString(name).replace(closing, closing + closing);
        out += closing;
    }
    return out;
}

} // namespace NameMarkers
