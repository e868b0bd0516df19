#pragma once
// The text of an object's design as the SQL editor holds it, apart from any window: its script variant
// (which header words the text leaves out, and which ones execution and a saved file put back), whether
// the object is new, and the object the text names.
//
// Variants: 0 "?" (the header words of the text are unknown), 1 "Auto" (the text is held without them:
// execution puts the create words in front of a new object and the alter words in front of an existing
// one), 2 "Alter" and 3 "Create" (the text begins with those words). Header words go after the text's
// leading comments.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class DesignText
{
public:
    enum Variant { Unknown = 0, Auto = 1, Alter = 2, Create = 3 };
    // "?", "Auto", "Alter", "Create".
    static QString variantName(int variant);

    int variant() const { return m_variant; }
    // Sets the variant without touching any text (the indicator of a text fetched or opened).
    void setVariant(int variant) { m_variant = variant; }
    bool isNewObject() const { return m_newObject; }
    void setNewObject(bool isNew) { m_newObject = isNew; }
    // The words of a variant: empty for "?" and Auto.
    QString header(int variant) const;
    void setHeaders(const QString &createHeader, const QString &alterHeader);
    // The words that stand in front of the object's name.
    const QStringList &keywords() const { return m_keywords; }
    void setKeywords(const QStringList &keywords) { m_keywords = keywords; }

    // What execution sends: in Auto the create words (a new object) or the alter words in front.
    QString executeText(const QString &text) const;
    // What a script file holds: in Auto the create words in front.
    QString fileText(const QString &text) const;
    // A text fetched from the database loses whichever header words it begins with (the longer words
    // first: PostgreSQL gives a function as CREATE OR REPLACE ...); Auto when it did, else "?".
    void takeOffFetchedHeader(QString &text);
    // Changes the variant and the text's header words with it. False when the text's words are not
    // known (from "?", or a text that no longer begins with them): the variant becomes "?" and the text
    // stays.
    bool changeVariant(QString &text, int variant);

    // How names are read for the design's object: the connection's parser of a dotted, quoted name
    // (catalog, schema, name), the user's default schema, and the schema the object's node lies in (its
    // SQL name and caption; empty when completion does not apply).
    struct NameRules
    {
        std::function<std::array<QString, 3>(const QString &)> undecorate;
        QString defaultSchema;
        QString schemaSqlName;
        QString schemaCaption;
    };
    // Reads the object's name after the first type keyword among the first 500 characters (before a
    // wizard placeholder). With `complete`, a name without a schema gets the node's schema in the text.
    // False when no keyword was found or the name does not read (the names stay as they were).
    bool parseName(QString &text, const NameRules &rules, bool complete);
    QString objectName() const { return m_objectName; }
    void setObjectName(const QString &name) { m_objectName = name; }
    // Empty when the text names no schema or the user's default one.
    QString schemaName() const { return m_schemaName; }
    // The schema and the name, as a caption shows them.
    QString displayName() const;

private:
    int m_variant = Auto;
    bool m_newObject = false;
    std::array<QString, 4> m_header{QString(), QString(), QStringLiteral("ALTER "),
                                    QStringLiteral("CREATE ")};
    QStringList m_keywords;
    QString m_objectName;
    QString m_schemaName;
};
