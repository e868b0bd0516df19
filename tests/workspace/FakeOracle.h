#pragma once
// A connection that only says it is Oracle's. There is no Oracle server on this machine, so the
// provider name "OraOLEDB.Oracle.1" is registered for the time of a test with a driver that runs every
// statement on an SQLite file whose tables ALL_VIEWS, ALL_SOURCE, ALL_TRIGGERS, ALL_SEQUENCES,
// ALL_SYNONYMS, ALL_OBJECTS and ALL_ERRORS hold fixed dictionary rows, and keeps every statement it was
// sent. Further owners are attached databases of the file's folder, named after them, where the test
// puts the objects a query of the dictionary's text must find.

#include "COConnection.h"
#include "Connection.h"
#include "Driver.h"
#include "Global.h"
#include "Providers.h"
#include "SqliteDriver.h"
#include "SqliteFiles.h"
#include "TestSupport.h"
#include "TreeView.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>

namespace fakeoracle {

inline const QString kProvider = QStringLiteral("OraOLEDB.Oracle.1");

class Driver : public ado::DriverWrapper
{
public:
    Driver(std::shared_ptr<QStringList> sent, QStringList owners)
        : DriverWrapper(std::make_unique<ado::SqliteDriver>())
        , m_sent(std::move(sent))
        , m_owners(std::move(owners))
    {
    }
    QString providerName() const override { return kProvider; }
    // Everything runs on this one connection: a second one would be the embedded engine's.
    unsigned features() const override
    {
        return DriverWrapper::features() & ~unsigned(ado::FeatureAnotherConnection);
    }
    std::unique_ptr<ado::Driver> openAnother() const override { return nullptr; }
    void open(const ado::OpenArguments &args) override
    {
        DriverWrapper::open(args);
        const QString folder = QFileInfo(args.dataSource).absolutePath();
        for (const QString &owner : m_owners) {
            QString file =
                folder + QLatin1Char('/') + QString(owner).replace(QLatin1Char('\''), QLatin1Char('_'));
            QString alias = owner;
            DriverWrapper::prepare(QStringLiteral("ATTACH DATABASE '%1.db' AS \"%2\"")
                                       .arg(file.replace(QLatin1Char('\''), QStringLiteral("''")),
                                            alias.replace(QLatin1Char('"'), QStringLiteral("\"\""))),
                                   {})
                ->next();
        }
    }
    std::unique_ptr<ado::DriverResult> prepare(const QString &sql,
                                               const std::vector<Variant> &params) override
    {
        m_sent->append(sql);
        return DriverWrapper::prepare(sql, params);
    }
    std::unique_ptr<ado::DriverResult> prepareReusable(const QString &sql,
                                                       const std::vector<Variant> &params) override
    {
        m_sent->append(sql);
        return DriverWrapper::prepareReusable(sql, params);
    }
    int64_t runStatement(const QString &sql, const std::vector<Variant> &params) override
    {
        m_sent->append(sql);
        return DriverWrapper::runStatement(sql, params);
    }

private:
    std::shared_ptr<QStringList> m_sent;
    QStringList m_owners;
};

// The dictionary's tables, their columns named as Oracle names them. Numbers that exceed 64 bits (a
// sequence's default maximum) are kept as the digits Oracle's NUMBER shows.
inline QStringList dictionaryTables()
{
    return {
        QStringLiteral("CREATE TABLE ALL_VIEWS (OWNER TEXT, VIEW_NAME TEXT, TEXT TEXT)"),
        QStringLiteral("CREATE TABLE ALL_SOURCE (OWNER TEXT, NAME TEXT, TYPE TEXT, LINE INTEGER, TEXT TEXT)"),
        QStringLiteral("CREATE TABLE ALL_TRIGGERS (OWNER TEXT, TRIGGER_NAME TEXT, DESCRIPTION TEXT, "
                       "WHEN_CLAUSE TEXT, TRIGGER_BODY TEXT)"),
        QStringLiteral("CREATE TABLE ALL_SEQUENCES (SEQUENCE_OWNER TEXT, SEQUENCE_NAME TEXT, MIN_VALUE, "
                       "MAX_VALUE, INCREMENT_BY, CYCLE_FLAG TEXT, ORDER_FLAG TEXT, CACHE_SIZE, LAST_NUMBER)"),
        QStringLiteral("CREATE TABLE ALL_SYNONYMS (OWNER TEXT, SYNONYM_NAME TEXT, TABLE_OWNER TEXT, "
                       "TABLE_NAME TEXT, DB_LINK TEXT)"),
        QStringLiteral("CREATE TABLE ALL_OBJECTS (OWNER TEXT, OBJECT_NAME TEXT, OBJECT_TYPE TEXT, "
                       "LAST_DDL_TIME TEXT, STATUS TEXT)"),
        QStringLiteral("CREATE TABLE ALL_ERRORS (OWNER TEXT, NAME TEXT, TYPE TEXT, SEQUENCE INTEGER, "
                       "LINE INTEGER, POSITION INTEGER, TEXT TEXT)"),
    };
}

// Registers the fake under the Oracle provider's name while it lives, and makes its files in `folder`:
// the dictionary (with `rows` inserted) and a database per owner in `owners` (with `ownerObjects`, each
// statement run on the owner's database as "main").
class Server
{
public:
    Server(const QString &folder, const QStringList &rows, const QStringList &owners = {},
           const std::vector<std::pair<QString, QStringList>> &ownerObjects = {})
        : m_sent(std::make_shared<QStringList>())
        , m_file(QDir(folder).filePath(QStringLiteral("dictionary.db")))
    {
        runOnSqliteFile(m_file, dictionaryTables() + rows);
        for (const auto &[owner, statements] : ownerObjects)
            runOnSqliteFile(
                QDir(folder).filePath(QString(owner).replace(QLatin1Char('\''), QLatin1Char('_')) +
                                      QStringLiteral(".db")),
                statements);
        m_registration = ado::registerProviderDriver(
            kProvider, [sent = m_sent, owners] { return std::make_unique<Driver>(sent, owners); });
    }
    QString connectionString() const
    {
        return QStringLiteral("Provider=%1;Data Source=\"%2\"").arg(kProvider, m_file);
    }
    // Every statement sent since the last call.
    QStringList takeSent()
    {
        QStringList out;
        out.swap(*m_sent);
        return out;
    }

private:
    std::shared_ptr<QStringList> m_sent;
    QString m_file;
    ado::ProviderRegistration m_registration;
};

// The tree as the connections window shows an Oracle connection: the connection node, a node per owner
// (schema) and below it a type folder and the object; the dictionary is read only by the code under test.
inline TreeNode *connectionNode(TreeView &tv, const std::shared_ptr<ado::Connection> &cnn,
                                const QString &connectionString)
{
    using namespace Global;
    const int n = AddConnection(Connections(), cnn);
    COConnection::Init(n);
    TreeNode *node = tv.Add(RootKey, tvwChild, connectionKey(n), QStringLiteral("Oracle"), int32_t(2));
    SafeArray props(vbVariant, 0, 6);
    props.set(1, QStringLiteral("Oracle"));
    props.set(2, connectionString);
    InitConnectionNodeTag(node, QString(), QStringLiteral("."), 0, QString(), QString(), Variant(props),
                          Variant());
    return node;
}

// Opens a connection to the fake and gives its node.
inline TreeNode *openConnection(TreeView &tv, const Server &server,
                                std::shared_ptr<ado::Connection> *opened = nullptr)
{
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(server.connectionString());
    if (opened)
        *opened = cnn;
    return connectionNode(tv, cnn, server.connectionString());
}

inline TreeNode *objectNode(TreeNode *connection, const QString &owner, const QString &folder,
                            const QString &name, int objectType)
{
    using namespace Global;
    TreeNodes *tv = connection->store();
    const QString schemaKey = childKey(connection->Key(), owner);
    TreeNode *schema = tv->node(schemaKey);
    if (!schema) {
        schema = tv->Add(connection, tvwChild, schemaKey, owner, int32_t(3));
        SetNodeTagAndIcon(schema, LevelSchema, QString(), QString(), QString(), otOther);
    }
    const QString folderKey = childKey(schemaKey, folder);
    TreeNode *type = tv->node(folderKey);
    if (!type) {
        type = tv->Add(schema, tvwChild, folderKey, folder, int32_t(3));
        SetNodeTagAndIcon(type, LevelTypeFolder, QString(), QString(), QString(), otOther);
    }
    TreeNode *object = tv->Add(type, tvwChild, childKey(folderKey, name), name, int32_t(5));
    SetNodeTagAndIcon(object, LevelObject, name, QString(), QString(), objectType);
    return object;
}

} // namespace fakeoracle
