#pragma once
// The connections window: the tree of connections, catalogs, schemas, type folders and objects. A
// selection brings the main window's menus up to date; a double click or Enter opens the node; files
// dropped on it are opened as databases.

#include "Form.h"

class ImageList;
class TreeNode;
class TreeView;
class MdiForm;

class frmTree : public Form
{
    Q_OBJECT
public:
    explicit frmTree(MdiForm *main, QWidget *parent = nullptr);
    TreeView *tv1() const { return m_tv1; }

    // Makes what the tree does not show at first (the pictures of nodes other than the root).
    void finishStart();

public slots:
    void tv1_NodeClick(TreeNode *node);
    // Asks for the selected node's new name.
    void PopRenameNode();

private:
    // A node the person clicked or moved to: the menus follow it, and so does a ready export window.
    void nodeChosen(TreeNode *node);
    void tv1_DblClick();
    // Opens the selected node, or hands it to the SQL wizard's table picker while that is open.
    void openSelected();
    void tv1_Expand(TreeNode *node);
    void tv1_AfterLabelEdit(int &cancel, QString &newString);
    // `shift` 128: raised by the context-menu key for the selected node, (x, y) where its menu shows.
    void tv1_MouseDown(int button, int shift, double x, double y);
    void popupMenuKey();
    // Table > New Object's entries for the selected node's connection: one per object type its dialect
    // has a "Create" term for.
    void buildCreateObjectMenu(TreeNode *node);
    // The status bar's word on a connection node that is not connected, taken back when another node is
    // chosen.
    void tellClosedConnection(TreeNode *node);
    QString m_toldClosed;
    MdiForm *m_main;
    TreeView *m_tv1;
    ImageList *m_images;
    // Whether the last mouse-down hit a node: a double click on empty space opens nothing.
    bool m_pressedOnNode = false;
    // The connection and dialect whose entries New Object holds; empty before any.
    QString m_menuConnection;
};
