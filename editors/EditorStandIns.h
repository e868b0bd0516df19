#pragma once
// The editors' members that the workspace calls, until the editors are built. Each keeps what it was
// asked, so the callers can be tested; none invents data. The table window hosts a TableControl.

#include "Variant.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ado {
class Parameters;
}
class CTable;
class CNode;
class CConnection;
class TableControl;

// The table window: one per opened object, found again by its node key.
class frmTab : public QObject
{
    Q_OBJECT
public:
    // A new, loaded and hidden window; the list of loaded windows owns it until it is unloaded.
    static frmTab *create();
    // The loaded windows, in the order they were made.
    static std::vector<frmTab *> windows();
    static void unloadAll();

    QString NodeKey;
    QString Caption;
    int Icon = 0; // the tree image the window shows, 0 for the table icon
    int WindowState = 0;
    TableControl *tbv1() const { return m_tbv; }
    bool Visible() const { return m_visible; }
    void Show() { m_visible = true; }
    void SetFocus() { ++m_focusCount; }
    int focusCount() const { return m_focusCount; }
    // Removes the window from the loaded ones and destroys it.
    void Unload();

private:
    frmTab();
    TableControl *m_tbv;
    bool m_visible = false;
    int m_focusCount = 0;
};

// The table picker of the SQL editor's wizard.
class frmSelectTables : public QObject
{
    Q_OBJECT
public:
    explicit frmSelectTables(int connectionNumber, QObject *parent = nullptr)
        : QObject(parent)
        , m_connection(connectionNumber)
    {
    }
    bool fValidConnection(CConnection &connection);
    void AddNode(CNode &node);
    const QStringList &addedNodes() const { return m_added; }

private:
    int m_connection;
    QStringList m_added;
};
