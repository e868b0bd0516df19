/*
 * Gives the viewer windows their common frame and the helpers that build and fill them. A derived
 * constructor passes its size and help page and adds boxes, grids and toggles at positions in
 * twips; its Draw then uses drawBoxes, which reads one property per box by the box's caption. The
 * attribute frame keeps its number as text and derives the ticks from that text alone. The grid
 * helpers need an order: begin writes the header, the rows follow, and fixHeader or endSorted
 * finishes the grid.
 */
#include "ViewerForm.h"

#include "ComError.h"
#include "FlexGrid.h"
#include "Help.h"
#include "Presenter.h"
#include "Property.h"
#include "PropertyBox.h"
#include "Screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace {
constexpr int keyEscape = 27;
constexpr int keyF1 = 112;
constexpr int keyF5 = 116;
} // namespace

ViewerForm::ViewerForm(const char *name, const QString &caption, int helpContext, double clientWidth,
                       double clientHeight, bool sizable, bool refreshKey)
    : m_client(new QWidget(this))
    , m_helpContext(helpContext)
    , m_refreshKey(refreshKey)
{
    setObjectName(QString::fromLatin1(name));
    // Keeps Qt from deleting the object when the window is closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCaption(caption);
    setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    setCentralWidget(m_client);
    const QSize size(twipsToPixelsX(clientWidth), twipsToPixelsY(clientHeight));
    if (sizable) {
        resize(size);
    } else {
        // The flags leave out the maximise button; the fixed size below also holds on platforms
        // where the Windows-only hint has no effect.
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                       Qt::MSWindowsFixedSizeDialogHint);
        setFixedSize(size);
    }
    // The window sees its keys before the control that has the focus.
    setKeyPreview(true);
    basFald::addWindow(this);
}

ViewerForm::~ViewerForm() = default;

// Ignores the object; viewers that are given theirs through a typed member, such as the index
// viewer, need no override.
void ViewerForm::setObject(const Variant &) {}

void ViewerForm::place(QWidget *w, double left, double top, double width, double height)
{
    // The position counts from the parent's corner. At 96 dpi a pixel is 15 twips, so a height of
    // 315 makes 21 pixels.
    w->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width), twipsToPixelsY(height));
}

PropertyBox *ViewerForm::txtPrp(int index) const
{
    const auto it = m_boxes.find(index);
    return it == m_boxes.end() ? nullptr : it->second;
}

// Compares the whole caption, case included, and gives null when no box has it.
PropertyBox *ViewerForm::box(const QString &caption) const
{
    for (const auto &[index, box] : m_boxes)
        if (box->Caption() == caption)
            return box;
    return nullptr;
}

PropertyBox *ViewerForm::addBox(int index, const QString &caption, double left, double top, double width,
                                double labelWidth)
{
    auto *box = new PropertyBox(this, QStringLiteral("txtPrp%1").arg(index), caption, false, 3, labelWidth);
    box->place(left, top, width, 315);
    // The index must be free: a second box under it would replace the first here, and drawBoxes
    // would no longer fill the first although it stays on the form.
    m_boxes[index] = box;
    return box;
}

// Shares its numbering with addBox, so an index may be used by one of the two only. With the
// caption above the box, the label width passed on has no effect.
PropertyBox *ViewerForm::addMemoBox(int index, const QString &caption, double left, double top, double width,
                                    double height)
{
    auto *box = new PropertyBox(this, QStringLiteral("txtPrp%1").arg(index), caption, true, 1, width);
    box->place(left, top, width, height);
    m_boxes[index] = box;
    return box;
}

QLabel *ViewerForm::addLabel(const QString &name, const QString &caption, double left, double top,
                             double width)
{
    auto *label = new QLabel(caption, m_client);
    label->setObjectName(name);
    place(label, left, top, width, 240);
    return label;
}

FlexGrid *ViewerForm::addGrid(const QString &name, const QString &label, double left, double top,
                              double width, double height)
{
    // The name needs a three-letter prefix, which is swapped: fgdColumns gets the label
    // lblColumns. The label's 240 twips come out of the given height, so 4680 leaves 4440 for the
    // grid.
    addLabel(QStringLiteral("lbl") + name.mid(3), label, left, top, width);
    auto *grid = new FlexGrid(m_client);
    grid->setObjectName(name);
    grid->setRows(0);
    grid->setFixedCols(0);
    place(grid, left, top + 240, width, height - 240);
    return grid;
}

QPushButton *ViewerForm::addToggle(const QString &name, const QString &caption, double left, double top,
                                   const std::function<void()> &clicked, double width)
{
    auto *toggle = new QPushButton(caption, m_client);
    toggle->setObjectName(name);
    toggle->setCheckable(true);
    place(toggle, left, top, width, 255);
    // The action is captured by copy because it is called long after this function has returned.
    // Only a click emits this signal, so setChecked from code does not run the action.
    connect(toggle, &QPushButton::clicked, this, [clicked] {
        goPastAndClear("a step that fails leaves the sub-viewer as far as it got", clicked);
    });
    return toggle;
}

void ViewerForm::addRefreshButton(double left, double top)
{
    m_refresh = new QPushButton(m_client);
    m_refresh->setObjectName(QStringLiteral("cmdRefresh"));
    m_refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    place(m_refresh, left, top, 375, 375);
    connect(m_refresh, &QPushButton::clicked, this, &ViewerForm::cmdRefresh_Click);
}

// Reads each box on its own, so one failing property does not stop the others. Err is cleared
// before the read so that an error shown belongs to this box, and again only after WriteError has
// used it. A value whose caption has a table is named from it: IndexNulls 2 is adIndexNullsIgnore.
void ViewerForm::drawBoxes(const std::function<Variant(const QString &)> &read, const EnumTables &enums)
{
    for (const auto &[index, box] : m_boxes) {
        const QString caption = box->Caption();
        Err().Clear();
        Variant value;
        if (goPast("the failure is written into the box just below, where the viewer shows it",
                   [&] { value = read(caption); })) {
            if (const auto table = enums.find(caption); table != enums.end())
                basFald::NameEnum(value, table->second);
        } else {
            basFald::WriteError(value);
        }
        Err().Clear();
        box->setValue(value);
    }
}

// Setting keyCode to 0 marks the key as used, so the focused control does not act on it too. F5 in
// a window without the refresh key, and F1 with help context 0, are left to the control. Shift and
// the like are not looked at.
void ViewerForm::Form_KeyDown(int &keyCode, int)
{
    if (keyCode == keyF5 && m_refreshKey) {
        keyCode = 0;
        Draw();
    } else if (keyCode == keyF1 && m_helpContext != 0) {
        keyCode = 0;
        showHelp();
    } else if (keyCode == keyEscape) {
        // A viewer only shows: Esc closes it, as it closes a dialog.
        keyCode = 0;
        Unload();
    }
}

void ViewerForm::showHelp()
{
    const QString file = basFald::helpFile();
    // A result other than 0 means that the help was opened.
    if (HtmlHelp(quintptr(winId()), file, HH_HELP_CONTEXT, DWORD(m_helpContext)) != 0)
        return;
    // The page may be there and only the desktop have nothing to show it with: say which is missing.
    const QString page = helpPage(file, QString(), DWORD(m_helpContext));
    MsgBox(page.isEmpty()
               ? QStringLiteral("The help page %1 of %2 is not available.").arg(m_helpContext).arg(file)
               : QStringLiteral("The help page %1 cannot be shown: the desktop has no program to open it "
                                "with.")
                     .arg(page),
           vbExclamation, basFald::appTitle());
}

AttributeBox::AttributeBox(QWidget *parent)
    : QGroupBox(QStringLiteral("Attributes"), parent)
    , txtAttributes(new QLineEdit(this))
{
    setObjectName(QStringLiteral("Frame1"));
    txtAttributes->setObjectName(QStringLiteral("txtAttributes"));
    txtAttributes->setReadOnly(true);
    txtAttributes->setFrame(false);
    txtAttributes->setBackgroundRole(QPalette::Button);
    connect(txtAttributes, &QLineEdit::textChanged, this, &AttributeBox::showBits);
}

QCheckBox *AttributeBox::addBit(const QString &caption, int bit, double left, double top, double width)
{
    auto *box = new QCheckBox(caption, this);
    // The windows were laid out for a narrower font than the desktop's: a box as wide as its caption
    // needs, and the frame as wide as its boxes with the margin they were given on the left.
    const int x = twipsToPixelsX(left);
    box->setGeometry(x, twipsToPixelsY(top), std::max(twipsToPixelsX(width), box->sizeHint().width()),
                     twipsToPixelsY(225));
    // right() is the last pixel inside the box, hence the + 1. With a margin of 8 and a box 220
    // pixels wide the frame needs 8 + 220 + 8 = 236, and grows if it has only 232.
    if (const int needed = box->geometry().right() + 1 + x; needed > this->width())
        resize(needed, height());
    // A click flips the box at once, and showBits sets it back from the text, so the ticks cannot
    // be changed by hand. setChecked does not emit clicked, so this does not loop.
    connect(box, &QCheckBox::clicked, this, &AttributeBox::showBits);
    m_bits.emplace_back(box, bit);
    return box;
}

void AttributeBox::setAttributes(int attributes)
{
    bool isNumber = false;
    const int shown = txtAttributes->text().toInt(&isNumber);
    // QLineEdit sends no textChanged for an unchanged text, so the ticks are then renewed
    // directly. An empty field does not count as 0: it is no number, and the text is set.
    if (isNumber && shown == attributes)
        showBits();
    else
        txtAttributes->setText(QString::number(attributes));
}

void AttributeBox::showBits()
{
    bool isNumber = false;
    const int bits = txtAttributes->text().toInt(&isNumber);
    // A text of 36 ticks the boxes of 32 and 4; a text that is no number clears them all.
    for (const auto &[box, bit] : m_bits)
        box->setChecked(isNumber && (bits & bit));
}

namespace grids {

void begin(FlexGrid *grid, const std::vector<double> &widths, const QString &header)
{
    // Drops the rows of the last run, so a repeated Draw does not add to them. The number of
    // widths sets the number of columns, and the header, its parts split by tabs, becomes row 0.
    grid->setRows(0);
    grid->setCols(int(widths.size()));
    grid->setFixedCols(0);
    for (size_t c = 0; c < widths.size(); ++c)
        grid->setColWidth(int(c), widths[c]);
    grid->AddItem(header);
}

void fixHeader(FlexGrid *grid)
{
    // With the header alone, a second row is added while the fixed row is set and then taken away
    // again, so an empty list still has a fixed header.
    if (grid->Rows() == 1) {
        grid->setRows(2);
        grid->setFixedRows(1);
        grid->setRows(1);
        return;
    }
    grid->setFixedRows(1);
}

void endSorted(FlexGrid *grid)
{
    // The header is fixed before sorting so that it stays on top and is not sorted in among the
    // data.
    fixHeader(grid);
    if (grid->Rows() < 2)
        return;
    // Col and ColSel bound the sort key, here the first column alone; they must be set before
    // setSort, which sorts at once.
    grid->setCol(0);
    grid->setColSel(0);
    grid->setSort(flexSortGenericAscending);
    if (grid->Cols() > 1)
        grid->setCol(1);
}

// Takes a function and not the collection itself, so that a failure to get the collection is
// caught here too and leaves just the header. The caller still has to finish the grid with
// endSorted.
void fillProperties(FlexGrid *grid, const std::function<ado::Properties &()> &properties)
{
    begin(grid, {2100, 1200}, QStringLiteral("Name\tValue"));
    goPastAndClear("a property list that fails part way shows the properties read so far", [&] {
        ado::Properties &collection = properties();
        for (int i = 0; i < collection.Count(); ++i)
            grid->AddItem(basFald::PrpLine(collection.Item(i)));
    });
}

} // namespace grids
