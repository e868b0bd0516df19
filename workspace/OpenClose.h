#pragma once
// Opening and closing: file databases through the file types, connections from connection files or the
// connection dialog, the registration of an opened connection in the tree, and closing a connection
// node. No widgets here: questions go through the presenter, the tree through CTree.

#include "Variant.h"

#include <QString>

#include <functional>
#include <memory>

namespace ado {
class Connection;
}
class TreeNode;
class CFileTypes;

class OpenClose
{
public:
    struct Hooks
    {
        // A closed file connection goes to the top of the recent-file list.
        std::function<void(const QString &file, int attribute, const QString &fileType)> addRecentFile;
        // The correction dialog for a connection that failed to open, with the password it was tried
        // with (in memory only); true when the user confirmed.
        std::function<bool(const Variant &props, const QString &password)> correctConnection;
    };
    explicit OpenClose(Hooks hooks)
        : m_hooks(std::move(hooks))
    {
    }

    // Result: the number of tables of a new connection's catalog, else 0.
    int OpenJet(QString file, int attribute, bool create, const Variant &fileType = Variant());
    // `password`: one the user already gave for this connection, tried instead of asking.
    void OpenConnection(const QString &provider, int cursorLocation, const QString &file, bool fromTemplate,
                        const QString &password = {});
    int make_tree(const QString &path, const QString &extension, const QString &text,
                  std::shared_ptr<ado::Connection> connection, const Variant &props = Variant(),
                  const Variant &fileType = Variant());
    // False when the user cancelled or saving the parameters failed.
    bool CloseConNode(TreeNode *node);
    // The question CloseConNode asks first: whether to save a connection's changed parameters.
    enum class SaveAnswer { Unchanged, Saved, Declined, Cancelled };
    SaveAnswer SaveChangedParameters(TreeNode *node);
    // Opens the active connection again when it is closed, then reloads the selected node's children.
    void Refresh();
    // Opens a closed connection of the tree again with the password it was given; a connection refused
    // for its login asks for the login again (the connection dialog) until it opens or the person
    // cancels. False when it stays closed.
    bool Reopen(TreeNode *connectionNode);

private:
    // Tells the relation entries of the connection file that the opened connection cannot use.
    void tellUnusableRelations(const QString &file, int connection);

    Hooks m_hooks;
};
