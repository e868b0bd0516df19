/*
 * Fills three windows that show an index, a key and a procedure. Each constructor lays out
 * captioned boxes and grids in twips, and each caption doubles as the name of the property that
 * Draw reads for that box. Draw refills the boxes through drawBoxes and rebuilds each grid from
 * its header, so rows of an earlier run do not remain. A failing property shows its error in its
 * own box, while a failing column list keeps the rows read so far.
 */
#include "IndexViewers.h"

#include "ComError.h"
#include "Command.h"
#include "ConnectionViewers.h"
#include "FlexGrid.h"
#include "Index.h"
#include "Key.h"
#include "LateBinding.h"
#include "Procedure.h"
#include "PropertyBox.h"

using basFald::need;

// ---- Index viewer ----

frmViewIdx::frmViewIdx()
    : ViewerForm("frmViewIdx", QStringLiteral("Index Viewer"), 101, 7725, 5370, false, true)
{
    fgdColumns = addGrid(QStringLiteral("fgdColumns"), QStringLiteral("Columns"), 120, 120, 3600, 4680);
    const char *const boxes[] = {"Name", "PrimaryKey", "Unique", "Clustered", "IndexNulls"};
    // Boxes are 360 twips apart and 315 high: the fifth starts at 120 + 4 * 360 = 1560 and ends at
    // 1875, just above the properties grid at 1920.
    for (int i = 0; i < 5; ++i)
        addBox(i, QString::fromLatin1(boxes[i]), 3840, 120 + i * 360, 3765, 1300);
    fgdProperties =
        addGrid(QStringLiteral("fgdProperties"), QStringLiteral("Properties"), 3840, 1920, 3765, 2880);
    addRefreshButton(120, 4920);
}

void frmViewIdx::Draw()
{
    drawBoxes([this](const QString &name) { return need(Index).property(name); },
              {{QStringLiteral("IndexNulls"),
                {{0, "adIndexNullsAllow"},
                 {1, "adIndexNullsDisallow"},
                 {2, "adIndexNullsIgnore"},
                 {4, "adIndexNullsIgnoreAny"}}}});

    static const basFald::EnumTable sortOrders = {{1, "adSortAscending"}, {2, "adSortDescending"}};
    grids::begin(fgdColumns, {2000, 1300}, QStringLiteral("Name\tSortOrder"));
    goPastAndClear("a column list that fails part way shows the columns read so far", [this] {
        for (const auto &column : need(Index).Columns()) {
            // The order goes into a Variant so that NameEnum can look it up in the table, where 2
            // is adSortDescending; textOf then makes the cell's text of it.
            Variant order(int32_t(column->SortOrder()));
            basFald::NameEnum(order, sortOrders);
            fgdColumns->AddItem(column->Name() + u'\t' + PropertyBox::textOf(order));
        }
    });
    // Sorts the rows by column name, so the grid does not tell the order of the columns within the
    // index.
    grids::endSorted(fgdColumns);

    grids::fillProperties(fgdProperties, [this]() -> ado::Properties & { return need(Index).Properties(); });
    grids::endSorted(fgdProperties);
}

// ---- Key viewer ----

frmViewKey::frmViewKey()
    : ViewerForm("frmViewKey", QStringLiteral("Key Viewer"), 101, 6885, 2520, false, true)
{
    fgdColumns = addGrid(QStringLiteral("fgdColumns"), QStringLiteral("Columns"), 120, 120, 3300, 1800);
    const char *const boxes[] = {"Name", "Type", "RelatedTable", "UpdateRule", "DeleteRule"};
    for (int i = 0; i < 5; ++i)
        addBox(i, QString::fromLatin1(boxes[i]), 3540, 120 + i * 360, 3225, 1300);
    addRefreshButton(120, 2040);
}

void frmViewKey::Draw()
{
    // One table serves both rule boxes: 1 is adRICascade for UpdateRule and DeleteRule alike.
    static const basFald::EnumTable rules = {
        {0, "adRINone"}, {3, "adRISetDefault"}, {2, "adRISetNull"}, {1, "adRICascade"}};
    drawBoxes([this](const QString &name) { return need(Key).property(name); },
              {{QStringLiteral("Type"), {{2, "adKeyForeign"}, {1, "adKeyPrimary"}, {3, "adKeyUnique"}}},
               {QStringLiteral("UpdateRule"), rules},
               {QStringLiteral("DeleteRule"), rules}});

    grids::begin(fgdColumns, {2000, 1300}, QStringLiteral("Name\tRelatedColumn"));
    goPastAndClear("a column list that fails part way shows the columns read so far", [this] {
        for (const auto &column : need(Key).Columns())
            fgdColumns->AddItem(column->Name() + u'\t' + column->RelatedColumn());
    });
    grids::endSorted(fgdColumns);
}

// ---- Procedure viewer ----

frmViewPrc::frmViewPrc()
    : ViewerForm("frmViewPrc", QStringLiteral("Procedure Viewer"), 101, 6300, 5370, false, true)
{
    addBox(0, QStringLiteral("Name"), 120, 120, 3000, 1000);
    addBox(2, QStringLiteral("DateCreated"), 3240, 120, 2940, 1300);
    addBox(3, QStringLiteral("DateModified"), 3240, 480, 2940, 1300);
    chkCmdView = addToggle(QStringLiteral("chkCmdView"), QStringLiteral("CmdView"), 5205, 840,
                           [this] { chkCmdView_Click(); });
    addMemoBox(1, QStringLiteral("Command"), 120, 1200, 6060, 3600);
    addRefreshButton(120, 4920);
}

void frmViewPrc::Draw()
{
    // The value of Command is an object, and its CommandText is read inside the same callback, so
    // a failure of either read is shown in the Command box.
    drawBoxes([this](const QString &name) {
        const Variant value = need(Procedure).property(name);
        // The command's text rather than the command.
        if (name == QLatin1String("Command"))
            return getProperty(value.object(), QStringLiteral("CommandText"));
        return value;
    });
    goPastAndClear("a command viewer that cannot be made leaves the procedure's window as it is",
                   [this] { chkCmdView_Click(); });
}

// Runs both from a click on the toggle and at the end of Draw; the lambda asks the procedure for
// its command anew, so the viewer is not given one kept from before.
void frmViewPrc::chkCmdView_Click()
{
    runToggle<frmViewCmd>(chkCmdView, commandViewer,
                          [this](frmViewCmd *w) { w->Command = need(Procedure).Command(); });
}
