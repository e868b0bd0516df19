/*
 * Gives the model an empty set of windows to ask by node key, so that its calls need no null test.
 */
#include "ObjectWindows.h"

namespace {
// What the model meets when no program installed its windows.
class NoWindows final : public ObjectWindows
{
public:
    QStringList nodeKeys() const override { return {}; }
    // True, as a window that does not exist cannot refuse to close; false would mean a record is
    // still held.
    bool close(const QString &) override { return true; }
    bool activate(const QString &) override { return false; }
    std::shared_ptr<ado::Recordset> recordset(const QString &) const override { return nullptr; }
    QObject *object(const QString &) const override { return nullptr; }
    void open(const CTable &, bool, std::shared_ptr<ado::Recordset>, const QString &) override {}
    void saveScript(const CTable &) override {}
};

} // namespace

ObjectWindows &ObjectWindows::standIn()
{
    static NoWindows none;
    return none;
}

template class Installed<ObjectWindows>;
