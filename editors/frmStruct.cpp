#include "frmStruct.h"

#include "AlterRun.h"
#include "CConnection.h"
#include "CNode.h"
#include "CScribbleBlock.h"
#include "CTree.h"
#include "Catalog.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Convert.h"
#include "DataBases.h"
#include "Dialect.h"
#include "Driver.h"
#include "FlexGrid.h"
#include "Global.h"
#include "Images.h"
#include "MdiForm.h"
#include "Presenter.h"
#include "Recordset.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "TableDesignCatalog.h"
#include "TableWindows.h"
#include "TreeNodes.h"
#include "frmSqlCommand.h"
#include "frmTab.h"
#include "grd.h"
#include "txt.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Global;
using namespace TableDesign;

namespace {

enum GridCol {
    ColName = 1,
    ColType,
    ColSize,
    ColScale,
    ColNullable,
    ColUnique,
    ColForeign,
    ColPosition,
    ColImport
};

const char *const kCaptions[] = {"Name",   "Type",    "Size", "Scale",      "Nullable",
                                 "Unique", "Foreign", "",     "Import from"};
const int kWidths[] = {1515, 1230, 480, 480, 960, 855, 1680, 15, 1335};

std::shared_ptr<StdDataFormat> optionFormat(const QString &text)
{
    auto format = std::make_shared<StdDataFormat>();
    format->setType(StdDataFormat::fmtCustom);
    format->setFormat(text);
    return format;
}

QPointer<frmStruct> &sharedPtr()
{
    static QPointer<frmStruct> instance;
    return instance;
}

} // namespace

frmStruct::frmStruct(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmStruct"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCaption(QStringLiteral("Table Structure"));
    // The picture of Design on the main window's toolbar.
    setIcon(Images::toolbarImage(QStringLiteral("Design")));
    Move(-1, -1, 9915, 4755);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grd = new grd(central);
    m_grd->setObjectName(QStringLiteral("grd1"));
    layout->addWidget(m_grd, 1);

    auto *strip = new QWidget(central);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 4, 4, 4);
    m_picture1 = new QWidget(strip);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    auto *buttons = new QHBoxLayout(m_picture1);
    buttons->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](QWidget *owner, const char *name, const QString &caption, const QString &tip) {
        auto *b = new QPushButton(caption, owner);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        return b;
    };
    m_cmdAppend = button(m_picture1, "cmdAppend", QStringLiteral("Append"),
                         QStringLiteral("Append a column to the end of the list"));
    m_cmdInsert = button(m_picture1, "cmdInsert", QStringLiteral("Insert"),
                         QStringLiteral("Insert a column at the current position of the list"));
    m_cmdDelete =
        button(m_picture1, "cmdDelete", QStringLiteral("Delete"), QStringLiteral("Delete the marked column"));
    m_cmdUp = button(m_picture1, "cmdUpDown0", QStringLiteral("\u25b2"),
                     QStringLiteral("Move the marked column one line up"));
    m_cmdDown = button(m_picture1, "cmdUpDown2", QStringLiteral("\u25bc"),
                       QStringLiteral("Move the marked column one line down"));
    // The arrow buttons are as wide as they are high, so that the window fits its opening width with all
    // of its buttons.
    for (QPushButton *b : {m_cmdUp, m_cmdDown})
        b->setFixedWidth(b->sizeHint().height());
    for (QPushButton *b : {m_cmdAppend, m_cmdInsert, m_cmdDelete, m_cmdUp, m_cmdDown})
        buttons->addWidget(b);
    row->addWidget(m_picture1);
    row->addStretch(1);
    m_cmdAlterTable = button(strip, "cmdAlterTable", QStringLiteral("Alter Table"),
                             QStringLiteral("Alter the design of this table"));
    m_cmdAlterTable->setVisible(false);
    m_cmdAlterTable->setEnabled(false);
    m_cmdCreateTable = button(strip, "cmdCreateTable", QStringLiteral("Create Table"),
                              QStringLiteral("Create a new table using this structure"));
    m_cmdCancel = button(strip, "cmdCancel", QStringLiteral("Cancel"),
                         QStringLiteral("Stop creating or altering the table"));
    m_cmdCancel->setVisible(false);
    row->addWidget(m_cmdCancel);
    row->addWidget(m_cmdAlterTable);
    row->addWidget(m_cmdCreateTable);
    layout->addWidget(strip);
    setCentralWidget(central);

    connect(m_cmdAppend, &QPushButton::clicked, this, &frmStruct::cmdAppend_Click);
    connect(m_cmdInsert, &QPushButton::clicked, this, &frmStruct::cmdInsert_Click);
    connect(m_cmdDelete, &QPushButton::clicked, this, &frmStruct::cmdDelete_Click);
    connect(m_cmdUp, &QPushButton::clicked, this, [this] { cmdUpDown_Click(0); });
    connect(m_cmdDown, &QPushButton::clicked, this, [this] { cmdUpDown_Click(2); });
    connect(m_cmdCreateTable, &QPushButton::clicked, this, &frmStruct::cmdCreateTable_Click);
    connect(m_cmdAlterTable, &QPushButton::clicked, this, &frmStruct::cmdAlterTable_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmStruct::cmdCancel_Click);
    connect(m_grd, &grd::Change, this, &frmStruct::grd1_Change);
    connect(m_grd, &grd::BeforeCellEditorEnter, this, &frmStruct::grd1_BeforeCellEditorEnter);
    // A type name this database does not know is refused as the person leaves the cell, as any cell
    // refuses a text it cannot take: they stay with the name as typed, and Esc puts the type back.
    m_grd->setCellCheck([this](int col, const QString &text) {
        // A size or scale the row's type does not take is refused here, not by the engine.
        if (col == ColSize || col == ColScale) {
            const DesignRow row = RowSnapshot(m_grd->Row());
            return col == ColSize ? m_types.SizeRefusal(row.typeCode, row.typeLabel, text)
                                  : m_types.ScaleRefusal(row.typeCode, row.typeLabel, text);
        }
        if (col != ColType)
            return QString();
        const QString typed = text.trimmed();
        // A new row's type may stay empty while the person goes past it; a column that has a type
        // keeps one.
        if (typed.isEmpty())
            return m_grd->Text(m_grd->Row(), ColType).trimmed().isEmpty()
                       ? QString()
                       : QStringLiteral("The column needs a type. Pick one from the list or type one of its "
                                        "names.");
        const TypedType split = SplitTypedType(typed);
        const auto known = m_types.resolve(split.name);
        if (known && split.sized) {
            // "text(10)": the size as the Size cell would take it.
            const QString refused = m_types.SizeRefusal(known->second, known->first, CStr(split.size));
            if (!refused.isEmpty())
                return refused;
            if (!split.scale.isNull())
                return m_types.ScaleRefusal(known->second, known->first, CStr(split.scale));
        }
        if (known)
            return QString();
        return QStringLiteral("\"%1\" is not a type of this database. Pick a type from the list or type one "
                              "of its names.")
            .arg(typed);
    });
    connect(m_grd, &grd::AfterAddNew, this, &frmStruct::grd1_AfterAddNew);

    m_grd->setCols(9);
    m_grd->setCaptionRow(true);
    m_grd->setCaptionCol(false);
    m_grd->setRows(1);
    for (int c = 1; c <= 9; ++c)
        m_grd->letValue(0, c, QString::fromLatin1(kCaptions[c - 1]));
    // Each column at least as wide as its caption with the room a cell leaves around its text.
    const QFontMetrics captions(m_grd->font());
    SafeArray widths(vbVariant, 1, 9);
    for (int c = 1; c <= 9; ++c) {
        const QString caption = QString::fromLatin1(kCaptions[c - 1]);
        const int room = caption.isEmpty() ? 0 : pixelsToTwipsX(captions.horizontalAdvance(caption) + 12);
        widths.set(c, int32_t(std::max(kWidths[c - 1], room)));
    }
    goPastAndClear("the grid keeps its default widths", [&] { m_grd->setColWidths(Variant(widths)); });
}

frmStruct::~frmStruct() = default;

frmStruct *frmStruct::create()
{
    auto *f = new frmStruct;
    if (MdiForm *host = frmTab::host())
        f->setMdiParent(host);
    f->Load();
    return f;
}

frmStruct *frmStruct::sharedInstance()
{
    QPointer<frmStruct> &instance = sharedPtr();
    // A window on its way out (its deletion waits for the event loop) cannot be shown again, nor one that
    // is making its table.
    if (!instance || instance->isUnloading() || instance->busy())
        instance = create();
    return instance;
}

void frmStruct::Form_Load()
{
    Move(-1, -1, 7710);
    setColumnSettings();
}

void frmStruct::setColumnSettings()
{
    goPastAndClear(
        "a setting the grid refuses leaves that column as plain text, still editable and checked before it "
        "is used",
        [&] {
            // The type as its name: a name typed with its size ("DECIMAL(10,2)") is taken apart, and a
            // name this database does not know stays in the cell as typed, to be refused by name.
            m_grd->setVarType(ColType, vbString);
            // A new row's type is still to be chosen: its cell is empty.
            m_grd->setNullAllowed(ColType, true);
            m_grd->setVarType(ColSize, vbLong);
            m_grd->setNullAllowed(ColSize, true);
            m_grd->setColAlignment(ColSize, 6);
            m_grd->setVarType(ColScale, vbLong);
            m_grd->setNullAllowed(ColScale, true);
            m_grd->setColAlignment(ColScale, 6);
            m_grd->setVarType(ColNullable, vbBoolean);
            m_grd->setColAlignment(ColNullable, 1);
            m_grd->setDataFormat(ColNullable,
                                 optionFormat(QStringLiteral("Options(\"-\",False,\"Nullable\",True)")));
            m_grd->setVarType(ColUnique, vbVariant);
            m_grd->setColAlignment(ColUnique, 1);
            m_grd->setDataFormat(ColUnique, optionFormat(QStringLiteral(
                                                "Options(\"-\",False,\"Unique\",True,\"Primary\",1)")));
        });
}

bool frmStruct::ConfirmClose()
{
    // A change being made closes the window once it has ended; the export's destination goes back to
    // the export window, which asks nothing; an Access file's design cannot be applied.
    if (m_work || mrecSource || m_readOnly || !Caption().endsWith(u'*'))
        return true;
    const int answer =
        MsgBox(QStringLiteral("Do you want to apply the changes?"), vbQuestion | vbYesNoCancel, Caption());
    if (answer == vbNo)
        return true;
    if (answer != vbYes)
        return false;
    if (m_cmdAlterTable->isVisible() && m_cmdAlterTable->isEnabled())
        cmdAlterTable_Click();
    else
        cmdCreateTable_Click();
    // Made: a new table's window has closed itself, an altered table's design is read again without
    // the mark. A refusal, a cancelled name or a cancelled change leaves the design to mend.
    return isUnloading() || (!m_work && !Caption().endsWith(u'*'));
}

void frmStruct::Form_QueryUnload(int &cancel, int unloadMode)
{
    // The user's close asks; the main window asks its designers itself before it closes anything, and a
    // close from code (the table made, the export handed over) has nothing left to ask.
    if (unloadMode != vbFormControlMenu || isUnloading())
        return;
    if (!ConfirmClose() || isUnloading())
        cancel = 1; // kept open, or already closing by the create
}

void frmStruct::Form_Unload(int &cancel)
{
    // A window closed while its change is made waits for it: it closes once the change has ended.
    if (m_work) {
        m_closeAfterWork = true;
        cancel = 1;
        return;
    }
    if (mrecSource) {
        mrecSource.reset();
        emit CancelExportDefineDest();
    }
}

// ---- loading ----

void frmStruct::BuildTypeList()
{
    if (mcnn) {
        // The types, their names and the statements of the engine behind the connection's driver.
        const Dialect dialect = Dialect::of(*mcnn);
        m_types = TableDesign::BuildTypeList(*mcnn, dialect.driverName(), dialect.facts());
    } else {
        m_types = TypeCatalog();
        m_types.Build(QString(), QString(), QString(), {}, Dialect().facts());
    }
    goPastAndClear(
        "without the type list the type column takes typed text, which the design check refuses if unknown",
        [&] { m_grd->setDataFormat(ColType, optionFormat(m_types.optionFormat())); });
}

void frmStruct::widenTypeList()
{
    // Every name of the list reads whole in its drop-down ("timestamp with time zone"), which is otherwise
    // as narrow as the cell; the column itself keeps its width, so the window needs no scrolling.
    goPastAndClear(
        "a list that cannot be widened shows its names cut; they are taken whole all the same", [&] {
            for (QComboBox *combo : m_grd->cellEditor()->findChildren<QComboBox *>()) {
                const QFontMetrics metrics(combo->view()->font());
                int widest = 0;
                for (const auto &[label, code] : m_types.offered)
                    widest = std::max(widest, metrics.horizontalAdvance(label));
                // Room for the scroll bar and the items' margins.
                combo->view()->setMinimumWidth(widest +
                                               combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                               4 * metrics.averageCharWidth());
            }
        });
}

void frmStruct::takeKeys()
{
    goPastAndClear("a window that cannot take the focus is clicked into by the user", [&] {
        if (!isVisible() || isUnloading())
            return;
        activateWindow();
        // The editor the grid opened on its current cell, else the grid, which opens it.
        txt *editor = m_grd->cellEditor();
        if (editor && editor->isVisible())
            editor->setFocus(Qt::OtherFocusReason);
        else
            m_grd->flexGrid()->setFocus(Qt::OtherFocusReason);
    });
}

bool frmStruct::Pop(const std::optional<CTable> &table, const QString &strH,
                    std::shared_ptr<ado::Recordset> rec)
{
    // A design being made stays as it is until its work has ended.
    if (m_work)
        return false;
    Load();
    mfAppend = false;
    m_readOnly = false;
    // A window used again starts from its stored look.
    if (!table && !rec && mtbl)
        setCaption(QStringLiteral("Table Structure"));
    mtbl.reset();
    mfAlterable = false;
    m_cmdAlterTable->setVisible(false);
    m_cmdAlterTable->setEnabled(false);
    m_cmdCreateTable->setText(QStringLiteral("Create Table"));
    m_cmdCreateTable->setToolTip(QStringLiteral("Create a new table using this structure"));
    mcnn.reset();
    goPastAndClear("with no active connection the design is a scratch table's", [&] {
        if (auto c = CTree::instance().UseActiveCatalog())
            mcnn = c->AdoConnection();
    });
    m_grd->setRows(0);
    m_grd->setRows(1);
    if (m_grd->Cols() < 9)
        m_grd->setCols(9);
    m_grd->letValue(0, ColImport, QStringLiteral("Import from"));
    setColumnSettings();
    m_grd->setDataFormat(ColForeign, nullptr);
    BuildTypeList();
    m_sizeMemory = SizeMemory();

    std::vector<DesignRow> rows;
    if (!table) {
        if (!rec) {
            DesignRow empty;
            empty.nullable = false;
            rows.push_back(empty);
            loadRows(rows);
            // The new row's type is still to be chosen.
            m_grd->setText(1, ColType, QString());
            m_grd->setText(1, ColSize, QString());
        } else {
            ReadRecordsetStructure(*rec);
        }
    } else {
        m_cmdAlterTable->setVisible(true);
        m_cmdAlterTable->setEnabled(false);
        mfAlterable = false;
        goPastAndClear("the caption and the right to alter come from the tree; without them the design is "
                       "shown and not altered",
                       [&] {
                           auto active = CTree::instance().ActiveTable();
                           mfAlterable = active && active->IsOriginalTable();
                           mstrNodeKey = CTree::instance().ActiveCNode().Node->Key();
                           setCaption(QStringLiteral("Design: ") +
                                      (active ? active->Caption() : table->Caption()));
                       });
        mfAppend = bool(rec);
        if (!mcnn) {
            // A scratch table of the scribbling-block: its recordset is its structure.
            std::shared_ptr<ado::Recordset> scratch;
            goPastAndClear("a scratch table without a recordset shows an empty design",
                           [&] { scratch = table->Recordset(); });
            if (scratch)
                ReadRecordsetStructure(*scratch);
        } else {
            if (!m_types.facts.designsTables) {
                QString name;
                goPastAndClear("the message names the provider where it can and is shown either way", [&] {
                    name = CStr(mcnn->Properties().Item(QStringLiteral("Provider Friendly Name")).Value());
                });
                MsgBox(
                    QStringLiteral("\"%1\" doesn't support this.\n\nPlease use Oracle's provider (\"Oracle "
                                   "Provider for OLE DB\") if you want to design a table.")
                        .arg(name),
                    vbCritical);
                return false;
            }
            // The program's rule for Access files, which it only reads: their designs are shown, not altered.
            goPastAndClear("a connection that cannot say whether it is an Access file is taken as writable; "
                           "the engine refuses what it cannot do",
                           [&] { m_readOnly = table->Connection().IsAccess(); });
            QString catalog, schema, name;
            goPastAndClear("a table without identifiers is read by the parts it has", [&] {
                const Variant ids = table->IdentifierArray();
                catalog = CStrOrEmpty(ids.arrayValue().at(0));
                schema = CStrOrEmpty(ids.arrayValue().at(1));
                name = CStrOrEmpty(ids.arrayValue().at(2));
            });
            setStatusText(QStringLiteral("Retrieving table structure..."));
            {
                WaitCursor wait;
                // The dialect's own statements come first where it has them; the schema rowsets stand in
                // for the others.
                StructureTerms terms;
                goPastAndClear("without the dialect's statements the schema rowsets are read", [&] {
                    terms.columns = table->SqlTermS(QStringLiteral("SV_Columns"), false);
                    terms.indexes = table->SqlTermS(QStringLiteral("SV_Indexes"), false);
                    terms.foreignKeys = table->SqlTermS(QStringLiteral("SV_ForeignKeys"), false);
                });
                const StructureRead read = ReadTableStructure(*mcnn, m_types, catalog, schema, name, terms);
                loadRows(read.rows);
                // Rows that were not read cannot be compared with a changed design.
                if (!read.complete)
                    mfAlterable = false;
                if (read.failure) {
                    Err().set(*read.failure);
                    ShowError(QStringLiteral("Table Structure"));
                }
                // A provider without an indexes rowset offers no references.
                goPastAndClear("a provider without a foreign-key rowset offers no references", [&] {
                    QString term;
                    goPastAndClear("without the dialect's statement the schema rowset is read",
                                   [&] { term = table->SqlTermS(QStringLiteral("SV_Indexes"), true); });
                    const auto list = ReadReferenceList(*mcnn, catalog, schema, term);
                    auto format = std::make_shared<StdDataFormat>();
                    format->setType(StdDataFormat::fmtCustom);
                    format->setFormat(QStringLiteral("Options"));
                    format->setTrueValue(Convert::instance().strSavCvar(ReferenceOptionArray(list)));
                    m_grd->setDataFormat(ColForeign, format);
                    // The references were written before the list existed: again, so they show their labels.
                    for (int r = 1; r <= m_grd->Rows(); ++r)
                        m_grd->letValue(r, ColForeign, m_grd->Text(r, ColForeign));
                });
            }
            setStatusText(QString());
        }
    }

    if (rec) {
        if (mfAppend) {
            setCaption(QStringLiteral("Append to ") + strH);
            m_picture1->setVisible(false);
        } else {
            setCaption(QStringLiteral("Export to new table ") + strH);
        }
        Move(-1, -1, 9045);
        m_cmdCreateTable->setText(QStringLiteral("OK"));
        m_cmdCreateTable->setToolTip(QStringLiteral("Starts the export"));
        QString list = QStringLiteral("Options(\"(No import)\",Empty");
        const int fields = rec->Fields().Count();
        for (int i = 0; i < fields; ++i)
            list += u',' + OptionLiteral(rec->Fields().Item(i)->Name()) + u',' + QString::number(i);
        list += u')';
        m_grd->setVarType(ColImport, vbVariant);
        m_grd->setDataFormat(ColImport, optionFormat(list));
        for (int i = 1; i <= m_grd->Rows(); ++i) {
            // By name first, by position second.
            goPast("a source field that cannot be matched is left for the user to choose", [&] {
                const int byName = rec->Fields().indexOf(m_grd->Text(i, ColName));
                if (byName >= 0)
                    m_grd->letValue(i, ColImport, int32_t(byName));
                else if (fields >= i)
                    m_grd->letValue(i, ColImport, int32_t(i - 1));
                else
                    m_grd->letValue(i, ColImport, Variant());
            });
        }
        Err().Clear();
    } else {
        m_grd->setCols(8);
    }

    m_grd->setVarType(ColPosition, vbInteger);
    for (int i = 1; i <= m_grd->Rows(); ++i)
        m_grd->letValue(i, ColPosition, int32_t(i));
    m_loaded = designRows();
    goPastAndClear("the position column stays visible when the widths cannot be read", [&] {
        const Variant widths = m_grd->ColWidths();
        SafeArray w = widths.arrayValue();
        w.set(ColPosition, int32_t(0));
        m_grd->setColWidths(Variant(w));
    });

    // An Access file is only read: its structure is shown, nothing is created or altered.
    for (int c = 1; c <= m_grd->Cols(); ++c)
        m_grd->setReadOnly(c, m_readOnly);
    m_picture1->setVisible(!m_readOnly && !mfAppend);
    m_cmdCreateTable->setVisible(!m_readOnly);
    if (m_readOnly)
        m_cmdAlterTable->setVisible(false);

    mstrTableName = strH;
    mstrExportSchema.clear();
    mrecSource = rec;
    mtbl = table;
    if (m_grd->Rows() >= 1)
        goPastAndClear("the cursor stays where the grid put it", [&] {
            m_grd->setRow(1);
            m_grd->setCol(1);
        });
    Err().Clear();
    Show();
    // Opened from a menu or a button, the window takes the keys at once: typing goes into its first cell,
    // not to the window the command came from.
    takeKeys();
    // A menu gives the focus back to where it was once it has closed, after its command ran.
    QTimer::singleShot(0, this, [this] { takeKeys(); });
    return true;
}

void frmStruct::loadRows(const std::vector<DesignRow> &rows)
{
    m_grd->setRows(int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = int(i) + 1;
        const DesignRow &row = rows[i];
        goPast("a value the grid refuses leaves its cell empty, and the design check refuses an empty name "
               "or type",
               [&] {
                   m_grd->letValue(r, ColName, row.name);
                   // By its label: several labels share a code, and the label decides the type's name.
                   m_grd->setText(r, ColType, row.typeLabel);
                   m_grd->letValue(r, ColSize, row.size);
                   m_grd->letValue(r, ColScale, row.scale);
                   m_grd->letValue(r, ColNullable, row.nullable);
                   m_grd->letValue(r, ColUnique, markerValue(row.unique));
                   m_grd->letValue(r, ColForeign, row.foreign);
               });
    }
    Err().Clear();
}

void frmStruct::ReadRecordsetStructure(ado::Recordset &rec)
{
    std::vector<DesignRow> rows;
    // The source's key goes with it where it is one column (a key of several has no marker here).
    int keys = 0;
    int keyRow = -1;
    for (int i = 0; i < rec.Fields().Count(); ++i) {
        bool key = false;
        goPastAndClear("a field that does not tell whether it is the key is none", [&] {
            key = CBool(rec.Fields().Item(i)->Properties().Item(QStringLiteral("KEYCOLUMN")).Value());
        });
        if (key) {
            ++keys;
            keyRow = i;
        }
    }
    if (keys != 1)
        keyRow = -1;
    for (int i = 0; i < rec.Fields().Count(); ++i) {
        const auto &f = rec.Fields().Item(i);
        bool numbered = false;
        goPastAndClear("a field without the autoincrement property is not numbered", [&] {
            numbered = f->Type() == ado::adInteger &&
                       CBool(f->Properties().Item(QStringLiteral("ISAUTOINCREMENT")).Value());
        });
        // A type this connection can make: another engine's type of the same kind, an exact number with
        // its digits (without them the new column rounds the values to whole numbers), a text too long
        // for a sized text as the long one (the key's text as one a key takes).
        DesignRow row = numbered ? DesignRow{}
                                 : m_types.Proposal(int32_t(f->Type()), int32_t(f->DefinedSize()),
                                                    int(f->Precision()), int(f->NumericScale()),
                                                    f->Attributes() & ado::adFldLong, i == keyRow);
        if (numbered) {
            row.typeCode = 0;
            row.typeLabel = m_types.labelOf(0);
        }
        row.name = f->Name();
        row.nullable = f->Attributes() & ado::adFldIsNullable;
        rows.push_back(row);
    }
    if (keyRow >= 0) {
        rows[size_t(keyRow)].unique = KeyMarker::Primary;
        rows[size_t(keyRow)].nullable = false;
    }
    loadRows(rows);
}

// ---- the grid's rows ----

DesignRow frmStruct::RowSnapshot(int r) const
{
    DesignRow row;
    row.name = m_grd->Text(r, ColName);
    // The type as typed or picked; a name this database does not know keeps its text and no code, for
    // the design check to refuse by name.
    const TypedType typed = SplitTypedType(m_grd->Text(r, ColType));
    row.typeLabel = typed.name;
    row.typeCode = -1;
    if (const auto known = m_types.resolve(typed.name))
        std::tie(row.typeLabel, row.typeCode) = *known;
    const auto number = [&](int c) {
        const QString text = m_grd->Text(r, c).trimmed();
        if (text.isEmpty())
            return Variant::null();
        Variant v = text;
        goPast("a size that is not a number stays as typed and the design check refuses it",
               [&] { v = m_grd->Value(r, c); });
        return v;
    };
    row.size = number(ColSize);
    row.scale = number(ColScale);
    // A size typed with the name is the row's, as far as its type takes one.
    if (typed.sized) {
        const int count = m_types.TypeParamCount(row.typeCode, row.typeLabel);
        row.size = count >= 1 ? typed.size : Variant::null();
        row.scale = count >= 2 ? typed.scale : Variant::null();
    }
    goPast("a nullable mark that cannot be read leaves the column nullable",
           [&] { row.nullable = CBool(m_grd->Value(r, ColNullable)); });
    goPast("a key mark that cannot be read means no key on the column",
           [&] { row.unique = markerOf(m_grd->Value(r, ColUnique)); });
    goPast("a reference that cannot be read means none",
           [&] { row.foreign = CStrOrEmpty(m_grd->Value(r, ColForeign)); });
    goPastAndClear("a row the user added has no place in the loaded structure", [&] {
        const Variant p = m_grd->Value(r, ColPosition);
        row.position = p.isNull() || p.isEmpty() ? 0 : std::max(0, int(CLng(p)));
    });
    return row;
}

std::vector<DesignRow> frmStruct::designRows() const
{
    std::vector<DesignRow> rows;
    for (int r = 1; r <= m_grd->Rows(); ++r)
        rows.push_back(RowSnapshot(r));
    return rows;
}

QString frmStruct::designFault(const std::vector<DesignRow> &rows, int *faultRow) const
{
    const QString fault = DesignFault(rows, faultRow);
    if (!fault.isEmpty())
        return fault;
    for (size_t i = 0; i < rows.size(); ++i) {
        const DesignRow &row = rows[i];
        if (faultRow)
            *faultRow = int(i) + 1;
        if (!m_types.resolve(row.typeLabel))
            return row.typeLabel.isEmpty()
                       ? QStringLiteral("Row %1: the column \"%2\" has no type.").arg(i + 1).arg(row.name)
                       : QStringLiteral("Row %1: \"%2\" is not a type of this database.")
                             .arg(i + 1)
                             .arg(row.typeLabel);
        // A size or scale the type does not take would reach the engine as written.
        const QString size = m_types.SizeRefusal(row.typeCode, row.typeLabel, CStrOrEmpty(row.size));
        const QString scale = m_types.ScaleRefusal(row.typeCode, row.typeLabel, CStrOrEmpty(row.scale));
        if (!size.isEmpty() || !scale.isEmpty())
            return QStringLiteral("Row %1: %2").arg(i + 1).arg(size.isEmpty() ? scale : size);
        // The statements need a name for every type; one the provider cannot name is refused here.
        if (row.typeCode != 0 && mcnn) {
            try {
                m_types.ColumnTypeText(row);
            } catch (const ComError &e) {
                return QStringLiteral("Row %1: %2").arg(i + 1).arg(e.description());
            }
        }
    }
    if (faultRow)
        *faultRow = 0;
    return QString();
}

// ---- editing ----

void frmStruct::grd1_BeforeCellEditorEnter(bool &fCancel)
{
    if (mfAppend && m_grd->col() >= ColName && m_grd->col() <= ColNullable) {
        fCancel = true;
        return;
    }
    // The list shows the provider's current types.
    if (m_grd->col() == ColType) {
        BuildTypeList();
        // Once the editor has made its list.
        QTimer::singleShot(0, this, [this] { widenTypeList(); });
    }
}

void frmStruct::grd1_Change()
{
    if (!Caption().endsWith(u'*')) {
        setCaption(Caption() + QStringLiteral(" *"));
        if (mfAlterable)
            m_cmdAlterTable->setEnabled(true);
    }
    if (m_grd->col() != ColType)
        return;
    const int row = m_grd->Row();
    if (row < 1)
        return;
    // A type typed with its size goes into the cells it belongs in, the name as the list writes it.
    const TypedType typed = SplitTypedType(m_grd->Text(row, ColType));
    const auto known = m_types.resolve(typed.name);
    if (known && typed.sized)
        goPastAndClear("a name the grid refuses stays as typed; the row reads it apart all the same",
                       [&] { m_grd->setText(row, ColType, known->first); });
    int count = 0;
    bool length = true;
    if (known)
        goPastAndClear("a type whose parameters cannot be counted keeps the size and scale as they are", [&] {
            count = m_types.TypeParamCount(known->second, known->first);
            length = m_types.SizeKindOf(known->second, known->first) == TypeCatalog::SizeKind::Length;
        });
    Variant size = RowSnapshot(row).size;
    Variant scale = RowSnapshot(row).scale;
    m_sizeMemory.TypeChanged(row, count, size, scale, length);
    if (known && typed.sized) {
        size = count >= 1 ? typed.size : Variant::null();
        scale = count >= 2 ? typed.scale : Variant::null();
    }
    goPastAndClear(
        "a size or scale the grid refuses keeps the cell's old value, checked again before it is used", [&] {
            m_grd->letValue(row, ColSize, size);
            m_grd->letValue(row, ColScale, scale);
        });
}

void frmStruct::grd1_AfterAddNew()
{
    const int row = m_grd->Row();
    // A new column of a table that holds rows has no value in them: only a nullable one can join it.
    bool nullable = false;
    if (mtbl && mcnn && !mrecSource)
        goPastAndClear(
            "a table whose rows cannot be looked at gets its new columns as a new table does", [&] {
                nullable = adox::tableHoldsRows(*mcnn, mtbl->Connection().DecorateName(mtbl->DbTableName()));
            });
    goPastAndClear("a new row's defaults the grid refuses leave those cells empty for the user to fill", [&] {
        m_grd->letValue(row, ColScale, Variant::null());
        m_grd->letValue(row, ColNullable, nullable);
        m_grd->letValue(row, ColUnique, false);
        m_grd->letValue(row, ColPosition, true);
    });
}

void frmStruct::cmdAppend_Click()
{
    try {
        m_grd->AppendRow();
    } catch (const ComError &e) {
        Err().set(e);
        ShowError(QStringLiteral("cmdAppend_Click"));
    }
}

void frmStruct::cmdInsert_Click()
{
    try {
        m_grd->InsertRow();
    } catch (const ComError &e) {
        Err().set(e);
        ShowError(QStringLiteral("cmdInsert_Click"));
    }
}

void frmStruct::cmdDelete_Click()
{
    try {
        m_grd->DeleteRow();
        grd1_Change();
    } catch (const ComError &e) {
        Err().set(e);
        ShowError(QStringLiteral("cmdDelete_Click"));
    }
}

void frmStruct::cmdUpDown_Click(int index)
{
    try {
        const int row = m_grd->Row();
        const int target = index == 0 ? row - 1 : row + 1;
        if (target < 1 || target > m_grd->Rows()) {
            Beep();
            return;
        }
        // The type goes by its label (several share a code), a check cell by its value, the others by
        // the text they show, which a value that does not read yet keeps too.
        for (int c = 1; c <= m_grd->Cols(); ++c) {
            if (m_grd->VarType(c) == vbBoolean) {
                const Variant here = m_grd->Value(row, c);
                m_grd->letValue(row, c, m_grd->Value(target, c));
                m_grd->letValue(target, c, here);
                continue;
            }
            const QString here = m_grd->Text(row, c);
            const QString there = m_grd->Text(target, c);
            m_grd->setText(row, c, there);
            m_grd->setText(target, c, here);
        }
        m_grd->setRow(target);
    } catch (const ComError &e) {
        Err().set(e);
        ShowError(QStringLiteral("cmdUpDown_Click"));
    }
}

// ---- statements ----

QString frmStruct::OfferManualEdit(const QString &sql, const ComError &error)
{
    const QString text =
        error.description() +
        QStringLiteral("\n\nThe statement may be written in a dialect this database system does not speak. "
                       "Dialects of further database systems are being added; please tell the makers of "
                       "this program which database system you use, so that its dialect can be observed.\n\n"
                       "Do you want to edit the SQL statement manually?");
    if (MsgBox(text, vbQuestion | vbYesNo | vbDefaultButton2, QStringLiteral("SQL Statement rejected")) !=
        vbYes)
        return QString();
    return frmSqlCommand::defaultInstance()->Pop(QStringLiteral("SQL command"),
                                                 QStringLiteral("Enter SQL Command"), sql, QString(),
                                                 QString(), error.description(), -1);
}

adox::AlterReport frmStruct::runPlan(const QString &table, const QString &schema,
                                     const std::vector<adox::AlterChange> &plan, const QString &doing)
{
    adox::AlterRun work(mcnn, m_types.statements(), table, schema);
    work.setCorrection(
        [this](const QString &sql, const ComError &refusal) { return OfferManualEdit(sql, refusal); });
    connect(&work, &adox::AlterRun::started, this, [this](bool cancellable) { setBusy(true, cancellable); });
    connect(&work, &adox::AlterRun::progress, this, [doing](int index, int count, const QString &what) {
        setStatusText(count > 1
                          ? QStringLiteral("%1: %2 of %3, %4").arg(doing).arg(index + 1).arg(count).arg(what)
                          : doing + QStringLiteral("..."));
    });
    m_work = &work;
    adox::AlterReport report;
    {
        WaitCursor wait;
        report = work.run(plan);
    }
    m_work = nullptr;
    setBusy(false, false);
    setStatusText(QString());
    return report;
}

void frmStruct::setBusy(bool busy, bool cancellable)
{
    // The design stays as it is while it is made: its cells and buttons take no input, a second start
    // is refused, and Cancel stops the work where the engine can stop it.
    m_grd->setEnabled(!busy);
    m_picture1->setEnabled(!busy);
    m_cmdCreateTable->setEnabled(!busy);
    if (busy) {
        m_alterWasEnabled = m_cmdAlterTable->isEnabled();
        m_cmdAlterTable->setEnabled(false);
    } else {
        m_cmdAlterTable->setEnabled(m_alterWasEnabled);
    }
    m_cmdCancel->setVisible(busy);
    m_cmdCancel->setEnabled(busy && cancellable);
    if (busy && cancellable)
        m_cmdCancel->setFocus();
}

void frmStruct::cmdCancel_Click()
{
    if (m_work)
        m_work->cancel();
}

// ---- create ----

void frmStruct::cmdCreateTable_Click()
{
    // A second start while the first runs is refused.
    if (m_work)
        return;
    QString name;
    CTree &tree = CTree::instance();
    if (mrecSource) {
        if (m_exportDestination) {
            if (!m_exportDestination()) {
                Unload();
                return;
            }
        } else if (mtbl) {
            goPastAndClear("the tree keeps its selection; the export goes to the name the user gave",
                           [&] { tree.SelectNode(mtbl->cnode().Node); });
        }
        Err().Clear();
        name = mstrTableName;
    } else {
        QString place;
        goPastAndClear(
            "the prompt names the place where it can; the table goes to the active connection either way",
            [&] {
                auto c = tree.UseActiveCatalog();
                if (!c)
                    return;
                place = c->Caption();
                if (auto cnn = c->AdoConnection(); cnn && !cnn->DefaultDatabase().isEmpty())
                    place += QStringLiteral("\nin Catalog ") + cnn->DefaultDatabase();
            });
        if (mtbl) {
            bool samePlace = false;
            goPastAndClear(
                "a place that cannot be compared is taken as another place and its name is proposed", [&] {
                    const CNode selected = tree.ActiveCNode();
                    const CNode loaded = mtbl->cnode();
                    samePlace = selected.Catalog(false).Node == loaded.Catalog(false).Node &&
                                selected.Connection().Node == loaded.Connection().Node;
                });
            if (samePlace && mstrTableName == mtbl->DbTableName())
                mstrTableName.clear();
            else if (!samePlace && mstrTableName.isEmpty())
                goPastAndClear("without the loaded table's name the user types one",
                               [&] { mstrTableName = mtbl->DbTableName(); });
            Err().Clear();
        }
        name = InputBox(QStringLiteral("The table will be created at \n") + place +
                            QStringLiteral("\n\nIf you want any other place press [Cancel] and select your "
                                           "favorite place from the tree view (may be even at any other "
                                           "connection).\n\nPlease insert the tablename:"),
                        QStringLiteral("Create Table"), mstrTableName);
        if (name.isEmpty())
            return;
        mstrTableName = name;
    }

    if (!mfAppend) {
        mcnn.reset();
        goPastAndClear("with no active connection the user is told to select one", [&] {
            if (auto c = tree.UseActiveCatalog())
                mcnn = c->AdoConnection();
        });
        BuildTypeList();
        const std::vector<DesignRow> rows = designRows();
        int faultRow = 0;
        const QString fault = designFault(rows, &faultRow);
        if (!fault.isEmpty()) {
            // Titled with the item the fault is of, as a refusal while the table is made is.
            MsgBox(fault, vbInformation,
                   faultRow > 0 ? QStringLiteral("Creating table - Column ") + rows[size_t(faultRow - 1)].name
                                : QStringLiteral("Creating table - Table ") + name);
            return;
        }
        if (!mcnn) {
            bool scratch = false;
            goPastAndClear("with no active connection the user is told to select one", [&] {
                scratch = tree.ActiveConnection() && tree.ActiveConnection()->IsScribble();
            });
            if (!scratch) {
                MsgBox(QStringLiteral("Select a connection in the connections window first."), vbInformation,
                       QStringLiteral("Create Table"));
                return;
            }
            createScratchTable(name);
            if (tree.ActiveTable() && tree.ActiveTable()->DbTableName().isEmpty())
                return;
        } else {
            // An export's new table goes to the schema selected with the connection, and the export
            // writes there (exportSchema).
            QString schema;
            if (mrecSource)
                goPastAndClear("without a selected schema the table goes to the connection's default one, "
                               "where the export writes",
                               [&] {
                                   const CNode s = tree.ActiveCNode().Schema();
                                   schema = s.Node ? s.Caption() : QString();
                               });
            Err().Clear();
            mstrExportSchema = schema;
            if (!createInDatabase(name, schema)) {
                if (m_closeAfterWork)
                    Unload();
                return;
            }
        }
    }
    if (mrecSource) {
        Hide();
        mrecSource.reset();
        emit StartExport(name);
    }
    Unload();
}

void frmStruct::createScratchTable(const QString &name)
{
    auto rs = CScribbleBlock::instance().NewTable(QString(), nullptr);
    for (int i = 1; i <= m_grd->Rows(); ++i) {
        const DesignRow row = RowSnapshot(i);
        int size = 0;
        goPastAndClear("a size that is not a number gives the field the provider's default size",
                       [&] { size = row.size.isNull() ? 0 : CLng(row.size); });
        try {
            // A numbered field of a table in memory is a Long: nothing numbers it there.
            rs->Fields().Append(row.name,
                                ado::DataTypeEnum(row.typeCode == 0 ? ado::adInteger : row.typeCode), size,
                                row.nullable ? ado::adFldIsNullable : ado::adFldUnspecified);
        } catch (const ComError &e) {
            MsgBox(e.description(), vbCritical, QStringLiteral("Create field ") + row.name);
            return;
        }
    }
    const QString key = CTree::instance().NewTblScribble(name);
    try {
        rs->Open();
        CScribbleBlock::instance().NewTable(key, rs);
    } catch (const ComError &e) {
        MsgBox(e.description(), vbCritical, QStringLiteral("Create Table"));
    }
}

bool frmStruct::createInDatabase(const QString &name, const QString &schema)
{
    QString step = QStringLiteral("- Table ") + name;
    adox::AlterReport report;
    try {
        report = runPlan(name, schema, CreateChanges(m_types, name, designRows()),
                         QStringLiteral("Creating table"));
    } catch (const ComError &e) {
        report.error = e;
    }
    if (!report.ok) {
        if (!report.step.isEmpty())
            step = report.step;
        QString message = report.error ? report.error->description() : QString();
        if (report.cancelled)
            message = QStringLiteral("Create Table was stopped; the table was not created.");
        else if (!m_types.facts.createRefusalHint.isEmpty())
            message += QStringLiteral("\n\n") + m_types.facts.createRefusalHint;
        MsgBox(message, vbInformation, QStringLiteral("Creating table ") + step);
    }
    refreshTree(name);
    return report.ok;
}

void frmStruct::refreshTree(const QString &name)
{
    goPastAndClear("the table is made; a tree that cannot be reloaded shows it after the next refresh", [&] {
        const int level = CTree::instance().ActiveCNode().typ();
        if (level == LevelRoot || level == LevelConnection)
            DataBases::ExpandNode(nullptr);
        else
            DataBases::LoadObjects(nullptr, name);
    });
}

// ---- alter ----

void frmStruct::cmdAlterTable_Click()
{
    // A second start while the first runs is refused.
    if (m_work)
        return;
    CTree &tree = CTree::instance();
    // The changes go to the designed table or nowhere.
    const std::optional<CTable> active = tree.SelectTable(mstrNodeKey);
    if (!active) {
        MsgBox(QStringLiteral("The table is no longer in the connections window."), vbExclamation,
               QStringLiteral("Alter Table"));
        return;
    }
    const std::vector<DesignRow> rows = designRows();
    // A new column's key is the primary key only where the table has none: its Primary asks for no second.
    std::vector<DesignRow> checked = rows;
    for (DesignRow &row : checked)
        if (row.position <= 0 && row.unique == KeyMarker::Primary)
            row.unique = KeyMarker::Unique;
    const QString fault = designFault(checked);
    if (!fault.isEmpty()) {
        MsgBox(fault, vbExclamation, QStringLiteral("Alter Table"));
        return;
    }
    // The table window lets go of the table, so no open cursor holds it while its structure changes.
    if (frmTab *window = FindTableForm(active->Node))
        if (!window->Unload())
            return;
    QCoreApplication::processEvents();

    const QString table = active->DbTableName();
    std::vector<adox::AlterChange> plan;
    try {
        plan = AlterChanges(m_types, table, AlterPlan(m_loaded, rows));
    } catch (const ComError &e) {
        Err().set(e);
        ShowError(QStringLiteral("Alter Table"));
        return;
    }
    const adox::AlterReport report = runPlan(table, QString(), plan, QStringLiteral("Altering table"));
    // A window closed meanwhile tells the outcome and closes, reading nothing again.
    const bool closing = m_closeAfterWork;
    showAlterReport(report, !closing);
    if (closing)
        Unload();
}

void frmStruct::showAlterReport(const adox::AlterReport &report, bool reload)
{
    CTree &tree = CTree::instance();
    if (report.ok) {
        MsgBox(QStringLiteral("Table altered"), vbInformation);
        if (reload)
            Pop(tree.ActiveTable(), QString(), nullptr);
        return;
    }
    // What stayed of a failed or stopped alter is told; the design is read again from what the database
    // holds whenever anything stayed, or may have, so that a second try repeats nothing.
    QString stayed;
    if (!report.notUndone.isEmpty())
        stayed = QStringLiteral("\n\nThe changes could not be undone: ") + report.notUndone +
                 QStringLiteral("\nThe design shows the table as it is now.");
    else if (!report.done.isEmpty())
        stayed = QStringLiteral("\n\nThese changes were made before and stay:\n") + report.done.join(u'\n') +
                 QStringLiteral("\nThe design shows the table as it is now.");
    else if (!report.undone.isEmpty())
        stayed = QStringLiteral("\n\nNothing of it was kept: undone were ") +
                 report.undone.join(QStringLiteral(", ")) + QStringLiteral(".");
    if (report.cancelled) {
        MsgBox(QStringLiteral("Alter Table was stopped.") +
                   (stayed.isEmpty() ? QStringLiteral(" The table was not changed.") : stayed),
               vbInformation, QStringLiteral("Alter Table"));
    } else {
        const ComError &e = *report.error;
        Err().set(ComError(e.number(), e.description() + stayed, e.source(), e.helpFile(), e.helpContext()));
        ShowError(QStringLiteral("Alter Table"));
    }
    if (!reload)
        return;
    if (!report.notUndone.isEmpty() || !report.done.isEmpty())
        Pop(tree.ActiveTable(), QString(), nullptr);
    else if (report.row > 0)
        goPastAndClear("the cursor stays where the grid put it; the error is shown",
                       [&] { m_grd->setRow(report.row); });
}

void frmStruct::zsAddColumn(const std::shared_ptr<adox::Table> &tbl, int index)
{
    adox::AlterChange change;
    change.kind = adox::AlterChange::AddColumn;
    change.row = index;
    const DesignRow row = RowSnapshot(index);
    change.added = NewColumnOf(m_types, row);
    change.column = change.added.name;
    if (row.unique != KeyMarker::None) {
        change.added.key = adox::NewColumn::Key::Unique;
        change.added.indexName = m_types.ObjectName(QStringLiteral("UK_"), tbl->Name(), row.name);
    }
    adox::AlterExecutor executor(tbl->catalog()->ActiveConnection(), m_types.statements(), tbl->Name(),
                                 tbl->schemaName());
    executor.setCorrection(
        [this](const QString &sql, const ComError &refusal) { return OfferManualEdit(sql, refusal); });
    const adox::AlterReport report = executor.run({change});
    if (report.error)
        throw *report.error;
}
