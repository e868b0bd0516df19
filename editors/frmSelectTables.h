#pragma once
// The SQL wizard's pick lists on the typed grid: "Select Tables" gathers the tables the user
// double-clicks in the connections window while it is open (or adds with Table > Select), "Field List"
// offers given fields. In both the user ticks the entries to use and may type an alias.

#include "Form.h"
#include "Variant.h"

#include <optional>
#include <utility>
#include <vector>

class CConnection;
class CNode;
class QLabel;
class QPushButton;
class StatusBar;
class grd;

namespace PickList {
using Picks = std::vector<std::pair<QString, QString>>; // (table or field, alias)
// The ticked rows of a pick grid (check in column 1, name in 2, alias in 3), in row order; nothing
// when none is ticked.
std::optional<Picks> ticked(const grd &grid);
// The same as the Variant array the pickers return: from 1, each element (name, alias); Empty for none.
Variant toVariant(const std::optional<Picks> &picks);
} // namespace PickList

// What both pickers share: the grid, the OK button at the bottom and closing as OK.
class PickListForm : public Form
{
    Q_OBJECT
public:
    grd *grd1() const { return m_grid; }
    QPushButton *cmdOK() const { return m_ok; }

public slots:
    virtual void cmdOK_Click() = 0;

protected:
    PickListForm(const QString &name, const QString &caption, bool captionCol, QWidget *parent);
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    // The OK button centred above the bottom; the grid from `top` down to it.
    void placeGridAndButton(int left, int top, int width);

    grd *m_grid = nullptr;
    QPushButton *m_ok = nullptr;
    StatusBar *m_status = nullptr;
};

class frmSelectTables : public PickListForm
{
    Q_OBJECT
public:
    // One for the program's life: hidden between picks, so its rows stay.
    static frmSelectTables *instance();

    // Runs a pick: the connections window adds tables of the active connection until OK.
    Variant Pop();
    std::optional<PickList::Picks> pick();
    // A row for an object node: its type folder's caption, its SQL name, ticked.
    void AddNode(CNode &node);
    // True for the connection that was active when the pick began.
    bool fValidConnection(CConnection &connection);

    QLabel *lblTip() const { return m_tip; }

public slots:
    void cmdOK_Click() override;

protected:
    void Form_Resize() override;

private:
    explicit frmSelectTables(QWidget *parent = nullptr);
    void end();

    QLabel *m_tip = nullptr;
    int m_connection = -1;
};

class frmFieldList : public PickListForm
{
    Q_OBJECT
public:
    explicit frmFieldList(QWidget *parent = nullptr);

    // One unticked row per field, shown modally; the ticked ones with their aliases when it hides.
    Variant Pop(const QStringList &fields);
    std::optional<PickList::Picks> pick(const QStringList &fields);

public slots:
    void cmdOK_Click() override;

protected:
    void Form_Resize() override;
};
