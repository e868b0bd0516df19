// The SQL editor's parts that have no window: a design's text (variants, header words, the object's
// name), the script file (its name and code page), and the parameters a command asks for.

#include "DesignText.h"
#include "FileBytes.h"
#include "Parameter.h"
#include "ParameterPrompt.h"
#include "Parameters.h"
#include "ScriptFile.h"
#include "TestSupport.h"

#include <QDir>

namespace {

DesignText viewDesign(int variant, bool newObject)
{
    DesignText d;
    d.setHeaders(QStringLiteral("CREATE "), QStringLiteral("CREATE OR REPLACE "));
    d.setKeywords({QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("VIEW")});
    d.setVariant(variant);
    d.setNewObject(newObject);
    return d;
}

// What each variant sends and saves, and how the text's header words change with the variant (a
// comment among or before them stays); from "?" no change is possible.
TEST(DesignTextCase, VariantsPutTheirWordsInFrontAfterTheComments)
{
    const QString text = QStringLiteral("/* c */ VIEW v AS SELECT 1");
    struct Case
    {
        int variant;
        bool newObject;
        const char *execute, *file;
    } sends[] = {
        {DesignText::Auto, false, "/* c */ CREATE OR REPLACE VIEW v AS SELECT 1",
         "/* c */ CREATE VIEW v AS SELECT 1"},
        {DesignText::Auto, true, "/* c */ CREATE VIEW v AS SELECT 1", "/* c */ CREATE VIEW v AS SELECT 1"},
        {DesignText::Unknown, false, "/* c */ VIEW v AS SELECT 1", "/* c */ VIEW v AS SELECT 1"},
        {DesignText::Create, false, "/* c */ VIEW v AS SELECT 1", "/* c */ VIEW v AS SELECT 1"},
    };
    for (const Case &c : sends) {
        const DesignText d = viewDesign(c.variant, c.newObject);
        EXPECT_EQ(d.executeText(text), QString::fromUtf8(c.execute)) << c.variant << c.newObject;
        EXPECT_EQ(d.fileText(text), QString::fromUtf8(c.file)) << c.variant << c.newObject;
    }

    struct Step
    {
        int to;
        bool ok;
        int becomes;
        const char *text;
    } steps[] = {
        {DesignText::Alter, true, DesignText::Alter, "/* c */ CREATE OR REPLACE VIEW v AS SELECT 1"},
        {DesignText::Create, true, DesignText::Create, "/* c */ CREATE VIEW v AS SELECT 1"},
        {DesignText::Auto, true, DesignText::Auto, "/* c */ VIEW v AS SELECT 1"},
        {DesignText::Auto, true, DesignText::Auto, "/* c */ VIEW v AS SELECT 1"},
    };
    DesignText d = viewDesign(DesignText::Auto, false);
    QString t = text;
    for (const Step &s : steps) {
        EXPECT_EQ(d.changeVariant(t, s.to), s.ok) << s.text;
        EXPECT_EQ(d.variant(), s.becomes) << s.text;
        EXPECT_EQ(t, QString::fromUtf8(s.text));
    }
    // A text that lost its words, or a variant not known: the variant becomes "?", the text stays.
    d = viewDesign(DesignText::Create, false);
    t = QStringLiteral("SELECT 1");
    EXPECT_FALSE(d.changeVariant(t, DesignText::Alter));
    EXPECT_EQ(d.variant(), DesignText::Unknown);
    EXPECT_FALSE(d.changeVariant(t, DesignText::Auto));
    EXPECT_EQ(t, QStringLiteral("SELECT 1"));
    EXPECT_EQ(DesignText::variantName(d.variant()), QStringLiteral("?"));
}

TEST(DesignTextCase, AFetchedTextLosesTheLongerWordsFirst)
{
    struct Case
    {
        const char *fetched, *held;
        int variant;
    } cases[] = {
        {"CREATE OR REPLACE FUNCTION f() AS 1", "FUNCTION f() AS 1", DesignText::Auto},
        {"CREATE VIEW v AS SELECT 1", "VIEW v AS SELECT 1", DesignText::Auto},
        {"SYNONYM s FOR t", "SYNONYM s FOR t", DesignText::Unknown},
    };
    for (const Case &c : cases) {
        DesignText d = viewDesign(DesignText::Auto, false);
        QString t = QString::fromUtf8(c.fetched);
        d.takeOffFetchedHeader(t);
        EXPECT_EQ(t, QString::fromUtf8(c.held));
        EXPECT_EQ(d.variant(), c.variant) << c.fetched;
    }
}

// The object's name after its type word (not one in a comment): a schema given is kept unless it is the
// user's own, a name without one is completed with the node's schema in place of the blanks before it; a
// wizard placeholder ends the search.
TEST(DesignTextCase, TheNameAfterTheTypeWordIsReadAndCompleted)
{
    DesignText::NameRules rules;
    rules.undecorate = [](const QString &text) {
        const QString name = text.section(u' ', 0, 0);
        return name.contains(u'.')
                   ? std::array<QString, 3>{QString(), name.section(u'.', 0, 0), name.section(u'.', 1)}
                   : std::array<QString, 3>{QString(), QString(), name};
    };
    rules.defaultSchema = QStringLiteral("me");
    rules.schemaSqlName = QStringLiteral("\"S\"");
    rules.schemaCaption = QStringLiteral("S");
    struct Case
    {
        const char *text;
        bool complete, found;
        const char *after, *object, *schema;
    } cases[] = {
        {"VIEW   v AS SELECT 1", true, true, "VIEW \"S\".v AS SELECT 1", "v", "S"},
        {"VIEW v AS SELECT 1", false, true, "VIEW v AS SELECT 1", "v", ""},
        {"-- VIEW x\r\nVIEW o.v AS SELECT 1", true, true, "-- VIEW x\r\nVIEW o.v AS SELECT 1", "v", "o"},
        {"VIEW me.v AS SELECT 1", true, true, "VIEW me.v AS SELECT 1", "v", ""},
        {"SELECT \u00ABVIEW\u00BB v", true, false, "SELECT \u00ABVIEW\u00BB v", "", ""},
        {"VIEWS v", true, false, "VIEWS v", "", ""},
    };
    for (const Case &c : cases) {
        DesignText d = viewDesign(DesignText::Auto, false);
        QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(d.parseName(t, rules, c.complete), c.found) << c.text;
        EXPECT_EQ(t, QString::fromUtf8(c.after)) << c.text;
        EXPECT_EQ(d.objectName(), QString::fromUtf8(c.object)) << c.text;
        EXPECT_EQ(d.schemaName(), QString::fromUtf8(c.schema)) << c.text;
    }
}

// A file keeps the code page it was found in when it is written back; another file found in the ANSI code
// page keeps it too; a new one is UTF-8. Only an adopted save gives the text the file's name.
TEST(ScriptFileCase, AFileKeepsItsCodePageAndItsName)
{
    auto dir = makeTestFolder();
    const QString ansi = dir->filePath(QStringLiteral("a.sql"));
    writeBytes(ansi, QByteArray("-- caf\xe9\r\n"));
    ScriptFile f;
    f.setName(QStringLiteral("Command1"));
    QString text;
    QString error;
    ASSERT_TRUE(f.open(ansi, text, error)) << error.toStdString();
    EXPECT_EQ(text, QString::fromUtf8("-- café\r\n"));
    EXPECT_EQ(f.name(), ansi);
    ASSERT_TRUE(f.save(ansi, QString::fromUtf8("-- café 2"), false, error));
    EXPECT_EQ(fileBytes(ansi), QByteArray("-- caf\xe9 2\r\n"));

    const QString fresh = dir->filePath(QStringLiteral("new/b.sql"));
    ASSERT_TRUE(f.save(fresh, QString::fromUtf8("-- café"), false, error)) << error.toStdString();
    EXPECT_EQ(fileBytes(fresh), QByteArray("-- caf\xc3\xa9\r\n"));
    EXPECT_EQ(f.name(), ansi) << "a save that is not adopted leaves the name";
    ASSERT_TRUE(f.save(fresh, QStringLiteral("SELECT 1\r\n"), true, error));
    EXPECT_EQ(f.name(), fresh);

    // A file that is not text is refused and leaves the name as it was.
    const QString binary = dir->filePath(QStringLiteral("c.sql"));
    writeBytes(binary, QByteArray("a\0b", 3));
    EXPECT_FALSE(f.open(binary, text, error));
    EXPECT_EQ(f.name(), fresh);
    EXPECT_EQ(ScriptFile::saveAsName(dir->filePath(QStringLiteral("v")), QStringLiteral("vw.sql")),
              dir->filePath(QStringLiteral("v.vw.sql")));
}

// A row for each input parameter in the collection's order, a check row for a Boolean one; output and
// return values ask nothing. The answers go into the parameters; an undecided check row leaves its own.
TEST(ParameterPromptCase, InputParametersAskAndTheAnswersGoIntoThem)
{
    ado::Parameters prms;
    auto add = [&](const char *name, ado::DataTypeEnum type, int direction, Variant value) {
        auto p = std::make_shared<ado::Parameter>(QString::fromLatin1(name), type, direction, 0, value);
        prms.Append(p);
        return p;
    };
    auto n = add("n", ado::adInteger, ado::adParamInput, Variant::null());
    auto out = add("out", ado::adVarWChar, ado::adParamOutput, Variant(QStringLiteral("o")));
    auto flag = add("flag", ado::adBoolean, ado::adParamInput, Variant(true));
    auto kept = add("kept", ado::adBoolean, ado::adParamInputOutput, Variant(false));
    auto ret = add("ret", ado::adInteger, ado::adParamReturnValue, Variant(int32_t(9)));
    auto s = add("s", ado::adVarWChar, 0, Variant(QStringLiteral("old")));
    const ParameterPrompt prompt(prms);
    std::vector<std::pair<QString, bool>> rows;
    for (const ParameterPrompt::Row &r : prompt.rows())
        rows.emplace_back(r.name, r.check);
    EXPECT_EQ(rows, (std::vector<std::pair<QString, bool>>{{QStringLiteral("n"), false},
                                                           {QStringLiteral("flag"), true},
                                                           {QStringLiteral("kept"), true},
                                                           {QStringLiteral("s"), false}}));
    EXPECT_EQ(prompt.rows()[0].varType, int(vbLong));

    prompt.write({Variant(int32_t(5)), Variant(int32_t(0)), Variant(int32_t(2)), Variant::null()});
    EXPECT_EQ(n->Value.debugText(), Variant(int32_t(5)).debugText());
    EXPECT_EQ(flag->Value.debugText(), Variant(false).debugText());
    EXPECT_EQ(kept->Value.debugText(), Variant(false).debugText()) << "an undecided row leaves it";
    EXPECT_TRUE(s->Value.isNull());
    EXPECT_EQ(out->Value.debugText(), Variant(QStringLiteral("o")).debugText());
    EXPECT_EQ(ret->Value.debugText(), Variant(int32_t(9)).debugText());
    EXPECT_EQ(ParameterPrompt::result(0), 1);
    EXPECT_EQ(ParameterPrompt::result(1), 2);
    EXPECT_EQ(ParameterPrompt::result(2), 2);
}

} // namespace
