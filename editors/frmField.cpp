/*
 * Deletes a column from the table selected in the connections tree, or adds one to it, through an
 * ADOX catalog. Each operation keeps its dialog as a local variable, loads it, shows it modally
 * and reads its controls once it has hidden itself. The change then goes as a callback to
 * changeSelectedTable, which closes the table's window first and shows a ComError as a message.
 * Cancelling travels in the dialog's own state: fOK stays false in frmField, and the name is
 * emptied in frmCreateField.
 */
#include "frmField.h"

#include "CConnection.h"
#include "CNode.h"
#include "CTable.h"
#include "CTree.h"
#include "Catalog.h"
#include "ComError.h"
#include "DataBases.h"
#include "Global.h"
#include "Presenter.h"
#include "TableWindows.h"
#include "TreeNodes.h"
#include "frmTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Global;

namespace {

// The leading stretch pushes both buttons to the right. The row has no parent yet; the layout it
// is added to takes ownership.
QHBoxLayout *buttonRow(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

// ---- frmField ----

frmField::frmField(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmField"));
    // DeleteField holds the dialog as a local variable, so Qt must not delete it on close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCaption(QStringLiteral("Delete field"));
    Move(-1, -1, 5550, 1260);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *label = new QLabel(QStringLiteral("Select the field you want to delete:"), central);
    label->setObjectName(QStringLiteral("Label1"));
    m_combo = new QComboBox(central);
    m_combo->setObjectName(QStringLiteral("Combo1"));
    // Editable, so a column name can still be typed when the list could not be filled.
    m_combo->setEditable(true);
    m_ok = new QPushButton(QStringLiteral("OK"), central);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), central);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(label);
    layout->addWidget(m_combo);
    layout->addLayout(buttonRow(m_ok, m_cancel));
    setCentralWidget(central);
    // The flag is set before hiding, because DeleteField tests it as soon as the modal Show
    // returns.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        fOK = true;
        Hide();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Hide(); });
}

void frmField::Form_Load()
{
    // Every step goes on after a failure: a table the catalog does not know leaves the list empty.
    goPastAndClear("a table the catalog does not know leaves the list of fields empty", [&] {
        CNode selected = CTree::instance().ActiveCNode();
        // The catalog works on an ADO connection, so the connection's node is looked up from the
        // selected one.
        TreeNode *connectionNode = FindNodeOfKind(selected.Node, LevelConnection);
        auto catalog = std::make_shared<adox::Catalog>();
        catalog->setActiveConnection(CConnection(connectionNode).AdoConnection());
        auto table = catalog->Tables().Item(selected.Node->Text());
        for (const auto &column : table->Columns())
            m_combo->addItem(column->Name());
    });
}

// ---- frmCreateField ----

frmCreateField::frmCreateField(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmCreateField"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCaption(QStringLiteral("Create Field"));
    Move(-1, -1, 4785, 2820);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(central);
    m_name->setObjectName(QStringLiteral("txtName"));
    m_type = new QComboBox(central);
    m_type->setObjectName(QStringLiteral("cboType"));
    m_size = new QLineEdit(central);
    // Empty text is possible too, since the validator only limits what is typed; CreateField reads
    // it as 0.
    m_size->setObjectName(QStringLiteral("txtSize"));
    // A size is a Long.
    m_size->setValidator(new QIntValidator(0, 0x7fffffff, m_size));
    m_size->setEnabled(false);
    auto *typeLabel = new QLabel(QStringLiteral("Type"), central);
    typeLabel->setObjectName(QStringLiteral("Label3"));
    typeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(typeLabel, m_type);
    form->addRow(QStringLiteral("Size"), m_size);
    m_nullable = new QCheckBox(QStringLiteral("Nullable"), central);
    m_nullable->setObjectName(QStringLiteral("chkNullable"));
    m_unique = new QCheckBox(QStringLiteral("Unique"), central);
    m_unique->setObjectName(QStringLiteral("chkUnique"));
    m_ok = new QPushButton(QStringLiteral("OK"), central);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), central);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addLayout(form);
    layout->addWidget(m_nullable);
    layout->addWidget(m_unique);
    layout->addLayout(buttonRow(m_ok, m_cancel));
    setCentralWidget(central);
    // Connected before Form_Load fills the list, so that the first entry, which Qt selects by
    // itself, already enables or disables the size box.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { cboType_Click(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { Hide(); });
    // This dialog has no OK flag: the emptied name is what tells CreateField to do nothing.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_name->clear();
        Hide();
    });
}

void frmCreateField::Form_Load()
{
    // The codes are ADO data types, which CreateField casts to ado::DataTypeEnum. "Integer" is
    // thus the 16-bit type 2 and "Long" the 32-bit type 3. The 0 of "AutoNumber" is a marker of
    // this dialog, and CreateField must test for it before casting.
    static const std::pair<const char *, int> types[] = {
        {"Text", 202}, {"Memo", 203}, {"Boolean", 11}, {"Byte", 17},    {"Integer", 2},    {"Long", 3},
        {"Single", 4}, {"Double", 5}, {"Date", 7},     {"Currency", 6}, {"AutoNumber", 0},
    };
    // Loading again must not list the types twice.
    m_type->clear();
    for (const auto &[label, code] : types)
        m_type->addItem(QString::fromLatin1(label), code);
}

// With nothing selected the item data is invalid and this gives 0 as well, the same value as for
// AutoNumber.
int frmCreateField::typeCode() const
{
    return m_type->currentData().toInt();
}

// Only Text (202) takes a size. Any other choice disables the box and empties it, so a size typed
// for Text is not carried over: after Text with 50 and then Long, CreateField reads 0.
void frmCreateField::cboType_Click()
{
    const bool text = m_type->currentIndex() >= 0 && typeCode() == 202;
    m_size->setEnabled(text);
    if (!text)
        m_size->clear();
}

// ---- the workspace's delete-field operation ----

namespace DataBases {

namespace {
// Changes the columns of the table selected in the tree through the catalog: the table's window lets go
// of its columns meanwhile and opens again after; a refusal is shown.
void changeSelectedTable(const std::function<void(adox::Table &)> &change)
{
    try {
        std::optional<CTable> table = CTree::instance().ActiveTable();
        if (!table)
            raiseError(vbErr::ObjectVariableNotSet);
        // Noted before the window is unloaded, since afterwards it can no longer be told whether
        // the table was open.
        const bool wasOpen = FindTableForm(table->Node) != nullptr;
        // A window that refuses to unload ends the operation here, before the catalog is touched.
        if (frmTab *window = FindTableForm(table->Node))
            if (!window->Unload())
                return;
        auto catalog = std::make_shared<adox::Catalog>();
        catalog->setActiveConnection(table->Connection().AdoConnection());
        change(*catalog->Tables().Item(table->DbTableName()));
        // A table that was not open stays closed.
        if (wasOpen)
            table->OpenNode();
    } catch (const ComError &e) {
        MsgBox(e.description(), vbOKOnly, QStringLiteral("Creating field"));
    }
}
} // namespace

void DeleteField()
{
    frmField dialog;
    dialog.Load();
    dialog.Show(vbModal);
    if (!dialog.fOK)
        return;
    // The current text rather than the selected item, because the name may have been typed.
    const QString column = dialog.Combo1()->currentText();
    changeSelectedTable([&](adox::Table &table) { table.Columns().Delete(column); });
}

// Builds the whole column from the dialog first and only then has changeSelectedTable close the
// table's window, so a cancelled dialog leaves that window alone. The callback may capture local
// variables by reference because it runs before this function returns.
void CreateField()
{
    frmCreateField dialog;
    dialog.Load();
    dialog.Show(vbModal);
    // An empty name is the dialog cancelled.
    const QString name = dialog.txtName()->text();
    if (name.isEmpty())
        return;
    auto column = std::make_shared<adox::Column>();
    column->setName(name);
    if (dialog.typeCode() == 0) {
        // AutoNumber: a whole number the engine counts up.
        column->setType(ado::adInteger);
        column->Properties().Item(QStringLiteral("Autoincrement")).setValue(true);
    } else {
        column->setType(ado::DataTypeEnum(dialog.typeCode()));
        // Empty text converts to 0, which is what types without a size get.
        column->setDefinedSize(dialog.txtSize()->text().toInt());
    }
    column->setAttributes(dialog.chkNullable()->isChecked() ? adox::adColNullable : 0);
    // Uniqueness is no attribute of the column here; it takes an index, made once the column
    // exists.
    const bool unique = dialog.chkUnique()->isChecked();
    changeSelectedTable([&](adox::Table &table) {
        table.Columns().Append(column);
        if (!unique)
            return;
        try {
            auto index = std::make_shared<adox::Index>();
            // Column "Code" of table "Orders" gets the index "Orders_Code".
            index->setName(table.Name() + QLatin1Char('_') + name);
            index->setUnique(true);
            index->Columns().Append(name);
            table.Indexes().Append(index);
        } catch (const ComError &) {
            // A column that cannot be unique is not left half made: it goes again before the refusal
            // is shown.
            goPast("the refusal of the unique index is what the user is shown",
                   [&] { table.Columns().Delete(name); });
            // Passes the index's refusal on to changeSelectedTable, whose handler shows it.
            throw;
        }
    });
}

} // namespace DataBases
