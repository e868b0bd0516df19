/*
 * Takes the header words off a design's text, puts them back and reads the object's name, leaving
 * the search for the words to SqlScript. The variant tells whether the words stand in the text or
 * are held apart in m_header. Headers are set before a fetched text loses its own, and keywords
 * before parseName, which fails without them.
 */
#include "DesignText.h"

#include "ComError.h"
#include "Global.h"
#include "SqlScript.h"

QString DesignText::variantName(int variant)
{
    // In the order of the Variant enum, whose values index this array and m_header alike.
    static const char *const names[] = {"?", "Auto", "Alter", "Create"};
    return variant >= 0 && variant < 4 ? QString::fromLatin1(names[variant]) : QString();
}

QString DesignText::header(int variant) const
{
    return variant >= 0 && variant < 4 ? m_header[size_t(variant)] : QString();
}

void DesignText::setHeaders(const QString &createHeader, const QString &alterHeader)
{
    m_header[Create] = createHeader;
    m_header[Alter] = alterHeader;
}

QString DesignText::executeText(const QString &text) const
{
    if (m_variant != Auto)
        return text;
    return SqlScript::putBackHeader(text, m_newObject ? m_header[Create] : m_header[Alter]);
}

QString DesignText::fileText(const QString &text) const
{
    // The words go where execution puts them, after the leading comments, so the file opens again as
    // the same text.
    return m_variant == Auto ? SqlScript::putBackHeader(text, m_header[Create]) : text;
}

void DesignText::takeOffFetchedHeader(QString &text)
{
    // With CREATE and CREATE OR REPLACE, trying the shorter words first would leave OR REPLACE in
    // the text.
    const bool alterFirst = m_header[Alter].size() > m_header[Create].size();
    const QString &first = alterFirst ? m_header[Alter] : m_header[Create];
    const QString &second = alterFirst ? m_header[Create] : m_header[Alter];
    m_variant =
        SqlScript::takeOffHeader(text, first) || SqlScript::takeOffHeader(text, second) ? Auto : Unknown;
}

bool DesignText::changeVariant(QString &text, int variant)
{
    const int from = m_variant;
    if (variant == from)
        return true;
    // An Auto text carries no header words, so there is nothing to take off first.
    if (from == Auto) {
        text = SqlScript::putBackHeader(text, header(variant));
        m_variant = variant;
        return true;
    }
    int start = 0;
    int end = 0;
    // Tried on a copy, so a failure leaves the caller's text whole.
    QString without = text;
    if (from == Unknown || !SqlScript::findHeader(text, m_header[size_t(from)], start, end) ||
        !SqlScript::takeOffHeader(without, m_header[size_t(from)])) {
        m_variant = Unknown;
        return false;
    }
    // A comment among the old words stays, after the new ones.
    text = without.left(start) + header(variant) + without.mid(start);
    m_variant = variant;
    return true;
}

bool DesignText::parseName(QString &text, const NameRules &rules, bool complete)
{
    const QString &t = text;
    // Positions found in this text index the original below, so normalizing must keep each
    // character in its place.
    const QString n = Global::NormalizeSql(t);
    const QString head = n.left(500);
    const int guillemet = int(head.indexOf(QChar(0xAB)));
    const int limit = guillemet >= 0 ? guillemet + 1 : int(head.size()) + 1;
    // Positions here count from 1: in CREATE TABLE foo the keyword TABLE gives q = 8 and i = 14,
    // where foo starts.
    int i = limit;
    for (const QString &k : std::as_const(m_keywords)) {
        const int q = k.isEmpty() ? 1 : int(n.indexOf(k, 0, Qt::CaseInsensitive)) + 1;
        const int after = q - 1 + int(k.size());
        if (q > 0 && q < i && (after >= t.size() || t.at(after).unicode() <= ' '))
            i = q + int(k.size()) + 1;
    }
    if (i == limit)
        return false;
    // Kept so that completion writes the schema right after the keyword's first blank, dropping
    // further blanks before the name.
    const int s = i;
    while (i < t.size() && t.at(i - 1).unicode() <= ' ')
        ++i;
    std::array<QString, 3> parts;
    if (!goPast("a name that does not read leaves the names as they were",
                [&] { parts = rules.undecorate(t.mid(i - 1)); }))
        return false;
    m_objectName = parts[2];
    m_schemaName.clear();
    if (!parts[1].isEmpty()) {
        if (parts[1] != rules.defaultSchema)
            m_schemaName = parts[1];
    } else if (complete && !rules.schemaSqlName.isEmpty()) {
        m_schemaName = rules.schemaCaption;
        text = t.left(s - 1) + rules.schemaSqlName + QLatin1Char('.') + t.mid(i - 1);
    }
    return true;
}

QString DesignText::displayName() const
{
    return m_schemaName.isEmpty() ? m_objectName : m_schemaName + QLatin1Char('.') + m_objectName;
}
