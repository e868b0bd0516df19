#pragma once
// The main window: menus, toolbar, status bar, the connections window beside the child windows, the
// recent-file list and the window placement kept between runs. The work of opening and closing is done by
// OpenClose; this class only wires commands to it.

#include "MdiForm.h"
#include "OpenClose.h"
#include "RecentFiles.h"
#include "frmConnProps.h"
#include "frmTree.h"

#include <QPointer>

#include <memory>

class CTree;
class QDockWidget;
class TreeHosts;
class StatusBar;
class Toolbar;
class ToolbarButton;
class TreeNode;
class frmConnProps;
class frmTree;

class MDIForm1 : public MdiForm
{
    Q_OBJECT
public:
    // `arguments`: the command line without the program name.
    explicit MDIForm1(const QString &arguments, QWidget *parent = nullptr);
    ~MDIForm1() override;

    int OpenJet(const QString &file, int attribute, bool create, const Variant &fileType = Variant());
    void OpenConnection(const QString &provider, int cursorLocation, const QString &file, bool fromTemplate,
                        const QString &password = {});
    bool CloseConNode(TreeNode *node);
    void AddRecentFile(const QString &file, int attribute, const QString &fileType);
    void BuildRecentFilesMenu();
    void SaveRecentMenu();
    const RecentFiles &recentFiles() const { return m_recent; }

    frmTree *treeForm() const { return m_tree; }
    StatusBar *statusBar1() const { return m_status; }
    Toolbar *toolBar1() const { return m_toolbar; }
    // The placement of the connections window (Placement.h): 0 off, 1 docked, 2 fenced, 3 free, 4 dragged.
    int treeMode() const;
    void SetTreeMode(int mode);
    TreeHosts *treeHosts() const { return m_hosts; }
    // The menu command a toolbar button performs: the item named "mnu" + the button's key.
    static QString buttonCommand(const ToolbarButton *button);
    // The Table menu's tools from a "Menu" folder (ExtMenus).
    void BuildExtMenus(const QString &folder);
    // Makes what the window does not show at first: without files on the command line the program calls
    // it once the window is painted; whatever needs a part of it sooner makes that part itself.
    void finishStart();

public slots:
    void mnuFNOleDbConnection_Click();
    void mnuFNFileDatabase_Click();
    void mnuFOpen_Click();
    void mnuFClose_Click();
    void mnuFSave_Click();
    void mnuFSaveAs_Click();
    void mnuFRefresh_Click();
    void mnuFProperties_Click();
    void mnuFQuit_Click();
    void mnuFRecent_Click(int index);
    void mnuTOpen_Click();
    void mnuTSelect_Click();
    void mnuTOpenCopy_Click();
    void mnuTClose_Click();
    void mnuTDeleteTable_Click();
    void mnuECopy_Click();
    void mnuHHelp_Click();
    void mnuEPaste_Click();
    void mnuTOpenCommand_Click();
    void mnuTStruct_Click();
    void mnuTCreateTable_Click();
    void mnuTCreateObjectX_Click(int index);
    void mnuTSave_Click();
    void mnuTProperties_Click();
    void mnuTRenameTable_Click();
    void mnuVCMode_Click(int index);
    void mnuVConnections_Click();
    void mnuVToolbar_Click();
    void mnuVStatusbar_Click();
    void mnuTileVertical_Click();
    void mnuTileHorizontal_Click();
    void mnuCascade_Click();
    void mnuArrangeIcons_Click();
    void SetEnableToolbarButtons();
    void RefreshChildrenMenu();
    void mnuTChild_Click(int index);
    void mnuVQuickLaunch_Click();
    void mnuVProfessional_Click();
    void mnuVCompareScriptFiles_Click();
    // Help, File > Backup/Compact, File > Forward and the "Menu" folder's tools (MDIForm1Tools.cpp).
    void mnuAbout_Click();
    void mnuFBackup_Click();
    void mnuFForward_Click();
    void mnuTExt_Click(int index);
    void mnuTExt0n_Click(int index);
    void mnuTExt1n_Click(int index);
    void mnuTExt2n_Click(int index);
    // Table > Export (frmExport).
    void mnuTExport_Click();
    // Table > Schema.ini (frmSchemaIni).
    void mnuTSchemaIni_Click();

    QString settledTitle() const override;

protected:
    void Form_Load() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    void handlerMissing(const QString &name, int index) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildMenus();
    // View > Professional and Compare Script Files as the model has them, and what professional mode shows.
    void showViewSwitches(bool professional, bool compare);
    void buildToolbar();
    void openCommandLineFiles();
    // The size and place the window was left at, read at the start and kept at the end.
    void restorePlacement();
    void savePlacement();
    // The File menu's recent entries as the list holds them.
    void showRecentFiles();
    void runExtCommand(const QString &name, int index);
    // The title names the child window in front while it is maximized, and no window when none is.
    void titleFollowsFrontWindow();
    void showFrontTitle();
    // The connection-properties dialog, made the first time it is needed.
    frmConnProps *connProps();

    QString m_arguments;
    QPointer<frmTree> m_tree;
    TreeHosts *m_hosts = nullptr;
    Toolbar *m_toolbar = nullptr;
    StatusBar *m_status = nullptr;
    QPointer<frmConnProps> m_connProps;
    std::unique_ptr<CTree> m_ctree;
    std::unique_ptr<OpenClose> m_openClose;
    RecentFiles m_recent;
    const QString m_programTitle = QStringLiteral("fernquill Sondrel");
    bool m_titlePending = false;
    bool m_settingTitle = false;
};
