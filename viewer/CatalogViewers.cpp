/*
 * Shows a catalog in linked windows, each drawn from the live object it holds. Draw reads the
 * lists under goPastAndClear, so one list that fails does not keep the next from being filled. A
 * click on a grid or on its toggle looks up the current member and hands it on through runToggle:
 * from the catalog to a table or procedure, from a table to a column, index or key. The column
 * window also writes edited values back into its column. Table and Column must be set before their
 * windows draw.
 */
#include "CatalogViewers.h"

#include "Catalog.h"
#include "ComError.h"
#include "Convert.h"
#include "FlexGrid.h"
#include "IndexViewers.h"
#include "Presenter.h"
#include "PropertyBox.h"

#include <QRegularExpression>

using basFald::need;

namespace {

// The name of the member of a catalog collection in the grid's current cell, or of its current row.
QString currentName(FlexGrid *grid)
{
    // A grid with nothing below its fixed rows has no member to name. With one header row, Rows 1
    // against FixedRows 1 raises the error; the click handlers call this inside goPast or
    // goPastAndClear, which take it up.
    if (grid->Rows() <= grid->FixedRows())
        raiseError(vbErr::InvalidProcedureCall);
    // The name is in column 0, whichever column was clicked.
    return grid->TextMatrix(grid->Row(), 0);
}

// Lists the names of a collection in one column without a header, sorted. It works on any
// collection that can be iterated and whose members have a Name.
template<typename Collection> void fillNames(FlexGrid *grid, Collection &collection)
{
    // Dropping all rows first lets Draw run again without listing the names twice.
    grid->setRows(0);
    grid->setCols(1);
    grid->setFixedCols(0);
    grid->setColWidth(0, 2200);
    goPastAndClear("a collection that fails part way lists the members read so far", [&] {
        for (const auto &member : collection)
            grid->AddItem(member->Name());
    });
    // Col and ColSel make column 0 the sort key. An empty list has no cell to select, so it skips
    // this step.
    if (grid->Rows() > 0) {
        grid->setCol(0);
        grid->setColSel(0);
        grid->setSort(flexSortGenericAscending);
    }
}

} // namespace

// The tab separates the grid's two columns. A primary key PK_Line on Order and Pos that is also
// unique gives "PK_Line", a tab and "PU(Order, Pos)"; an index that is neither shows the
// parentheses alone.
QString indexLine(const QString &name, bool primaryKey, bool unique, const QStringList &columns)
{
    return name + u'\t' + (primaryKey ? QStringLiteral("P") : QString()) +
           (unique ? QStringLiteral("U") : QString()) + u'(' + columns.join(QStringLiteral(", ")) + u')';
}

Variant editedValue(const QString &answer)
{
    // An empty answer gets a null character here, which is not taken for the start of a number, so
    // it goes straight to the conversion.
    const QChar first = answer.isEmpty() ? QChar() : answer.at(0);
    // The first character alone decides whether the number check applies: "12abc" is checked and
    // refused, while "abc" passes on to varCstrBasic unchecked.
    const bool number = first == u'+' || first == u'-' || first == u'.' || first == u'&' || first.isDigit();
    if (number) {
        // Accepts decimals such as "3.", ".5" and "-1.5e3", hexadecimal such as "&HFF&", and octal
        // as "&O17" or "&17". A sign before "&", a comma as in "1,5" or a second point as in
        // "1.2.3" does not match.
        static const QRegularExpression whole(QStringLiteral(
            "^(?:[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?|&[Hh][0-9A-Fa-f]+&?|&[Oo]?[0-7]+&?)$"));
        if (!whole.match(answer).hasMatch())
            raiseError(vbErr::TypeMismatch, QStringLiteral("\"%1\" is not a number.").arg(answer));
    }
    return Convert::instance().varCstrBasic(answer);
}

// ---- Catalog viewer ----

frmViewCat::frmViewCat()
    : ViewerForm("frmViewCat", QStringLiteral("Catalog Viewer"), 101, 7905, 8955, false, true)
    , Catalog(std::make_shared<adox::Catalog>())
{
    // The numbers are left, top, width and height in twips. Each toggle is placed over the upper
    // right part of the grid it belongs to.
    fgdTables = addGrid(QStringLiteral("fgdTables"), QStringLiteral("Tables"), 120, 120, 3780, 4980);
    chkTblView = addToggle(QStringLiteral("chkTblView"), QStringLiteral("TblView"), 2925, 105,
                           [this] { chkTblView_Click(); });
    fgdViews = addGrid(QStringLiteral("fgdViews"), QStringLiteral("Views"), 120, 5220, 3780, 3120);
    chkViwView = addToggle(QStringLiteral("chkViwView"), QStringLiteral("ViwView"), 2925, 5205, [] {});
    fgdProcedures =
        addGrid(QStringLiteral("fgdProcedures"), QStringLiteral("Procedures"), 4005, 120, 3780, 2880);
    chkPrcView = addToggle(QStringLiteral("chkPrcView"), QStringLiteral("PrcView"), 6810, 105,
                           [this] { chkPrcView_Click(); });
    fgdUsers = addGrid(QStringLiteral("fgdUsers"), QStringLiteral("Users"), 4005, 3120, 3780, 2520);
    chkUsrView = addToggle(QStringLiteral("chkUsrView"), QStringLiteral("UsrView"), 6810, 3105, [] {});
    fgdGroups = addGrid(QStringLiteral("fgdGroups"), QStringLiteral("Groups"), 4005, 5760, 3780, 2580);
    chkGrpView = addToggle(QStringLiteral("chkGrpView"), QStringLiteral("GrpView"), 6810, 5745, [] {});
    // These lists have no header, so row 0 is already a member; currentName relies on FixedRows
    // being 0 to accept it.
    for (FlexGrid *grid : {fgdTables, fgdViews, fgdProcedures, fgdUsers, fgdGroups})
        grid->setFixedRows(0);
    // A click on a name runs the same slot as the toggle, so both ways lead through one runToggle
    // call.
    connect(fgdTables, &FlexGrid::Click, this, &frmViewCat::chkTblView_Click);
    connect(fgdProcedures, &FlexGrid::Click, this, &frmViewCat::chkPrcView_Click);
    addRefreshButton(120, 8460);
}

std::shared_ptr<adox::Catalog> frmViewCat::catalog()
{
    if (!Catalog)
        Catalog = std::make_shared<adox::Catalog>();
    return Catalog;
}

void frmViewCat::Draw()
{
    // The pointer returned by catalog() is a temporary, but the member Catalog keeps its own
    // share, so the reference stays valid through the five lists.
    adox::Catalog &c = *catalog();
    fillNames(fgdTables, c.Tables());
    fillNames(fgdViews, c.Views());
    fillNames(fgdProcedures, c.Procedures());
    fillNames(fgdUsers, c.Users());
    fillNames(fgdGroups, c.Groups());
}

void frmViewCat::chkTblView_Click()
{
    // The table is looked up by name, not by row number, because fillNames has sorted the grid and
    // its order need not be the collection's. An empty grid raises inside this guard.
    goPastAndClear("a table viewer that cannot be made leaves the catalog's window as it is", [this] {
        runToggle<frmViewTbl>(chkTblView, tableViewer, [this](frmViewTbl *w) {
            w->Table = catalog()->Tables().Item(currentName(fgdTables));
        });
    });
}

void frmViewCat::chkPrcView_Click()
{
    goPastAndClear("a procedure viewer that cannot be made leaves the catalog's window as it is", [this] {
        runToggle<frmViewPrc>(chkPrcView, procedureViewer, [this](frmViewPrc *w) {
            w->Procedure = catalog()->Procedures().Item(currentName(fgdProcedures));
        });
    });
}

// ---- Table viewer ----

frmViewTbl::frmViewTbl()
    : ViewerForm("frmViewTbl", QStringLiteral("Table Viewer"), 101, 7725, 7020, false, true)
{
    fgdColumns = addGrid(QStringLiteral("fgdColumns"), QStringLiteral("Columns"), 120, 120, 3720, 3480);
    chkClmView = addToggle(QStringLiteral("chkClmView"), QStringLiteral("ClmView"), 2865, 105,
                           [this] { chkClmView_Click(); });
    // Each caption is also the property name that Draw's callback passes to the table, so renaming
    // a box changes what is read.
    const char *const boxes[] = {"Name", "Type", "DateCreated", "DateModified"};
    for (int i = 0; i < 4; ++i)
        addBox(i, QString::fromLatin1(boxes[i]), 3960, 120 + i * 360, 3645, 1300);
    fgdProperties =
        addGrid(QStringLiteral("fgdProperties"), QStringLiteral("Properties"), 3960, 1560, 3645, 2040);
    fgdIndexes = addGrid(QStringLiteral("fgdIndexes"), QStringLiteral("Indexes"), 120, 3720, 3720, 2760);
    chkIdxView = addToggle(QStringLiteral("chkIdxView"), QStringLiteral("IdxView"), 2865, 3705,
                           [this] { chkIdxView_Click(); });
    fgdKeys = addGrid(QStringLiteral("fgdKeys"), QStringLiteral("Keys"), 3960, 3720, 3645, 2760);
    chkKeyView = addToggle(QStringLiteral("chkKeyView"), QStringLiteral("KeyView"), 6630, 3705,
                           [this] { chkKeyView_Click(); });
    connect(fgdColumns, &FlexGrid::Click, this, &frmViewTbl::chkClmView_Click);
    connect(fgdIndexes, &FlexGrid::Click, this, &frmViewTbl::chkIdxView_Click);
    connect(fgdKeys, &FlexGrid::Click, this, &frmViewTbl::chkKeyView_Click);
    addRefreshButton(120, 6555);
}

void frmViewTbl::Draw()
{
    // need is called anew for each value, and raising for a missing table is left to it.
    drawBoxes([this](const QString &name) { return need(Table).property(name); });

    grids::begin(fgdColumns, {2100, 1200}, QStringLiteral("Name\tType"));
    goPastAndClear("a column list that fails part way shows the columns read so far", [this] {
        for (const auto &column : need(Table).Columns()) {
            // TypeMap changes its argument in place, so the type code is put into a Variant of its
            // own and the mapped result is what gets shown.
            Variant type(int32_t(column->Type()));
            basFald::TypeMap(type);
            fgdColumns->AddItem(column->Name() + u'\t' + PropertyBox::textOf(type));
        }
    });
    grids::endSorted(fgdColumns);

    grids::begin(fgdIndexes, {2100, 1200}, QStringLiteral("Name\t"));
    goPastAndClear("an index list that fails part way shows the indexes read so far", [this] {
        for (const auto &index : need(Table).Indexes()) {
            // One index can span several columns; their names are gathered in the collection's
            // order and joined by indexLine into a single cell.
            QStringList columns;
            for (const auto &column : index->Columns())
                columns << column->Name();
            fgdIndexes->AddItem(indexLine(index->Name(), index->PrimaryKey(), index->Unique(), columns));
        }
    });
    grids::fixHeader(fgdIndexes);

    // The rows must stay in the order of the collection, because chkKeyView_Click finds a key by
    // its row number. Sorting this grid would open the wrong key.
    grids::begin(fgdKeys, {2100, 1200}, QStringLiteral("Name\t"));
    goPastAndClear("a key list that fails part way shows the keys read so far", [this] {
        for (const auto &key : need(Table).Keys())
            fgdKeys->AddItem(key->Name() + u'\t');
    });
    grids::fixHeader(fgdKeys);

    // The properties are passed as a function, so a missing table raises when fillProperties asks
    // for them and not while its arguments are being built.
    grids::fillProperties(fgdProperties, [this]() -> ado::Properties & { return need(Table).Properties(); });
    grids::endSorted(fgdProperties);
}

void frmViewTbl::chkClmView_Click()
{
    goPastAndClear("a column viewer that cannot be made leaves the table's window as it is", [this] {
        runToggle<frmViewClm>(chkClmView, columnViewer, [this](frmViewClm *w) {
            w->Column = need(Table).Columns().Item(currentName(fgdColumns));
        });
    });
}

void frmViewTbl::chkIdxView_Click()
{
    goPastAndClear("an index viewer that cannot be made leaves the table's window as it is", [this] {
        runToggle<frmViewIdx>(chkIdxView, indexViewer, [this](frmViewIdx *w) {
            w->Index = need(Table).Indexes().Item(currentName(fgdIndexes));
        });
    });
}

void frmViewTbl::chkKeyView_Click()
{
    // Row 0 is the header, so row 1 stands for item 0 and row 3 for item 2.
    goPastAndClear("a key viewer that cannot be made leaves the table's window as it is", [this] {
        runToggle<frmViewKey>(chkKeyView, keyViewer, [this](frmViewKey *w) {
            w->Key = need(Table).Keys().Item(fgdKeys->Row() - 1);
        });
    });
}

// ---- Column viewer ----

frmViewClm::frmViewClm()
    : ViewerForm("frmViewClm", QStringLiteral("Column Viewer"), 101, 6885, 6240, false, true)
{
    fgdProperties =
        addGrid(QStringLiteral("fgdProperties"), QStringLiteral("Properties"), 120, 120, 3540, 5520);
    const char *const boxes[] = {"Name",         "Type",      "Attributes",    "DefinedSize",
                                 "NumericScale", "Precision", "RelatedColumn", "SortOrder"};
    // The boxes stand 360 twips apart: the first at 120, the eighth at 120 + 7 * 360 = 2640.
    for (int i = 0; i < 8; ++i)
        addBox(i, QString::fromLatin1(boxes[i]), 3780, 120 + i * 360, 2985, 1300);
    connect(fgdProperties, &FlexGrid::DblClick, this, &frmViewClm::fgdProperties_DblClick);
    addRefreshButton(120, 5760);
}

void frmViewClm::Draw()
{
    // Attributes is a set of flags, but the table is keyed by the whole value, so 3, the sum of 1
    // and 2, has its own entry.
    static const EnumTables enums = {
        {QStringLiteral("Type"), basFald::dataTypeNames()},
        {QStringLiteral("Attributes"),
         {{1, "adColFixed"}, {2, "adColNullable"}, {3, "adColFixed+adColNullable"}}},
    };
    drawBoxes([this](const QString &name) { return need(Column).property(name); }, enums);
    grids::fillProperties(fgdProperties, [this]() -> ado::Properties & { return need(Column).Properties(); });
    grids::endSorted(fgdProperties);
}

void frmViewClm::fgdProperties_DblClick()
{
    // Points into the column's own collection and is not owned here; it is set only when the
    // lookup below succeeds.
    ado::Property *property = nullptr;
    QString name;
    // A grid with only its header raises in currentName, and that ends the edit without a message.
    if (!goPast("no property is selected, so there is nothing to edit", [&] {
            name = currentName(fgdProperties);
            property = &need(Column).Properties().Item(name);
        })) {
        Err().Clear();
        return;
    }
    // The value is offered as a Basic literal, the form that editedValue reads back, so an answer
    // left as it stands can be parsed again.
    QString proposed;
    goPastAndClear("a value without a literal is offered as an empty text to type",
                   [&] { proposed = Convert::instance().strBasicCvar(property->Value()); });
    const QString answer = InputBox(name, QStringLiteral("Edit Property"), proposed);
    if (answer.isEmpty())
        return;
    // Parsing and writing share one guard, so a malformed number and a value the property refuses
    // are reported in the same way.
    if (!goPast("the failure is shown in the message just below",
                [&] { property->setValue(editedValue(answer)); })) {
        // The error is copied before Clear empties the shared object, since the message still
        // needs its text and help fields.
        const ErrObject failed = Err();
        Err().Clear();
        MsgBox(failed.Description, vbCritical + (failed.HelpFile.isEmpty() ? 0 : vbMsgBoxHelpButton),
               QStringLiteral("Edit Property"), failed.HelpFile, failed.HelpContext);
        return;
    }
    // The cell shows the value read back from the property, not the typed answer, so it tells what
    // the column now holds.
    const int row = fgdProperties->Row();
    goPastAndClear(
        "a value that cannot be read again leaves the cell's former text; the property itself was set",
        [&] { fgdProperties->setTextMatrix(row, 1, PropertyBox::textOf(property->Value())); });
}
