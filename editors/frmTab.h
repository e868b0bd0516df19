#pragma once
// The table window: a child window of the main window that shows one object of the connections tree
// (table, view, command, scratch table, filtered copy) in the control library's table control `tbv1`.
// The workspace makes one per node and fills it; the window keeps its node in step with its activation,
// loads the lookups and child relations of a table each time its records are (re)opened, and lets go of
// what belongs to it when it closes.

#include "Form.h"

#include <QPointer>
#include <QString>

#include <vector>

class MdiForm;
class tbv;

class frmTab : public Form
{
    Q_OBJECT
    Q_PROPERTY(QString NodeKey MEMBER NodeKey)
    Q_PROPERTY(QString HelpFile READ ProgramHelpFile)
public:
    struct ChildRelation
    {
        QString Caption; // the entry as written
        QString Tag;     // the saved form of its description array
    };

    // A new, loaded and hidden window whose tbv1 is made by name through the form's controls; a child of
    // the main window when one is set.
    static frmTab *create();
    // The loaded windows, in the order they were made.
    static std::vector<frmTab *> windows();
    // Closes every window without questions, dropping unsaved records (for a run that ends anyway).
    static void unloadAll();
    // Closes the window without questions, dropping an unsaved record: its object is gone.
    void Discard();
    // The main window the windows are children of, and whose menus they keep in step.
    static void setHost(MdiForm *host);
    static MdiForm *host();

    QString NodeKey;
    tbv *tbv1() const { return m_tbv; }
    // The tree image the window shows (0 for the table's own).
    int IconImage() const { return m_iconImage; }
    void setIconImage(int image);
    void SetFocus();
    QString ProgramHelpFile() const;
    // The title of the connection the window's table belongs to.
    QString windowListDetail() const override;

    // Fills the main window's Table > Children submenu from the window's child relations.
    void MakeChildrenMenu();
    const std::vector<ChildRelation> &childRelations() const { return m_childRelations; }
    // Loads the lookups and child relations again, as after each requery.
    void LoadRelations();
    // A window opened unseen, for another window's lookup column, reads its own relations a turn of the
    // event loop after each requery: the window that asked for it reaches its first screen without
    // waiting for the engine's foreign keys of a table it does not show.
    void setRelationsDeferred(bool deferred) { m_relationsDeferred = deferred; }

protected:
    void Form_Activate() override;
    void Form_Deactivate() override;
    void Form_Resize() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    void Form_Unload(int &cancel) override;

private:
    frmTab();
    void applyLookup(const QString &column, const QString &table, const QString &field);

    tbv *m_tbv = nullptr;
    int m_iconImage = 0;
    bool m_noQuestions = false;
    bool m_relationsDeferred = false;
    bool m_relationsQueued = false;
    std::vector<ChildRelation> m_childRelations;
};
