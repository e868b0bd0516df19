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

public slots:
    void tv1_NodeClick(TreeNode *node);
    // Asks for the selected node's new name.
    void PopRenameNode();

private:
    void tv1_DblClick();
    void tv1_AfterLabelEdit(int &cancel, QString &newString);
    void tv1_MouseDown(int button, int shift, double x, double y);
    MdiForm *m_main;
    TreeView *m_tv1;
    ImageList *m_images;
};
