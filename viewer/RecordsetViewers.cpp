/*
 * Shows a recordset in one window and a single field in another. The recordset window reads its
 * boxes late-bound by caption, lists the fields with a mark on key columns, and opens connection,
 * command and field viewers through its toggles. The field viewer gets its field by the current
 * row of the fields grid, so the rows must keep the order of the Fields collection. The field
 * window reads its boxes the same way, then sets alignment and tool tips from the values just
 * shown, and spreads the attributes number over sixteen check boxes.
 */
#include "RecordsetViewers.h"

#include "ComError.h"
#include "Command.h"
#include "Connection.h"
#include "ConnectionViewers.h"
#include "Conversions.h"
#include "Field.h"
#include "FlexGrid.h"
#include "LateBinding.h"
#include "PropertyBox.h"
#include "Recordset.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>

namespace {

// A small key, drawn rather than shipped.
QPixmap drawKeyPicture()
{
    QPixmap picture(16, 16);
    // A new pixmap has undefined content; the transparent fill lets the cell's background show
    // around the key.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.5));
    p.setBrush(QColor(0xF0, 0xC0, 0x20));
    p.drawEllipse(QRectF(1.5, 4.5, 7, 7));
    p.drawLine(QPointF(8.5, 8), QPointF(14.5, 8));
    p.drawLine(QPointF(12.5, 8), QPointF(12.5, 11));
    p.drawLine(QPointF(14.5, 8), QPointF(14.5, 11));
    return picture;
}

// The read goes through readOrError, so that a field whose value fails still gets its row and the
// loop in Draw goes on.
QString valueText(const std::shared_ptr<ado::Field> &field)
{
    return PropertyBox::textOf(basFald::readOrError([&] { return field->Value(); }));
}

} // namespace

// ---- Recordset viewer ----

frmViewRec::frmViewRec()
    : ViewerForm("frmViewRec", QStringLiteral("Recordset Viewer"), 101, 6885, 8955, false, true)
    , keyPicture(drawKeyPicture())
{
    addMemoBox(25, QStringLiteral("ActiveConnection"), 120, 120, 3300, 1095);
    addMemoBox(2, QStringLiteral("Source"), 120, 1320, 3300, 1095);
    chkConView = addToggle(QStringLiteral("chkConView"), QStringLiteral("ConView"), 120, 2520,
                           [this] { chkConView_Click(); });
    chkCmdView = addToggle(QStringLiteral("chkCmdView"), QStringLiteral("CmdView"), 1200, 2520,
                           [this] { chkCmdView_Click(); });

    // Made directly and not by addBox, so it is not in the table of boxes: drawBoxes passes over
    // it and Draw has to set its value itself.
    txtActiveCommand = new PropertyBox(this, QStringLiteral("txtActiveCommand"),
                                       QStringLiteral("ActiveCommand"), false, 3, 1500);
    txtActiveCommand->place(3540, 120, 3225, 315);
    const char *const right[] = {"AbsolutePage", "AbsolutePosition",
                                 "DataMember",   "DataSource",
                                 "CacheSize",    "CursorLocation",
                                 "CursorType",   "LockType",
                                 "MaxRecords",   "MarshalOptions",
                                 "PageCount",    "PageSize",
                                 "RecordCount",  "Index",
                                 "StayInSync",   "State",
                                 "Status",       "EditMode",
                                 "Bookmark",     "BOF",
                                 "EOF",          "Filter",
                                 "Sort"};
    // The boxes of the right column are elements 0, 1 and 3 to 24 of the control array; 2 and 25 are
    // the source and the connection on the left.
    int index = 0;
    // At i = 2 the index jumps to 3, so DataMember becomes txtPrp3 and Sort, at i = 22, becomes
    // txtPrp24 with its top at 480 + 22 * 330 = 7740. Without the jump DataMember would take the
    // place of Source in the table of boxes.
    for (int i = 0; i < 23; ++i, ++index) {
        if (index == 2)
            ++index;
        addBox(index, QString::fromLatin1(right[i]), 3540, 480 + i * 330, 3225, 1500);
    }

    fgdFields = addGrid(QStringLiteral("fgdFields"), QStringLiteral("Fields"), 120, 2880, 3300, 2640);
    // The toggle lies over the right end of the grid's label and ends where the grid begins: 2865
    // + 255 = 2880 + 240 = 3120. It has to be made after the grid, because Qt stacks later
    // siblings on top and the label would otherwise cover it.
    chkFldView = addToggle(QStringLiteral("chkFldView"), QStringLiteral("FldView"), 2445, 2865,
                           [this] { chkFldView_Click(); });
    connect(fgdFields, &FlexGrid::Click, this, &frmViewRec::fgdFields_Click);
    fgdProperties =
        addGrid(QStringLiteral("fgdProperties"), QStringLiteral("Properties"), 120, 5640, 3300, 2700);
    addRefreshButton(120, 8460);
}

void frmViewRec::setObject(const Variant &object)
{
    Recordset = basFald::objectAs<ado::Recordset>(object);
}

void frmViewRec::Draw()
{
    // Stays null when the read fails. The same pointer is handed to the command viewer further
    // down, so one Draw asks the recordset for its command just once.
    std::shared_ptr<ado::Command> command;
    goPastAndClear("a recordset opened without a command has none to show; the box says Nothing",
                   [&] { command = basFald::need(Recordset).ActiveCommand(); });
    txtActiveCommand->setValue(command ? Variant(command->Name()) : Variant(QStringLiteral("Nothing")));

    // The tables are keyed by caption because the same number has a different name in each: 3 is
    // adUseClient for CursorLocation, but adOpenStatic for CursorType.
    static const EnumTables enums = {
        {QStringLiteral("CursorLocation"), {{3, "adUseClient"}, {2, "adUseServer"}}},
        {QStringLiteral("CursorType"),
         {{2, "adOpenDynamic"}, {0, "adOpenForwardOnly"}, {1, "adOpenKeyset"}, {3, "adOpenStatic"}}},
        {QStringLiteral("LockType"),
         {{4, "adLockBatchOptimistic"},
          {3, "adLockOptimistic"},
          {2, "adLockPessimistic"},
          {1, "adLockReadOnly"}}},
        {QStringLiteral("State"),
         {{0, "adStateClosed"},
          {2, "adStateConnecting"},
          {4, "adStateExecuting"},
          {8, "adStateFetching"},
          {1, "adStateOpen"}}},
        {QStringLiteral("Status"),
         {{4, "adRecDeleted"},
          {2, "adRecModified"},
          {16, "adRecInvalid"},
          {1, "adRecNew"},
          {0, "adRecOK"},
          {8, "adRecUnmodified"},
          {65536, "adRecPermissionDenied"}}},
        {QStringLiteral("EditMode"),
         {{2, "adEditAdd"}, {4, "adEditDelete"}, {1, "adEditInProgress"}, {0, "adEditNone"}}},
    };
    drawBoxes([this](const QString &name) { return getProperty(Recordset.get(), name); }, enums);

    grids::begin(fgdFields, {1100, 2200}, QStringLiteral("Name\tValue"));
    goPastAndClear("a field list that fails part way shows the fields read so far", [this] {
        for (const auto &field : basFald::need(Recordset).Fields()) {
            // Starts as false for each field, so a failed lookup of KEYCOLUMN cannot carry over
            // the answer of the field before.
            bool key = false;
            goPast("a provider without the key column property shows every field as a value",
                   [&] { key = CBool(field->Properties().Item(QStringLiteral("KEYCOLUMN")).Value()); });
            if (!key) {
                fgdFields->AddItem(field->Name() + u'\t' + valueText(field));
                continue;
            }
            fgdFields->AddItem(QStringLiteral("   ") + field->Name() + u'\t' + valueText(field));
            // AddItem appends, so the new row is the last one: after the header and two fields,
            // Rows() is 4 and the row is 3. The picture goes to the current cell, hence row and
            // column are set first. This also moves the current row that the field viewer reads.
            fgdFields->setRow(fgdFields->Rows() - 1);
            fgdFields->setCol(0);
            fgdFields->setCellPictureAlignment(flexAlignRightCenter);
            fgdFields->setCellPicture(keyPicture);
        }
    });
    // The rows are not sorted here, unlike in the properties grid: chkFldView_Click takes the row
    // number as the field's position, and sorting would make it open the wrong field.
    grids::fixHeader(fgdFields);

    grids::fillProperties(fgdProperties,
                          [this]() -> ado::Properties & { return basFald::need(Recordset).Properties(); });
    grids::endSorted(fgdProperties);

    // Refreshes the command viewer only while its toggle is down, with the command already read
    // above. The connection viewer is not refreshed by Draw.
    if (chkCmdView->isChecked()) {
        goPastAndClear("a command viewer that cannot be made leaves its box unticked in effect; the "
                       "recordset is still shown",
                       [&] {
                           auto *w = subViewer<frmViewCmd>(commandViewer);
                           w->Command = command;
                           w->Draw();
                       });
    }
    // Has to follow the field loop, since it picks the field by the current row of the grid just
    // rebuilt.
    goPastAndClear("a field viewer that cannot be made leaves the recordset's own window as it is",
                   [this] { chkFldView_Click(); });
}

void frmViewRec::chkConView_Click()
{
    runToggle<frmViewCon>(chkConView, connectionViewer, [this](frmViewCon *w) {
        // Without a recordset the viewer gets a null connection, and no call is made through the
        // empty pointer.
        w->Connection = Recordset ? Recordset->ActiveConnection() : nullptr;
    });
}

void frmViewRec::chkCmdView_Click()
{
    runToggle<frmViewCmd>(chkCmdView, commandViewer, [this](frmViewCmd *w) {
        w->Command = Recordset ? Recordset->ActiveCommand() : nullptr;
    });
}

void frmViewRec::chkFldView_Click()
{
    runToggle<frmViewFld>(chkFldView, fieldViewer, [this](frmViewFld *w) {
        // Row 0 is the header, so row 1 stands for field 0 and row 3 for field 2.
        w->Field = basFald::need(Recordset).Fields().Item(fgdFields->Row() - 1);
    });
}

// The grid's signal is connected directly, without the guard that addToggle puts round its
// handlers. The step therefore has its own, as an exception must not leave a slot into Qt's event
// loop.
void frmViewRec::fgdFields_Click()
{
    if (!chkFldView->isChecked())
        return;
    goPastAndClear("a field viewer that cannot be made leaves the recordset's own window as it is",
                   [this] { chkFldView_Click(); });
}

// ---- Field viewer ----

frmViewFld::frmViewFld()
    : ViewerForm("frmViewFld", QStringLiteral("Field Viewer"), 101, 7335, 7065, false, true)
{
    const char *const left[] = {"Name", "Value", "OriginalValue", "UnderlyingValue"};
    for (int i = 0; i < 4; ++i)
        addBox(i, QString::fromLatin1(left[i]), 120, 120 + i * 360, 3480, 1400);
    const char *const right[] = {"Type", "DefinedSize", "ActualSize", "NumericScale", "Precision"};
    for (int i = 0; i < 5; ++i)
        addBox(4 + i, QString::fromLatin1(right[i]), 3720, 120 + i * 360, 3495, 1400);

    Frame1 = new AttributeBox(client());
    // The frame gets its size before the bits are added, because addBit widens it where a caption
    // needs more room; placing it afterwards would take that width back. Positions inside it count
    // from the frame's own corner.
    place(Frame1, 120, 2040, 3480, 4440);
    txtAttributes = Frame1->txtAttributes;
    place(txtAttributes, 120, 240, 3240, 255);
    const char *const captions[] = {"1",
                                    "adFldMayDefer = 2",
                                    "adFldUpdatable = 4",
                                    "adFldUnknownUpdatable = 8",
                                    "adFldFixed = 16",
                                    "adFldIsNullable = 32",
                                    "adFldMayBeNull = 64",
                                    "adFldLong = 128",
                                    "adFldRowID = 256",
                                    "adFldRowVersion = 512",
                                    "1024",
                                    "2048",
                                    "adFldCacheDeferred = 4096",
                                    "8192",
                                    "adFldNegativeScale = 16384",
                                    "adFldKeyColumn = 32768"};
    // Box i stands for 1 << i, up to 32768 at i = 15. The last box starts at 570 + 15 * 225 = 3945
    // and ends at 4170, within the frame's height of 4440.
    for (int i = 0; i < 16; ++i) {
        chkProp[i] = Frame1->addBit(QString::fromLatin1(captions[i]), 1 << i, 120, 570 + i * 225, 3240);
        // The sixteen boxes share one object name, so a single box is reached through the array
        // and not by name.
        chkProp[i]->setObjectName(QStringLiteral("chkProp"));
        QPalette black = chkProp[i]->palette();
        // Without a colour group the call sets active, inactive and disabled alike, so the
        // captions are black in each state.
        black.setColor(QPalette::WindowText, Qt::black);
        chkProp[i]->setPalette(black);
    }

    fgdProperties =
        addGrid(QStringLiteral("fgdProperties"), QStringLiteral("Properties"), 3720, 2040, 3495, 4440);
    addRefreshButton(120, 6600);
}

void frmViewFld::setObject(const Variant &object)
{
    Field = basFald::objectAs<ado::Field>(object);
}

void frmViewFld::Draw()
{
    drawBoxes([this](const QString &name) { return getProperty(Field.get(), name); },
              {{QStringLiteral("Type"), basFald::dataTypeNames()}});
    // Has to follow drawBoxes, since Value() returns what that call stored. The names must be
    // captions given in the constructor, as box() returns null for others.
    for (const char *name : {"Value", "OriginalValue", "UnderlyingValue"}) {
        PropertyBox *b = box(QString::fromLatin1(name));
        const Variant value = b->Value();
        // Strings are set to the left; other types, Null and Empty included, to the right.
        b->setAlignment(value.vt() == vbString ? 0 : 1);
        b->setToolTipText(QStringLiteral("The type of ") + b->Caption() + QStringLiteral(" is ") +
                          QString::fromLatin1(varTypeName(value.vt())));
    }

    grids::fillProperties(fgdProperties,
                          [this]() -> ado::Properties & { return basFald::need(Field).Properties(); });
    grids::endSorted(fgdProperties);

    goPastAndClear("a field that cannot give its attributes shows none ticked",
                   [this] { Frame1->setAttributes(basFald::need(Field).Attributes()); });
}
