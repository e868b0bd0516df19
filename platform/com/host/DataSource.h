#pragma once
// Simple data binding: a data source hands out the recordset of a named data member. A bound control
// or the column-information class asks any object for it with qobject_cast<IDataSource *>.

#include <QString>
#include <QtPlugin>

#include <memory>

namespace ado {
class Recordset;
}

class IDataSource
{
public:
    virtual ~IDataSource() = default;
    // The member's recordset; an empty name is the source's default member. Error 3265 for a member
    // the source does not have.
    virtual std::shared_ptr<ado::Recordset> getDataMember(const QString &bstrDM) = 0;
    virtual int getDataMemberCount() = 0;
    // From 0; error 9 outside the members.
    virtual QString getDataMemberName(int lIndex) = 0;
};

#define IDataSource_iid "Sondrel.IDataSource/1.0"
Q_DECLARE_INTERFACE(IDataSource, IDataSource_iid)
