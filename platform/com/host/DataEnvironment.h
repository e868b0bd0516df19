#pragma once
// A data environment: named connections, commands and recordsets that a host sets up once and hands
// to its controls as their data source or list source. Bound late, as controls use it, it offers
// "Connections", "Commands" and "Recordsets" (each indexed from 1 or by name through "Item") and
// "object" (itself); its recordsets are its data members, named by the member.
//
//   auto de = std::make_shared<DataEnvironment>();
//   de->addConnection("cnn", connection);
//   de->addRecordset("Customers", customers);   // data member "Customers"

#include "DataSource.h"
#include "Variant.h"

#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace ado {
class Command;
class Connection;
class Recordset;
} // namespace ado

// One of the three named collections.
class DataEnvironmentItems : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE int Count() const { return int(m_items.size()); }
    // From 1, or by name (ignoring case); error 3265 when there is no such item.
    Q_INVOKABLE QObject *Item(const Variant &index) const { return find(index).get(); }
    std::shared_ptr<QObject> find(const Variant &index) const;
    // The name of item `index`, from 1.
    QString name(int index) const;
    // Error 5 for an empty or taken name.
    void add(const QString &name, std::shared_ptr<QObject> item);

private:
    std::vector<std::pair<QString, std::shared_ptr<QObject>>> m_items;
};

class DataEnvironment : public QObject, public IDataSource
{
    Q_OBJECT
    Q_INTERFACES(IDataSource)
    Q_PROPERTY(QObject *Connections READ ConnectionsObject)
    Q_PROPERTY(QObject *Commands READ CommandsObject)
    Q_PROPERTY(QObject *Recordsets READ RecordsetsObject)
    Q_PROPERTY(QObject *object READ object)

public:
    explicit DataEnvironment(QObject *parent = nullptr);
    ~DataEnvironment() override;

    void addConnection(const QString &name, std::shared_ptr<ado::Connection> connection);
    void addCommand(const QString &name, std::shared_ptr<ado::Command> command);
    void addRecordset(const QString &name, std::shared_ptr<ado::Recordset> recordset);

    DataEnvironmentItems &Connections() { return m_connections; }
    DataEnvironmentItems &Commands() { return m_commands; }
    DataEnvironmentItems &Recordsets() { return m_recordsets; }
    std::shared_ptr<ado::Connection> Connection(const Variant &index) const;
    std::shared_ptr<ado::Command> Command(const Variant &index) const;
    std::shared_ptr<ado::Recordset> Recordset(const Variant &index) const;

    QObject *ConnectionsObject() { return &m_connections; }
    QObject *CommandsObject() { return &m_commands; }
    QObject *RecordsetsObject() { return &m_recordsets; }
    QObject *object() { return this; }

    // The recordsets are the members; the default member is the first.
    std::shared_ptr<ado::Recordset> getDataMember(const QString &bstrDM) override;
    int getDataMemberCount() override;
    QString getDataMemberName(int lIndex) override;

private:
    DataEnvironmentItems m_connections, m_commands, m_recordsets;
};
