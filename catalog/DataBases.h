#pragma once
// Catalog loading: the children of a tree node are read from the provider only when the node is
// expanded, one level at a time, through schema rowsets and the dialect's queries.

#include <QString>

namespace ado {
class Connection;
}
namespace adox {
class Catalog;
}
class CNode;
class CConnection;

namespace DataBases {

// How long adding a catalog's object nodes may keep the event loop waiting at once; a larger catalog is
// added over several turns. Tests set 0 to see the turns with a small catalog.
extern int ObjectTurnMilliseconds;

// Loads the node's children by its level; nullptr takes the selected node.
void ExpandNode(CNode *node = nullptr);
void ReloadAllCatalogs();
int LoadCatalogs(CConnection *connection = nullptr);
int LoadSchemas(CNode &node);
// Returns the number of rows read whose type folder is "Tables". The object nodes that do not fit into one
// turn of the event loop follow on the next turns; loading the node again drops those still to come.
int LoadObjects(CNode *node, const QString &name = {}, const QString &key = {}, const QString &folder = {});
// Adds at once the nodes still to come of the loads that fill the node of this key, a node above it or one
// below it, so that a caller that looks for an object after a load finds it whatever the catalog's size.
// The loads the tree starts by itself go on in turns, so that expanding never freezes the window.
void FinishLoads(const QString &key);
void LoadContainerObjects(CNode &node);
// relationship: the tree's tvwChild or tvwPrevious; key: the node to add relative to.
void InsertPosition(QString &key, int &relationship);
// The name a connection's dialect is looked up by: its provider, or "~" and the ODBC driver's file name.
QString DriverName(ado::Connection &connection);

// Deletes the selected object after asking; a refusal of the engine is shown and the node stays.
void DeleteObject();
// Asks which column of the selected table to delete (frmField) and deletes it through the catalog, its
// table window closed meanwhile and opened again after; a refusal is shown.
void DeleteField();
// Asks for a new column of the selected table (frmCreateField: name, type, size, nullable, unique) and adds
// it through the catalog, with a unique index when asked for, its table window closed meanwhile and opened
// again after; a refusal is shown and leaves the table as it was.
void CreateField();
// Removes the object from the database: a table through the catalog where it can, every other kind (and
// a table the catalog cannot find) by its DROP statement. Errors go to the caller.
void DropObject(adox::Catalog &catalog, const QString &name, int objectType);
// 0 text, 1 number, 2 date, 3 Boolean, 4 anything else.
int AdoTypeCategory(int adoType);

// The folder text of an object type text ("TABLE" gives "Tables").
QString FolderText(const QString &typeText, const QString &driverName);
// The object type of an object type text.
int ObjectTypeOf(const QString &typeText);

} // namespace DataBases
