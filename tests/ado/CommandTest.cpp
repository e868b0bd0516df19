/*
 * Runs parameterised and typed commands against a fixture database and checks the rows, the counts
 * and the error codes that come back. Each command is given its connection and text first, then
 * parameters whose order matches the question marks, and is then run by Execute or handed to a
 * Recordset as its source. The tests reuse one command object through several steps, so a type,
 * text or parameter set early still holds later unless it is replaced.
 */
#include "AdoFixture.h"

#include "Command.h"
#include "Conversions.h"

using namespace ado;

TEST_F(AdoFixture, CommandParametersAreBound)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto cmd = std::make_shared<Command>();
    cmd->setActiveConnection(cnn);
    cmd->setCommandText(
        QStringLiteral("SELECT name FROM customers WHERE city = ? AND balance > ? ORDER BY id"));
    cmd->setCommandType(adCmdText);
    cmd->Parameters().Append(
        cmd->CreateParameter(QStringLiteral("city"), adVarWChar, adParamInput, 40, Variant("Oslo")));
    cmd->Parameters().Append(
        cmd->CreateParameter(QStringLiteral("min"), adDouble, adParamInput, 0, Variant(0.0)));
    EXPECT_EQ(cmd->Parameters().Count(), 2);
    // Parameter names are compared without regard to case, so "CITY" collides with "city". The
    // refused Append must leave two parameters, as the text has two markers to fill.
    EXPECT_COM_ERROR(cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("CITY"))),
                     err::ObjectInCollection);
    auto rs = cmd->Execute();
    EXPECT_EQ(CStr(rs->Fields().Item(0)->Value()), QStringLiteral("Anna"));
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    // A value that looks like SQL stays a value.
    cmd->Parameters().Item(QStringLiteral("city"))->Value = Variant("x' OR '1'='1");
    rs = cmd->Execute();
    EXPECT_TRUE(rs->EOF_());
    // Values given to Execute replace the parameters' values for that run.
    SafeArray args = SafeArray::fromList({Variant("Bergen"), Variant(-1.0)});
    // The array fills the markers by position: "Bergen" for the city and -1.0 for the balance
    // limit, in place of the stored injection text and 0.0.
    rs = cmd->Execute(nullptr, Variant(args));
    EXPECT_EQ(CStr(rs->Fields().Item(0)->Value()), QStringLiteral("Bert"));
    EXPECT_COM_ERROR(cmd->Parameters().Item(5), err::ItemNotFound);

    // A parameter in the select list keeps the rows from being read again by key alone.
    auto listed = std::make_shared<Command>();
    listed->setActiveConnection(cnn);
    listed->setCommandText(QStringLiteral("SELECT ? AS tag, name FROM customers WHERE id > ? ORDER BY id"));
    listed->Parameters().Append(listed->CreateParameter({}, adVarWChar, adParamInput, 10, Variant("t")));
    listed->Parameters().Append(listed->CreateParameter({}, adInteger, adParamInput, 4, Variant(int32_t(3))));
    auto keyed = std::make_shared<Recordset>();
    keyed->Open(Variant::fromObject(listed), nullptr, adOpenKeyset, adLockOptimistic);
    EXPECT_EQ(keyed->RecordCount(), 2);
    EXPECT_EQ(CStr(keyed->Fields().Item(QStringLiteral("tag"))->Value()), QStringLiteral("t"));
    EXPECT_EQ(CStr(keyed->Fields().Item(QStringLiteral("name"))->Value()), QStringLiteral("Dora"));

    auto update = std::make_shared<Command>();
    update->setActiveConnection(cnn);
    update->setCommandText(QStringLiteral("UPDATE customers SET city = ? WHERE id = ?"));
    // Refresh builds the collection from the command itself, one parameter for each of the two
    // markers, so values can be set by index with no Append.
    update->Parameters().Refresh();
    EXPECT_EQ(update->Parameters().Count(), 2);
    update->Parameters().Item(0)->Value = Variant("Rome");
    update->Parameters().Item(1)->Value = Variant(int32_t(2));
    Variant affected;
    update->Execute(&affected);
    EXPECT_EQ(CLng(affected), 1);
    EXPECT_EQ(CStr(scalar(path, QStringLiteral("SELECT city FROM customers WHERE id = 2"))),
              QStringLiteral("Rome"));
}

TEST_F(AdoFixture, CommandTypesAndErrors)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto cmd = std::make_shared<Command>();
    // With neither connection nor text set, the missing connection is what gets reported.
    EXPECT_COM_ERROR(cmd->Execute(), err::InvalidConnection);
    cmd->setActiveConnection(cnn);
    cmd->setCommandText(QStringLiteral("tags"));
    cmd->setCommandType(adCmdTable);
    auto rs = std::make_shared<Recordset>();
    rs->Open(Variant::fromObject(cmd), nullptr, adOpenKeyset, adLockOptimistic);
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->ActiveCommand(), cmd);
    EXPECT_EQ(rs->ActiveConnection(), cnn);
    // The setter accepts this type and the refusal comes only from Execute, whereas 3, which is
    // adCmdText (1) and adCmdTable (2) together and no single type, is refused by the setter
    // itself.
    cmd->setCommandType(adCmdStoredProc);
    EXPECT_COM_ERROR(cmd->Execute(), err::FeatureNotAvailable);
    EXPECT_COM_ERROR(cmd->setCommandType(3), err::InvalidArgument);
    cmd->setCommandType(adCmdText);
    cmd->setCommandText(QStringLiteral("SELECT ?"));
    cmd->Parameters().Append(cmd->CreateParameter({}, adInteger, adParamInput, 4, Variant(int32_t(1))));
    cmd->Parameters().Append(cmd->CreateParameter({}, adInteger, adParamInput, 4, Variant(int32_t(2))));
    EXPECT_THROW(cmd->Execute(), ComError); // more values than markers
    // Only the failed run counts here: the refusals before it leave no entry of their own in the
    // connection's collection.
    EXPECT_EQ(cnn->Errors().Count(), 1);
}
