// The engines the program writes statements for without a driver of its own here: their profiles, which a
// driver registered for their provider names (a stand-in in the tests) answers with.

#include "Providers.h"

#include "EngineProfile.h"

namespace ado {

// Builds the profiles of engines that have no driver here. A function starts from a default
// EngineProfile, overwrites some of its dialect facts, adds the engine's name and the provider
// names that claim it, and returns the result by value. engineProfiles() in Providers.cpp calls
// them once and keeps the results in a fixed order, in which the first profile to claim a name
// answers. A fact not set here keeps its default, so a changed default in EngineProfile or
// DialectFacts reaches these engines too.
EngineProfile sqlServerProfile()
{
    EngineProfile p;
    DialectFacts &f = p.facts;
    f.engine = DialectFacts::Engine::SqlServer;
    f.quotePrefix = QStringLiteral("[");
    f.quoteSuffix = QStringLiteral("]");
    f.typeNames = {{QStringLiteral("Text"), QStringLiteral("nvarchar")}};
    f.catalogQuotedNamesRetry = true;
    // This goes with renameProcedure below: the renaming is done by that procedure, so the two
    // have to be changed together.
    f.columnRename = DialectFacts::Rename::StoredProcedure;
    f.renameProcedure = QStringLiteral("sp_rename");
    f.numbersProcedureNames = true;
    p.name = QStringLiteral("SQL Server");
    p.driverNames = {QStringLiteral("SQLOLEDB.1")};
    return p;
}

// Oracle through its own provider.
EngineProfile oracleProfile()
{
    EngineProfile p;
    DialectFacts &f = p.facts;
    f.engine = DialectFacts::Engine::Oracle;
    f.designsInBlock = true;
    f.quotePrefix = QStringLiteral("\"");
    f.quoteSuffix = QStringLiteral("\"");
    f.textType = 200;
    // The sizes follow the range of the type replaced: a Byte goes up to 255, three digits; a
    // Currency has fifteen digits before the point and four after it, nineteen in all; a 32-bit
    // counter goes up to 2147483647, ten digits.
    f.typeNames = {{QStringLiteral("Memo"), QStringLiteral("LONG")},
                   {QStringLiteral("Boolean"), QStringLiteral("CHAR(1)")},
                   {QStringLiteral("Byte"), QStringLiteral("NUMBER(3)")},
                   {QStringLiteral("Currency"), QStringLiteral("NUMBER(19,4)")},
                   {QStringLiteral("AutoNumber"), QStringLiteral("NUMBER(10)")}};
    f.catalogMakesTables = false;
    f.columnRename = DialectFacts::Rename::None;
    f.columnChange = DialectFacts::ColumnChange::ModifyList;
    f.objectsInDictionary = true;
    p.name = QStringLiteral("Oracle");
    p.driverNames = {QStringLiteral("OraOLEDB.Oracle.1")};
    p.sqlSection = QStringLiteral("Oracle");
    return p;
}

// Oracle through Microsoft's provider.
EngineProfile microsoftOracleProfile()
{
    EngineProfile p;
    DialectFacts &f = p.facts;
    f.engine = DialectFacts::Engine::Oracle;
    f.quotePrefix = QStringLiteral("\"");
    f.quoteSuffix = QStringLiteral("\"");
    // With table design switched off, the hint below is the text that names the way out, the
    // provider of oracleProfile().
    f.designsTables = false;
    f.createRefusalHint = QStringLiteral(
        "You are using Microsoft's Oracle provider. Try to use Oracle's Oracle provider to do this task.");
    f.objectsInDictionary = true;
    // The name and the SQL section are those of oracleProfile(); the provider name tells the two
    // profiles apart.
    p.name = QStringLiteral("Oracle");
    p.driverNames = {QStringLiteral("MSDAORA.1")};
    p.sqlSection = QStringLiteral("Oracle");
    return p;
}

EngineProfile advantageProfile()
{
    EngineProfile p;
    DialectFacts &f = p.facts;
    f.engine = DialectFacts::Engine::Advantage;
    f.textType = 200;
    f.memoType = 201;
    // Several types share one engine type: Byte and Integer both become Short, so the engine's
    // type name alone does not tell afterwards which of them was asked for.
    f.typeNames = {{QStringLiteral("Text"), QStringLiteral("CHAR")},
                   {QStringLiteral("Byte"), QStringLiteral("Short")},
                   {QStringLiteral("Integer"), QStringLiteral("Short")},
                   {QStringLiteral("Single"), QStringLiteral("Double")},
                   {QStringLiteral("Currency"), QStringLiteral("CurDouble")},
                   {QStringLiteral("AutoNumber"), QStringLiteral("AUTOINC")}};
    f.typeSpellings = {{QStringLiteral("ShortInteger"), QStringLiteral("Short")}};
    // The blank in front belongs to the fragment and keeps it apart from the text before it.
    f.notNull = QStringLiteral(" CONSTRAINT NOT NULL");
    f.uniqueInCreate = false;
    f.columnRename = DialectFacts::Rename::InChange;
    f.columnChange = DialectFacts::ColumnChange::AlterRenaming;
    f.addColumnRetry = QStringLiteral("ADD COLUMN ");
    f.keyIndex = DialectFacts::KeyIndex::CreateUniqueIndex;
    f.indexDrop = DialectFacts::IndexDrop::TableDotIndex;
    f.catalogsNameItsDictionary = true;
    p.name = QStringLiteral("Advantage");
    p.driverNames = {QStringLiteral("Advantage.OLEDB.1")};
    return p;
}

EngineProfile anywhereProfile()
{
    EngineProfile p;
    DialectFacts &f = p.facts;
    f.engine = DialectFacts::Engine::AdaptiveServerAnywhere;
    f.textType = 129;
    f.dateType = 133;
    f.catalogMakesTables = false;
    f.catalogMakesIndexes = false;
    f.columnChange = DialectFacts::ColumnChange::ModifyEach;
    f.keyIndex = DialectFacts::KeyIndex::PrimaryByAlter;
    f.indexDrop = DialectFacts::IndexDrop::PrimaryKeyOnly;
    p.name = QStringLiteral("Adaptive Server Anywhere");
    // Two names claim this engine, a provider name and a DLL name.
    p.driverNames = {QStringLiteral("ASAProv.80"), QStringLiteral("~DBODBC8.DLL")};
    // Both spellings of the password keyword count for this engine.
    p.passwordKeywords = {QStringLiteral("PWD"), QStringLiteral("PASSWORD")};
    return p;
}

EngineProfile enterpriseProfile()
{
    EngineProfile p;
    DialectFacts &f = p.facts;
    f.engine = DialectFacts::Engine::AdaptiveServerEnterprise;
    f.columnRename = DialectFacts::Rename::StoredProcedure;
    // Unlike SQL Server's bare "sp_rename", the value already carries the "exec" word.
    f.renameProcedure = QStringLiteral("exec sp_rename");
    f.renameResetsDatabase = true;
    f.columnChange = DialectFacts::ColumnChange::ModifyEach;
    // The engine drops a column with DROP and the column's name, without the word COLUMN; the
    // blank at the end separates the two.
    f.dropColumn = QStringLiteral("DROP ");
    p.name = QStringLiteral("Adaptive Server Enterprise");
    p.driverNames = {QStringLiteral("Sybase.ASEOLEDBProvider.2")};
    return p;
}

} // namespace ado
