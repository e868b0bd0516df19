/*
 * Builds a window that edits one section of a text folder's Schema.ini and writes it back on
 * request. Pop has to run first: it sets the section name, the file path and the table that the
 * later steps use, and loads the keys into the fields and the grid. Edits stay in those controls
 * until cmdApply_Click checks them, writes the keys and has the table opened again. OK is Apply
 * followed by closing the window, while Cancel closes it without writing. The tags in m_tags run
 * parallel to the txt1 fields, so one index gives both a key and its field.
 */
#include "frmSchemaIni.h"

#include "CConnection.h"
#include "CTree.h"
#include "ComError.h"
#include "Connection.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "Global.h"
#include "KeyCodes.h"
#include "Presenter.h"
#include "Profile.h"
#include "Property.h"
#include "SchemaIni.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "TableWindows.h"
#include "TreeNodes.h"
#include "frmTab.h"
#include "grd.h"
#include "tbv.h"
#include "txt.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

using namespace Global;

namespace {

// The constructor puts this text unsplit between the quotes of one Options argument, so the commas
// here separate the entries of the Type list and cannot be part of one.
const char *const kTypes = "Bit,Byte,Short,Long,Currency,Single,Double,DateTime,Text,Memo,Char,Float,Integer,"
                           "LongChar,Date,Date(yy-mm-dd),Date(mm/dd/yy),Date(dd.mm.yy)";

// The format list: what it shows, and what Schema.ini holds for it.
const std::pair<const char *, const char *> kFormats[] = {{"Tab delimited", "TabDelimited"},
                                                          {"CSV delimited", "CSVDelimited"},
                                                          {"Custom delimited", "Delimited(*)"},
                                                          {"Fixed length", "FixedLength"}};

// Returns a new format object for each call, so that no two fields share one.
std::shared_ptr<StdDataFormat> optionList(const QString &format)
{
    auto f = std::make_shared<StdDataFormat>();
    f->setType(1);
    f->setFormat(format);
    return f;
}

// An empty text becomes Null, so that a key the file lacks shows as no value and cmdApply_Click
// does not write it back as an empty one.
Variant orNull(const QString &text)
{
    return text.isEmpty() ? Variant::null() : Variant(text);
}

// A missing key reads as empty, because the default passed on is empty. Pop and cmdApply_Click
// rely on this to find the end of the numbered column keys.
QString readKey(const QString &section, const QString &key, const QString &file)
{
    QString value;
    GetPrivateProfileString(section, key, QString(), value, 512, file);
    // The buffer may hold a terminating null and more after it; without the cut, a missing key
    // might not test as empty and the column loops would not end.
    const qsizetype nul = value.indexOf(QChar(0));
    return nul < 0 ? value : value.left(nul);
}

} // namespace

// Builds the controls in dependent steps: the fields first, then their label widths, then the
// format field's minimum width, which is computed from its label. No file is read here; that is
// left to Pop.
frmSchemaIni::frmSchemaIni()
{
    setObjectName(QStringLiteral("frmSchemaIni"));
    if (MdiForm *h = frmTab::host())
        setMdiParent(h);
    auto *client = new QWidget(this);
    setCentralWidget(client);
    auto field = [this](const QString &name, const QString &caption, const QString &tag) {
        // The key each field reads and writes is its tag.
        Extender *e = Controls::of(this).Add(QStringLiteral("fernquillTb2.txt"), name);
        // A control of another class would give a null pointer here, so it is reported as a type
        // mismatch before it is used.
        auto *t = qobject_cast<txt *>(e->object());
        if (!t)
            raiseError(vbErr::TypeMismatch);
        t->setCaption(caption);
        e->setTag(tag);
        e->setVisible(true);
        // A field asks the layout for no height of its own: it gets the height of a line of input.
        t->setMinimumHeight(QLineEdit().sizeHint().height());
        return t;
    };
    txtFormat = field(QStringLiteral("txtFormat"), QStringLiteral("Format"), QStringLiteral("Format"));
    // Shown text and stored value alternate, each in quotes: Options("Tab
    // delimited","TabDelimited","CSV delimited","CSVDelimited",...).
    QStringList formats;
    for (const auto &[caption, value] : kFormats)
        formats << QStringLiteral("\"%1\"").arg(QLatin1String(caption))
                << QStringLiteral("\"%1\"").arg(QLatin1String(value));
    txtFormat->setDataFormat(optionList(QStringLiteral("Options(%1)").arg(formats.join(u','))));
    // The tag is empty because the delimiter has no key of its own: it is read from and written
    // into the Format entry.
    txtCustomDelimiter = field(QStringLiteral("txtCustomDelimiter"), QStringLiteral("with"), QString());
    txt1[0] =
        field(QStringLiteral("txt1_0"), QStringLiteral("First row has"), QStringLiteral("ColNameHeader"));
    // The user picks "names" or "data", while the field's value, and so the file, holds True or
    // False.
    txt1[0]->setDataFormat(optionList(QStringLiteral("Options(\"names\",\"True\",\"data\",\"False\")")));
    txt1[1] =
        field(QStringLiteral("txt1_1"), QStringLiteral("Character set"), QStringLiteral("CharacterSet"));
    txt1[2] =
        field(QStringLiteral("txt1_2"), QStringLiteral("Decimal symbol"), QStringLiteral("DecimalSymbol"));
    // This form of connect looks up the signal and the slot by their text at run time, so renaming
    // txtFormat_Change would still compile but lose the connection.
    connect(txtFormat, SIGNAL(Change()), this, SLOT(txtFormat_Change()));
    // The captions of a column of fields are shown whole, their inputs lined up beside them.
    auto fitLabels = [](std::initializer_list<txt *> column) {
        int widest = 0;
        for (txt *t : column)
            widest = std::max(widest, t->label()->fontMetrics().horizontalAdvance(t->Caption()));
        // Font metrics are in pixels and label widths in twips, hence the conversion. A widest
        // caption of 80 pixels gives every label in the column 92.
        for (txt *t : column)
            t->setLabelWidth(pixelsToTwipsX(widest + 12));
    };
    fitLabels({txtFormat, txt1[0], txt1[2]});
    fitLabels({txtCustomDelimiter, txt1[1]});
    // The format field is as wide as its longest choice needs, so a choice reads whole in it and in its list.
    {
        QComboBox probe;
        for (const auto &format : kFormats)
            probe.addItem(QLatin1String(format.first));
        // Has to follow fitLabels, since it reads the label width set there. The probe box is
        // never shown; its size hint covers the longest caption together with the frame and the
        // arrow.
        txtFormat->setMinimumWidth(twipsToPixelsX(txtFormat->LabelWidth()) + probe.sizeHint().width());
    }

    grd1 = new grd(client);
    grd1->setObjectName(QStringLiteral("grd1"));
    grd1->InitProperties();
    grd1->setCols(3);
    grd1->setRows(0);
    // Row 0 holds the headings; the columns of the table are kept in rows 1 to Rows().
    grd1->letValue(0, 1, Variant(QStringLiteral("ColumnName")));
    grd1->letValue(0, 2, Variant(QStringLiteral("Type")));
    grd1->letValue(0, 3, Variant(QStringLiteral("Width")));
    grd1->setVarType(1, vbString);
    grd1->setVarType(2, vbString);
    grd1->setDataFormat(
        2, optionList(QStringLiteral("Options(\",,") + QLatin1String(kTypes) + QStringLiteral("\")")));
    grd1->setVarType(3, vbLong);

    auto button = [client](const char *name, const QString &caption, const QString &tip = {}) {
        auto *b = new QPushButton(caption, client);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        return b;
    };
    cmdOK = button("cmdOK", QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdCancel = button("cmdCancel", QStringLiteral("Cancel"));
    cmdApply = button("cmdApply", QStringLiteral("Apply"));
    cmdAppend = button("cmdAppend", QStringLiteral("Append"),
                       QStringLiteral("Append a column to the end of the list"));
    cmdInsert = button("cmdInsert", QStringLiteral("Insert"),
                       QStringLiteral("Insert a column at the current position of the list"));
    cmdDelete = button("cmdDelete", QStringLiteral("Delete"), QStringLiteral("Delete the marked column"));
    cmdUpDown[0] =
        button("cmdUpDown_0", QStringLiteral("\u2191"), QStringLiteral("Move the marked column one line up"));
    cmdUpDown[2] = button("cmdUpDown_2", QStringLiteral("\u2193"),
                          QStringLiteral("Move the marked column one line down"));
    connect(cmdOK, &QPushButton::clicked, this, &frmSchemaIni::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSchemaIni::cmdCancel_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmSchemaIni::cmdApply_Click);
    // The list buttons change the grid alone; the file follows at the next Apply.
    connect(cmdAppend, &QPushButton::clicked, grd1, &grd::AppendRow);
    connect(cmdInsert, &QPushButton::clicked, grd1, &grd::InsertRow);
    connect(cmdDelete, &QPushButton::clicked, grd1, &grd::DeleteRow);
    // The numbers 0 and 2 are chosen so that the number less one is the step to take, which leaves
    // element 1 of the array null.
    connect(cmdUpDown[0], &QPushButton::clicked, this, [this] { cmdUpDown_Click(0); });
    connect(cmdUpDown[2], &QPushButton::clicked, this, [this] { cmdUpDown_Click(2); });

    auto *layout = new QVBoxLayout(client);
    // Each field sits in a holder at its left edge: a field whose left edge moves while its right edge
    // stays takes that for the user dragging it and narrows its label, which the columns of a layout do
    // as they settle.
    auto held = [client](txt *field) {
        auto *holder = new QWidget(client);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(field);
        return holder;
    };
    auto *fields = new QGridLayout;
    fields->addWidget(held(txtFormat), 0, 0);
    fields->addWidget(held(txtCustomDelimiter), 0, 1);
    fields->addWidget(held(txt1[0]), 1, 0);
    fields->addWidget(held(txt1[1]), 1, 1);
    fields->addWidget(held(txt1[2]), 2, 0);
    layout->addLayout(fields);
    auto *rows = new QHBoxLayout;
    for (QPushButton *b : {cmdAppend, cmdInsert, cmdDelete, cmdUpDown[0], cmdUpDown[2]})
        rows->addWidget(b);
    rows->addStretch();
    layout->addLayout(rows);
    layout->addWidget(grd1, 1);
    auto *end = new QHBoxLayout;
    end->addStretch();
    for (QPushButton *b : {cmdOK, cmdCancel, cmdApply})
        end->addWidget(b);
    layout->addLayout(end);
    // Form_KeyDown depends on this to see Esc while a field or the grid has the focus.
    setKeyPreview(true);
    Move(-1, -1, 6600, 5400);
}

// Finds the section name and the file path, then reads the keys, which needs both. A failure to
// find the place is shown once, and the window opens nevertheless.
void frmSchemaIni::Pop(const CTable &table)
{
    m_table = table;
    Err().Clear();
    // A file opened by itself shows its table as a command node, which has no database name: its caption
    // is the table's name then.
    try {
        m_section = SchemaIni::SectionName(table.DbTableName());
    } catch (const ComError &e) {
        noteGonePast("a table without a name of its own in the database is known by its caption", e);
        // Falling back on the caption is an expected case, so its error must not reach the message
        // shown below.
        Err().Clear();
        goPast("a name that cannot be made a section is shown below with the other failures of the place",
               [&] { m_section = SchemaIni::SectionName(table.Caption()); });
    }
    goPast("the place of the file that cannot be read is shown to the user below", [&] {
        auto cnn = table.Connection().AdoConnection();
        // The data source of a text connection is its folder, and Schema.ini lies in it beside the
        // data files.
        const QString folder = CStr(cnn->Properties().Item(QStringLiteral("Data Source")).Value());
        m_file = QDir(folder).filePath(QStringLiteral("Schema.ini"));
    });
    if (Err().Number)
        ShowError(QStringLiteral("Schema.ini"));
    Err().Clear();
    setCaption(QStringLiteral("Schema.ini [") + m_section + u']');

    // An entry this window cannot show is told: Apply writes the section as the window shows it, so the
    // user must know what would be lost before choosing Apply or Cancel.
    QStringList unread;
    // Runs one step and notes its ComError under the key, so that one bad entry does not keep the
    // others from being loaded.
    const auto read = [&](const QString &key, const std::function<void()> &step) {
        try {
            step();
        } catch (const ComError &e) {
            unread << key + QStringLiteral(": ") + e.description();
        }
    };
    read(QStringLiteral("Format"), [&] {
        const SchemaIni::FormatValue f =
            SchemaIni::ParseFormat(readKey(m_section, QStringLiteral("Format"), m_file));
        txtFormat->letValue(orNull(f.format));
        txtCustomDelimiter->letValue(f.delimiter);
    });
    for (std::size_t i = 0; i < txt1.size(); ++i)
        read(m_tags[i], [&] { txt1[i]->letValue(orNull(readKey(m_section, m_tags[i], m_file))); });
    // The column keys must be numbered without a gap: with Col1, Col2 and Col4 in the file, the
    // loop ends at n = 3 with two rows.
    for (int n = 1;; ++n) {
        const QString key = QStringLiteral("Col%1").arg(n);
        const QString value = readKey(m_section, key, m_file);
        if (value.isEmpty())
            break;
        const SchemaIni::ColumnEntry c = SchemaIni::ParseColumn(value);
        // The row is added outside the guarded step, so an entry whose values are refused still
        // takes up its row and the columns after it keep their numbers.
        grd1->setRows(n);
        read(key, [&] {
            grd1->letValue(n, 1, Variant(c.name));
            if (!c.type.isEmpty())
                grd1->letValue(n, 2, Variant(c.type));
            // An entry without a width converts to no number, and its cell stays empty instead of
            // showing 0.
            bool ok = false;
            const int width = c.width.toInt(&ok);
            if (ok)
                grd1->letValue(n, 3, Variant(int32_t(width)));
        });
    }
    if (!unread.isEmpty())
        MsgBox(
            QStringLiteral("These entries of \"%1\" cannot be shown here:\n%2\n\nApply writes the section as "
                           "this window shows it.")
                .arg(m_file, unread.join(u'\n')),
            vbExclamation, Caption());
    Err().Clear();
    Show();
    // Called directly because a file without a Format key may raise no Change event while loading,
    // and the delimiter field still needs its state set.
    txtFormat_Change();
}

// Compares the stored value, not the caption shown; with no format chosen the text is empty and
// the delimiter field is disabled.
void frmSchemaIni::txtFormat_Change()
{
    txtCustomDelimiter->setEnabledState(CStrOrEmpty(txtFormat->Value()) == QLatin1String("Delimited(*)"));
}

// Works in three stages: check, write, reopen the table. The result tells whether the file was
// written, so a table that fails to reopen is reported but still gives true.
bool frmSchemaIni::cmdApply_Click()
{
    // Everything is checked before the first key is written, so a refusal leaves the file as it was.
    const QString format = CStrOrEmpty(txtFormat->Value());
    const QString delimiter = CStrOrEmpty(txtCustomDelimiter->Value());
    std::vector<SchemaIni::ColumnEntry> columns;
    // Format and delimiter are checked here with an empty column, and the loop then checks each
    // column with an empty format. It stops at the first fault, and the partly filled list is then
    // not used.
    QString fault = SchemaIni::Fault(format, delimiter, {});
    for (int i = 1; i <= grd1->Rows() && fault.isEmpty(); ++i) {
        columns.push_back(
            {CStrOrEmpty(grd1->Value(i, 1)), CStrOrEmpty(grd1->Value(i, 2)), CStrOrEmpty(grd1->Value(i, 3))});
        fault = SchemaIni::Fault(QString(), QString(), columns.back());
    }
    std::vector<std::pair<QString, QString>> values;
    for (std::size_t i = 0; i < txt1.size(); ++i) {
        const Variant v = txt1[i]->Value();
        const QString text = CStrOrEmpty(v);
        // An ini value ends with its line, so the rest of the text would be read as a line of its
        // own.
        if (text.contains(u'\n') || text.contains(u'\r'))
            fault = QStringLiteral("A value of Schema.ini cannot hold a line break.");
        if (!v.isNull() && !v.isEmpty())
            values.emplace_back(m_tags[i], text);
    }
    // A set the text driver does not know would be read as another, and the table would show wrong
    // characters.
    txt *refused = nullptr;
    if (fault.isEmpty()) {
        fault = SchemaIni::CharacterSetFault(CStrOrEmpty(txt1[1]->Value()));
        if (!fault.isEmpty())
            refused = txt1[1];
    }
    if (!fault.isEmpty()) {
        MsgBox(fault, vbExclamation, Caption());
        if (refused)
            refused->setFocus();
        return false;
    }
    bool written = true;
    // The call stands before the && on purpose: the other way round, one failed key would keep the
    // later ones from being written. A single failure still leaves the result false.
    auto write = [&](const QString &key, const ProfileName &value) {
        written = WritePrivateProfileString(m_section, key, value, m_file) && written;
    };
    if (!format.isEmpty())
        write(QStringLiteral("Format"), SchemaIni::ComposeFormat(format, delimiter));
    for (const auto &[key, value] : values)
        write(key, value);
    // Element 0 becomes Col1. If the grid has three columns and the file five, Col1 to Col3 are
    // overwritten here and the next loop removes Col4 and Col5, where the null value deletes the
    // key.
    for (std::size_t i = 0; i < columns.size(); ++i)
        write(QStringLiteral("Col%1").arg(i + 1), SchemaIni::ComposeColumn(columns[i]));
    // Keys of a longer list written before would be read as columns still.
    for (int n = int(columns.size()) + 1;
         !readKey(m_section, QStringLiteral("Col%1").arg(n), m_file).isEmpty(); ++n)
        write(QStringLiteral("Col%1").arg(n), ProfileName(nullptr));
    if (!written) {
        MsgBox(QStringLiteral("\"%1\" cannot be written.").arg(m_file), vbCritical, Caption());
        return false;
    }
    // The file is written; a table window that cannot read it again is told.
    try {
        // A table without a node has nothing to select or reopen, and a node without an open table
        // window skips the refresh.
        if (m_table.Node) {
            CTree::instance().SelectNode(m_table.Node);
            m_table.OpenNode();
            if (frmTab *w = FindTableForm(m_table.Node))
                w->tbv1()->Refresh(tbv::WithRecordSource);
        }
    } catch (const ComError &e) {
        Err().set(e);
    }
    if (Err().Number)
        ShowError(Caption());
    Err().Clear();
    return true;
}

// Closes only after a successful Apply, so refused values stay on screen to be corrected.
void frmSchemaIni::cmdOK_Click()
{
    if (cmdApply_Click())
        Unload();
}

// Drops what was edited since the last Apply; what that one wrote stays in the file.
void frmSchemaIni::cmdCancel_Click()
{
    Unload();
}

// Swaps the marked row with its neighbour. From row 3, index 0 gives target 2 and index 2 gives
// target 4; row 1 with index 0 gives 0, which is outside the list and just beeps.
void frmSchemaIni::cmdUpDown_Click(int index)
{
    try {
        const int row = grd1->Row();
        const int target = row + index - 1;
        if (target < 1 || target > grd1->Rows()) {
            QApplication::beep();
            return;
        }
        for (int c = 1; c <= grd1->Cols(); ++c) {
            // Keeps the cell's old value, which the next line overwrites.
            const Variant a = grd1->Value(row, c);
            grd1->letValue(row, c, grd1->Value(target, c));
            grd1->letValue(target, c, a);
        }
        // The mark follows the moved column, so further clicks carry the same one on.
        grd1->setRow(target);
    } catch (const ComError &e) {
        Err().set(e);
        ShowError(QStringLiteral("cmdUpDown_Click"));
        Err().Clear();
    }
}

void frmSchemaIni::Form_KeyDown(int &keyCode, int)
{
    // Esc is the Apply button's key: it writes and leaves the window open.
    if (keyCode == vk::Escape) {
        // Zero marks the key as used up, so that nothing else acts on it.
        keyCode = 0;
        cmdApply->click();
    }
}
