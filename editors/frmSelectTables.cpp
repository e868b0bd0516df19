/*
 * Lets the user tick names in a grid and give them aliases, and returns the ticked rows as name
 * and alias pairs. PickListForm supplies the grid, the OK button and the closing rule; PickList
 * reads the ticks and packs them for callers that want a Variant. The table list is modeless:
 * while it waits it is registered as the tree's table picker and gains rows through AddNode, until
 * OK or another way of hiding ends that mode. The field list gets its rows up front and is shown
 * modally, so it needs neither registration nor a wait loop.
 */
#include "frmSelectTables.h"

#include "CConnection.h"
#include "CNode.h"
#include "CTree.h"
#include "ComError.h"
#include "Conversions.h"
#include "Global.h"
#include "MenuItem.h"
#include "Screen.h"
#include "StatusBar.h"
#include "TreeNodes.h"
#include "grd.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
// Twips are 1440 to the inch, so at 96 dpi the margin is 8 pixels and the gap 4.
constexpr double kMarginTwips = 120;
constexpr double kGapTwips = 60;

// Finds the main window by its object name. Null when there is none: the menu item is then left
// alone and the lists are shown without an owner.
Form *mainForm()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MDIForm1"))
            return qobject_cast<Form *>(w);
    return nullptr;
}

void showSelectItem(bool visible)
{
    if (Form *main = mainForm())
        if (MenuItem *m = main->menu(QStringLiteral("mnuTSelect")))
            m->setVisible(visible);
}

// Packs the widths into a Variant array counted from 0, as setColWidths is given it. A grid with a
// caption column passes that column's width first: four values for the tables, three for the
// fields.
Variant widths(std::initializer_list<double> twips)
{
    SafeArray a(vbVariant, 0, int32_t(twips.size()) - 1);
    int32_t i = 0;
    for (double t : twips)
        a.set(i++, t);
    return Variant(a);
}

// Hides the form until it is asked for again; a wait on it ends.
void waitWhileVisible(Form *form)
{
    // Messages handled during the wait may destroy the form; the QPointer then turns null and the
    // loop ends.
    QPointer<Form> self(form);
    while (self && self->Visible() && !self->isUnloading())
        WaitForMessage();
}
} // namespace

namespace PickList {

// Row 0 holds the captions, so entries run from 1 to Rows().
std::optional<Picks> ticked(const grd &grid)
{
    Picks picks;
    for (int r = 1; r <= grid.Rows(); ++r) {
        Variant check;
        try {
            check = grid.Value(r, 1);
        } catch (const ComError &e) {
            Err().set(e);
            noteGonePast("a row whose tick cannot be read is not picked, and the rows after it still are", e);
            continue;
        }
        // A cell that holds no Boolean counts as not ticked; its value is read only once the type
        // is known.
        if (check.vt() != vbBoolean || !check.boolValue())
            continue;
        picks.emplace_back(grid.Text(r, 2), grid.Text(r, 3));
    }
    // Having ticked nothing is reported as no value, never as an empty list.
    if (picks.empty())
        return std::nullopt;
    return picks;
}

// The outer array counts from 1, each pair from 0: two picks give entries 1 and 2, with the name
// at 0 and the alias at 1. No picks give an empty Variant instead of an array.
Variant toVariant(const std::optional<Picks> &picks)
{
    if (!picks)
        return Variant();
    SafeArray a(vbVariant, 1, int32_t(picks->size()));
    int32_t i = 1;
    for (const auto &[name, alias] : *picks) {
        SafeArray pair(vbVariant, 0, 1);
        pair.set(0, name);
        pair.set(1, alias);
        a.set(i++, Variant(pair));
    }
    return Variant(a);
}

} // namespace PickList

PickListForm::PickListForm(const QString &name, const QString &caption, bool captionCol, QWidget *parent)
    : Form(parent)
{
    setObjectName(name);
    setCaption(caption);
    // The form outlives its closing, as the picks are read from its grid after it has gone from
    // the screen.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Move(-1, -1, 6030, 4725);
    auto *client = new QWidget(this);
    setCentralWidget(client);
    // Column 1 ticks the entry, column 2 names it and stays as given, column 3 takes an alias.
    m_grid = new grd(client);
    m_grid->setObjectName(QStringLiteral("grd1"));
    m_grid->setCaptionRow(true);
    m_grid->setCaptionCol(captionCol);
    m_grid->setCols(3);
    m_grid->setRows(0);
    // ticked() accepts only Boolean cells in this column.
    m_grid->setVarType(1, vbBoolean);
    m_grid->setReadOnly(2, true);
    m_ok = new QPushButton(QStringLiteral("OK"), client);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    m_status = new StatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setStyle(sbrSimple);
    setStatusBar(m_status);
}

void PickListForm::Form_QueryUnload(int &cancel, int unloadMode)
{
    // Closing from the window menu is OK; the form stays for the next use.
    if (unloadMode == vbFormControlMenu) {
        // The unload is cancelled and the form merely hidden, so rows ticked by then are returned
        // just as after OK.
        cancel = 1;
        cmdOK_Click();
    }
}

// Puts OK at the bottom centre and gives the grid what is left above it. In a client 300 pixels
// high, with a gap of 4, a button 24 high and top 0, the button starts at 272 and the grid is 268
// high. In a very low window the height stops at 0 instead of going negative.
void PickListForm::placeGridAndButton(int left, int top, int width)
{
    QWidget *client = centralWidget();
    const int gap = twipsToPixelsY(kGapTwips);
    const QSize ok = m_ok->sizeHint();
    m_ok->setGeometry((client->width() - ok.width()) / 2, client->height() - gap - ok.height(), ok.width(),
                      ok.height());
    m_grid->setGeometry(left, top, width, std::max(0, m_ok->y() - gap - top));
}

frmSelectTables *frmSelectTables::instance()
{
    // The pointer turns null when the form is destroyed, and the next call makes a new one.
    static QPointer<frmSelectTables> form;
    if (!form)
        form = new frmSelectTables;
    return form;
}

frmSelectTables::frmSelectTables(QWidget *parent)
    : PickListForm(QStringLiteral("frmSelectTables"), QStringLiteral("Select Tables"), true, parent)
{
    QWidget *client = centralWidget();
    m_tip = new QLabel(
        QStringLiteral("Please select the table(s) you want to use in the SQL statement. In order to "
                       "add a table, doubleclick at a table node in the Connections window. Note "
                       "that you may enter an alias for each table selected."),
        client);
    m_tip->setObjectName(QStringLiteral("lblTip"));
    m_tip->setWordWrap(true);
    m_tip->setFrameShape(QFrame::Box);
    m_tip->setAutoFillBackground(true);
    m_tip->setBackgroundRole(QPalette::ToolTipBase);
    m_tip->setForegroundRole(QPalette::ToolTipText);
    m_grid->setText(0, 0, QStringLiteral("Type"));
    m_grid->setText(0, 2, QStringLiteral("Table"));
    m_grid->setText(0, 3, QStringLiteral("Alias"));
    m_grid->setColWidths(widths({1155, 225, 2520, 1290}));
}

Variant frmSelectTables::Pop()
{
    return PickList::toVariant(pick());
}

// Runs the picking mode from start to end and returns only once the form is hidden. The tree must
// know the picker, and the menu item must be visible, before the wait begins, since the rows come
// in during it.
std::optional<PickList::Picks> frmSelectTables::pick()
{
    CTree &tree = CTree::instance();
    // Reset first, so that a failure below does not leave the connection of an earlier run in
    // force.
    m_connection = -1;
    goPast("without a connection selected no node is of the picks' connection, so none can be added", [&] {
        if (auto c = tree.UseActiveCatalog())
            m_connection = c->Index();
    });
    goPast("a grid that cannot merge its cells repeats each row's type; the picks are the same",
           [&] { m_grid->SetMergingColumns(2); });
    tree.setTablePicker(this);
    showSelectItem(true);
    // Table > Select follows the selected node from now on.
    goPast("a node that cannot be followed leaves the menu as it was until the next node is selected", [&] {
        if (Global::hooks().nodeClick)
            Global::hooks().nodeClick(tree.Nodes().SelectedItem());
    });
    // Modeless, because the user adds tables by double-clicking in the Connections window, which a
    // modal form would block.
    Show(vbModeless, mainForm());
    waitWhileVisible(this);
    // After OK the picker is already cleared and this is skipped.
    if (CTree::instance().tablePicker() == this)
        end(); // hidden some other way: the mode ends all the same
    return PickList::ticked(*m_grid);
}

// Appends a ticked row with no alias set. There is no check for duplicates: a table added twice
// gets two rows, each with an alias of its own.
void frmSelectTables::AddNode(CNode &node)
{
    QString type;
    QString name;
    // Both texts are fetched before the grid is touched, so a failure leaves no half-filled row
    // behind.
    try {
        type = node.TableType().Caption();
        name = node.SqlName(QString(), false);
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("a node without a name in SQL cannot be picked, so it is not added to the list", e);
        return;
    }
    if (name.isEmpty())
        return;
    const int row = m_grid->Rows() + 1;
    m_grid->setRows(row);
    m_grid->setText(row, 0, type);
    m_grid->letValue(row, 1, true);
    m_grid->setText(row, 2, name);
}

// Tells whether a connection is the one pick() noted at its start, by comparing their indexes.
bool frmSelectTables::fValidConnection(CConnection &connection)
{
    try {
        return connection.Node && connection.Index() == m_connection;
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("a node whose connection cannot be told is not of the one the picks come from", e);
        return false;
    }
}

void frmSelectTables::end()
{
    CTree::instance().setTablePicker(nullptr);
    showSelectItem(false);
}

void frmSelectTables::cmdOK_Click()
{
    // The mode ends before the form hides, so pick() finds the picker cleared when its wait is
    // over.
    end();
    Hide();
}

void frmSelectTables::Form_Resize()
{
    const int margin = twipsToPixelsX(kMarginTwips);
    const int width = std::max(0, centralWidget()->width() - 2 * margin);
    // The tip wraps, so its height follows from the width; the grid then starts one gap below it.
    m_tip->setGeometry(margin, margin, width, m_tip->heightForWidth(width));
    placeGridAndButton(margin, m_tip->y() + m_tip->height() + twipsToPixelsY(kGapTwips), width);
}

frmFieldList::frmFieldList(QWidget *parent)
    : PickListForm(QStringLiteral("frmFieldList"), QStringLiteral("Field List"), false, parent)
{
    m_grid->setText(0, 2, QStringLiteral("Field"));
    m_grid->setText(0, 3, QStringLiteral("Alias"));
    m_grid->setColWidths(widths({255, 3375, 1995}));
}

Variant frmFieldList::Pop(const QStringList &fields)
{
    return PickList::toVariant(pick(fields));
}

std::optional<PickList::Picks> frmFieldList::pick(const QStringList &fields)
{
    // The grid is kept between calls, so each row is written afresh: unticked, with its new name
    // and without the alias of an earlier call.
    m_grid->setRows(int(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        m_grid->letValue(i + 1, 1, false);
        m_grid->setText(i + 1, 2, fields.at(i));
        m_grid->setText(i + 1, 3, QString());
    }
    // The modal Show returns once OK has hidden the form, and the ticks are read then.
    Show(vbModal, mainForm());
    return PickList::ticked(*m_grid);
}

void frmFieldList::cmdOK_Click()
{
    Hide();
}

void frmFieldList::Form_Resize()
{
    placeGridAndButton(0, 0, centralWidget()->width());
}
