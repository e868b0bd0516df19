/*
 * Lets the user edit a StdDataFormat through a list of format kinds and the input fields that
 * belong to the chosen kind. ShowFormat loads a format into the controls and WriteBack later
 * stores them into one; in between, only the controls hold the edits. The page given to the
 * constructor decides which kinds are offered, how an option list is stored and when markChanged
 * is raised. While ShowFormat runs, m_loading keeps the change handlers from taking loaded values
 * for user edits. Refused input is passed over field by field, so one bad entry does not stop the
 * others from being stored.
 */
#include "FormatEditor.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "PageSupport.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "basPimGridValues.h"
#include "grd.h"
#include "optChoices.h"
#include "txt.h"

#include <QComboBox>
#include <QToolButton>

namespace {

// One entry of the kind list. The entries must stay in the order of the Kind enumerators, because
// kindIndex turns a kind into a list position by its number.
struct KindItem
{
    const char *text;
    // Kept as the list entry's item data. Custom, Date/Time and Options all carry fmtCustom, so
    // the type alone does not tell the kind; ShowFormat also looks at the format text.
    int type;
    FormatEditor::Kind kind;
};
// "Checkbox" stores the format object's Boolean type, not its check-box type.
const KindItem kindItems[] = {
    {"None", StdDataFormat::fmtGeneral, FormatEditor::KindNone},
    {"Custom", StdDataFormat::fmtCustom, FormatEditor::KindCustom},
    {"Checkbox", StdDataFormat::fmtBoolean, FormatEditor::KindCheckbox},
    {"Date/Time", StdDataFormat::fmtCustom, FormatEditor::KindDateTime},
    {"Options", StdDataFormat::fmtCustom, FormatEditor::KindOptions},
};

// One entry of the type lists beside the False, True and Null fields. The varType becomes the item
// data, which is passed on to the matching field when the selection changes.
struct TypeItem
{
    const char *text;
    int varType;
};
const TypeItem typeItems[] = {
    {"Bool", vbBoolean}, {"Date", vbDate},     {"Empty", vbEmpty},
    {"Null", vbNull},    {"Number", vbDouble}, {"String", vbString},
};

// The format text that marks an option list whose entries are stored apart from it, as saved text
// in the format's TrueValue.
const QString savedOptionsFormat = QStringLiteral("Options");
// The start of the other form of an option list, which holds its entries in the format text
// itself, as in Options("Yes",1,"No",0).
const QString literalOptionsStart = QStringLiteral("Options(");

QString leftTrimmed(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

// A value cell of a literal list shows a text as it stands and anything else as its literal, so that
// a date, a Null or a decimal of another locale reads back as the value it was.
QString optionCellText(const Variant &value)
{
    if (value.vt() == vbString)
        return value.stringValue();
    return Convert::instance().strBasicCvar(value);
}

txt *newField(QWidget *parent, const char *name, const char *caption)
{
    auto *field = new txt(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setCaption(QString::fromLatin1(caption));
    return field;
}

QComboBox *newList(QWidget *parent, const char *name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

} // namespace

// Builds the controls of every kind, several of them at the same place, since kindChosen shows
// just those of the selected kind. Lists and fields get their first values before the signals are
// connected at the end, so building the editor marks no change; the closing kindChosen call then
// sets the visibility once.
FormatEditor::FormatEditor(Page page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(page == ColumnsPage ? QStringLiteral("picFormat") : QStringLiteral("fraFormat"));
    resize(twipsSize(6600, 2760));
    setAutoFillBackground(true);

    cboFType = newList(this, "cboFType");
    for (const KindItem &item : kindItems) {
        // Leaving this entry out moves the later ones up by one position, which kindIndex makes up
        // for. A Boolean format shown on this page therefore selects no kind and is left as it was
        // by WriteBack.
        if (item.kind == KindCheckbox && page == FormatPage)
            continue;
        cboFType->addItem(QString::fromLatin1(item.text), item.type);
    }
    placeTwips(cboFType, 120, 120, 1500, 315);

    txtFormat = newField(this, "txtFormat", "Format");
    placeTwips(txtFormat, 1740, 120, 4320, 315);
    cboDateTimeFormat = newList(this, "cboDateTimeFormat");
    cboDateTimeFormat->addItems(namedFormats());
    cboDateTimeFormat->setCurrentIndex(0);
    placeTwips(cboDateTimeFormat, 1740, 120, 2400, 315);

    static const char *const boolNames[] = {"False", "True", "Null"};
    for (int i = 0; i < 3; ++i) {
        txtBool[i] = newField(this, "txtBool", boolNames[i]);
        // The three fields share one object name, as do their type lists; Index tells them apart:
        // 0 False, 1 True, 2 Null.
        txtBool[i]->setProperty("Index", i);
        txtBool[i]->setNullAllowed(true);
        placeTwips(txtBool[i], 1740, 120 + i * 420, 2880, 315);
        cboBoolType[i] = newList(this, "cboBoolType");
        cboBoolType[i]->setProperty("Index", i);
        for (const TypeItem &item : typeItems)
            cboBoolType[i]->addItem(QString::fromLatin1(item.text), item.varType);
        placeTwips(cboBoolType[i], 4740, 120 + i * 420, 1320, 315);
        connect(cboBoolType[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
            if (index >= 0)
                txtBool[i]->setVarType(cboBoolType[i]->itemData(index).toInt());
        });
    }

    txtListCount = newField(this, "txtListCount", "ListCount");
    txtListCount->setVarType(vbLong);
    txtListCount->letValue(Variant(int32_t(1)));
    placeTwips(txtListCount, 1740, 120, 1800, 315);
    grdOptList = new grd(this, grd::Reduced);
    grdOptList->setObjectName(QStringLiteral("grdOptList"));
    grdOptList->setCols(2);
    // Row 0 is the heading; the options themselves start at row 1, and Rows counts only them.
    grdOptList->setText(0, 1, QStringLiteral("List"));
    grdOptList->setText(0, 2, QStringLiteral("ItemData"));
    grdOptList->setRows(1);
    placeTwips(grdOptList, 1740, 540, 4320, 2100);
    grdOptList->setColWidths(Variant(SafeArray::fromList({Variant(2100.0), Variant(1900.0)}, 1)));

    if (page == ColumnsPage) {
        picClose = new QToolButton(this);
        picClose->setObjectName(QStringLiteral("picClose"));
        picClose->setText(QStringLiteral("x"));
        picClose->setToolTip(QStringLiteral("Close"));
        placeTwips(picClose, 6240, 0, 300, 300);
        connect(picClose, &QToolButton::clicked, this, &FormatEditor::closeClicked);
    }

    // currentIndexChanged also fires when code selects an entry, so the visible fields follow a
    // loaded format too. activated fires only on a choice by the user, which is why it drives the
    // change mark.
    connect(cboFType, &QComboBox::currentIndexChanged, this, &FormatEditor::kindChosen);
    connect(cboFType, &QComboBox::activated, this, &FormatEditor::pageEdit);
    connect(cboDateTimeFormat, &QComboBox::activated, this, &FormatEditor::pageEdit);
    connect(txtFormat, &txt::InputChange, this, &FormatEditor::pageEdit);
    connect(txtFormat, &txt::Change, this, &FormatEditor::pageEdit);
    connect(grdOptList, &grd::Change, this, &FormatEditor::optionGridChanged);
    connect(txtListCount, &txt::Change, this, &FormatEditor::listCountChanged);
    kindChosen();
}

// The order matters: the date/time list is filled from these names, and ShowFormat uses a name's
// position here as its index in that list.
const QStringList &FormatEditor::namedFormats()
{
    static const QStringList names = {"General Date", "Long Date",   "Medium Date", "Short Date",
                                      "Long Time",    "Medium Time", "Short Time"};
    return names;
}

// The position of a kind in the list of this page, or -1 when the page does not offer it. Without
// Checkbox, Date/Time moves from 3 to 2 and Options from 4 to 3.
int FormatEditor::kindIndex(Kind kind) const
{
    if (m_page == FormatPage && kind == KindCheckbox)
        return -1;
    return m_page == FormatPage && kind > KindCheckbox ? int(kind) - 1 : int(kind);
}

std::optional<FormatEditor::Kind> FormatEditor::selectedKind() const
{
    const int index = cboFType->currentIndex();
    for (const KindItem &item : kindItems) {
        // The test for index >= 0 is needed: with nothing selected the index is -1, which is also
        // what kindIndex returns for Checkbox on the format page.
        if (kindIndex(item.kind) == index && index >= 0)
            return item.kind;
    }
    return std::nullopt;
}

// Selects the first entry with this item data, or none when there is no such entry. For fmtCustom
// that is Custom, the first of the three kinds sharing it, and ShowFormat then refines the choice.
void FormatEditor::SelectByItemData(QComboBox *list, int value)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemData(i).toInt() == value) {
            list->setCurrentIndex(i);
            return;
        }
    }
    list->setCurrentIndex(-1);
}

// Wrapped around a value on its way into the format: raises markChanged if it differs from the old
// one and hands it on. The mark comes before the setter runs, so it stands even if the setter then
// refuses the value.
Variant FormatEditor::TrackChange(const Variant &oldValue, const Variant &newValue)
{
    if (!basPimGrid::VariantEquals(oldValue, newValue))
        emit markChanged();
    return newValue;
}

// Marks the change at the moment of the edit, on the format page only. The columns page finds its
// changes when writing back, by comparing old and new values in TrackChange.
void FormatEditor::pageEdit()
{
    if (m_page == FormatPage && !m_loading)
        emit markChanged();
}

// Compares list positions rather than types for Custom, Date/Time and Options, which share one
// type. With no selection it returns at once and the fields visible before stay visible.
void FormatEditor::kindChosen()
{
    const int index = cboFType->currentIndex();
    if (index < 0)
        return;
    const int type = cboFType->itemData(index).toInt();
    txtFormat->setVisible(index == kindIndex(KindCustom));
    cboDateTimeFormat->setVisible(index == kindIndex(KindDateTime));
    const bool options = index == kindIndex(KindOptions);
    txtListCount->setVisible(options);
    grdOptList->setVisible(options);
    const bool check = type == StdDataFormat::fmtCheckbox || type == StdDataFormat::fmtBoolean;
    for (int i = 0; i < 3; ++i) {
        txtBool[i]->setVisible(check);
        cboBoolType[i]->setVisible(check);
    }
}

// Runs on each change in the option grid. Only the ItemData column is rewritten as a literal; the
// labels in column 1 stay plain text and are not parsed.
void FormatEditor::optionGridChanged()
{
    if (grdOptList->col() == 2) {
        // A value is kept as its literal: what was typed is read as one and written back as one.
        goPastAndClear("a text that is no literal stays as typed, for the user to correct", [&] {
            const int row = grdOptList->Row();
            Convert &convert = Convert::instance();
            grdOptList->setText(row, 2, convert.strBasicCvar(convert.varCstrBasic(grdOptList->Text(row, 2))));
        });
    }
    pageEdit();
}

// Makes the option grid as long as the typed count; 0 is allowed and empties it. A refused count
// still raises markChanged, on either page.
void FormatEditor::listCountChanged()
{
    if (m_loading)
        return;
    goPastAndClear("a count that does not read or is negative leaves the list as long as it was", [&] {
        const int32_t count = CLng(txtListCount->Value());
        if (count < 0)
            raiseError(vbErr::InvalidPropertyValue);
        grdOptList->setRows(count);
    });
    emit markChanged();
}

// Loads the format piece by piece, each piece run through step. When step returns false the
// loading ends there and the controls after it keep what they had.
void FormatEditor::ShowFormat(const StdDataFormat &format, const Step &step)
{
    // Clears m_loading on every way out, including the early returns and an exception; left set,
    // it would silence pageEdit and listCountChanged from then on.
    struct Loading
    {
        bool &flag;
        ~Loading() { flag = false; }
    } loading{m_loading};
    m_loading = true;

    if (!step([&] { SelectByItemData(cboFType, format.Type()); }) ||
        !step([&] { txtFormat->letValue(Variant(format.Format())); }))
        return;
    if (format.Type() == StdDataFormat::fmtCustom) {
        const QString text = format.Format();
        // Date/Time is stored as a custom format with one of the fixed names, so it is recognised
        // by its text alone. "Short Date" typed under Custom comes back as Date/Time with entry 3
        // selected.
        const int named = int(namedFormats().indexOf(text));
        if (named >= 0) {
            if (!step([&] {
                    cboFType->setCurrentIndex(kindIndex(KindDateTime));
                    cboDateTimeFormat->setCurrentIndex(named);
                }))
                return;
        } else if (text == savedOptionsFormat) {
            // The grid is emptied before the list is read, so a failure further on cannot leave
            // the options of a format shown earlier.
            if (!step([&] { cboFType->setCurrentIndex(kindIndex(KindOptions)); }) ||
                !step([&] { grdOptList->setRows(0); }))
                return;
            Variant entries;
            // A list that cannot be read leaves the option grid empty.
            if (!step([&] {
                    entries = Convert::instance().varCstrSav(CStr(format.TrueValue()));
                    if (!entries.isArray())
                        raiseError(vbErr::TypeMismatch);
                    SafeArray list = entries.arrayValue();
                    if (list.isAllocated()) {
                        for (int32_t i = list.lbound(); i <= list.ubound(); ++i) {
                            const Variant entry = list.at(i);
                            if (!entry.isArray() || entry.arrayValue().count() < 2)
                                raiseError(vbErr::TypeMismatch);
                            SafeArray pair = entry.arrayValue();
                            // The value is the second element whatever the array's lower bound:
                            // index 1 for a pair starting at 0, index 2 for one starting at 1. It
                            // is turned into its literal, the form the ItemData column shows.
                            const int32_t valueIndex = pair.lbound() + 1;
                            pair.set(valueIndex,
                                     Variant(Convert::instance().strBasicCvar(pair.at(valueIndex))));
                            list.set(i, Variant(pair));
                        }
                    }
                    entries = Variant(list);
                }))
                return;
            if (!step([&] {
                    if (entries.arrayValue().isAllocated())
                        grdOptList->letValue(-1, -1, entries);
                }) ||
                !step([&] { txtListCount->letValue(Variant(int32_t(grdOptList->Rows()))); }))
                return;
        } else if (m_page == FormatPage && text.startsWith(literalOptionsStart)) {
            // Only the format page takes the literal form apart. On the columns page such a text
            // stays under Custom and is edited as plain text.
            if (!step([&] { cboFType->setCurrentIndex(kindIndex(KindOptions)); }) ||
                !loadLiteralOptions(text, step))
                return;
        }
    }
    // The first number is the index in txtBool and cboBoolType, where False is 0 and True is 1, so
    // the pairs must not be renumbered by their order here.
    const std::pair<int, Variant> values[] = {
        {1, format.TrueValue()}, {0, format.FalseValue()}, {2, format.NullValue()}};
    for (const auto &[i, value] : values) {
        if (!step([&] {
                SelectByItemData(cboBoolType[i], value.vt());
                // A type the list does not offer (a 16-bit integer...) still goes to the field, so
                // that writing back returns the value as it was.
                if (cboBoolType[i]->currentIndex() < 0)
                    txtBool[i]->setVarType(value.vt());
            }) ||
            !step([&] { txtBool[i]->letValue(value); }))
            return;
    }
}

// Fills the grid from a text such as Options("Yes",1,"No",0). Cutting at the last closing bracket
// keeps brackets inside labels. The four parts give two rows; an odd part left at the end is
// dropped by the division.
bool FormatEditor::loadLiteralOptions(const QString &formatText, const Step &step)
{
    QString items = formatText.mid(literalOptionsStart.size());
    const qsizetype close = items.lastIndexOf(u')');
    if (close >= 0)
        items.truncate(close);
    // Split only at commas outside quotes: a label such as "a, b" stays one item.
    const QStringList parts = OptionChoices::SplitOptionItems(items);
    const int count = int(parts.size() / 2);
    if (!step([&] { grdOptList->setRows(count); }))
        return false;
    Convert &convert = Convert::instance();
    for (int i = 1; i <= count; ++i) {
        for (int c = 1; c <= 2; ++c) {
            // Label and value alternate: row 2 takes parts[2] as its label and parts[3] as its
            // value.
            const QString &part = parts[2 * (i - 1) + (c - 1)];
            if (!step([&] {
                    grdOptList->setText(i, c, optionCellText(convert.varCstrBasic(leftTrimmed(part))));
                }))
                return false;
        }
    }
    return step([&] { txtListCount->letValue(Variant(int32_t(grdOptList->Rows()))); });
}

void FormatEditor::WriteBack(StdDataFormat &format)
{
    if (m_page == ColumnsPage)
        writeBackColumns(format);
    else
        writeBackFormatPage(format);
    // Refusals passed over while writing leave their error in Err; it is cleared so that the
    // caller does not take it for a failure of the whole call.
    Err().Clear();
}

void FormatEditor::writeBackColumns(StdDataFormat &format)
{
    const std::optional<Kind> kind = selectedKind();
    // With no kind selected (a type the list does not offer) the format stays as it was.
    if (!kind)
        return;
    const int type = cboFType->currentData().toInt();
    // The new type is stored first and by itself, so a refusal here does not keep the fields of
    // the chosen kind from being written.
    goPast("a field its editor refuses keeps the format's former value; the field shows the refusal",
           [&] { format.setType(CLng(TrackChange(Variant(format.Type()), Variant(type)))); });
    Convert &convert = Convert::instance();
    switch (*kind) {
    case KindCustom:
        goPast("a field its editor refuses keeps the format's former value; the field shows the refusal",
               [&] { format.setFormat(CStr(TrackChange(Variant(format.Format()), txtFormat->Value()))); });
        break;
    case KindCheckbox:
        goPast("a field its editor refuses keeps the format's former value; the field shows the refusal",
               [&] { format.setTrueValue(TrackChange(format.TrueValue(), txtBool[1]->Value())); });
        goPast("a field its editor refuses keeps the format's former value; the field shows the refusal",
               [&] { format.setFalseValue(TrackChange(format.FalseValue(), txtBool[0]->Value())); });
        goPast("a field its editor refuses keeps the format's former value; the field shows the refusal",
               [&] { format.setNullValue(TrackChange(format.NullValue(), txtBool[2]->Value())); });
        break;
    case KindDateTime:
        goPast(
            "a field its editor refuses keeps the format's former value; the field shows the refusal", [&] {
                format.setFormat(
                    CStr(TrackChange(Variant(format.Format()), Variant(cboDateTimeFormat->currentText()))));
            });
        break;
    case KindOptions:
        goPast("a field its editor refuses keeps the format's former value; the field shows the refusal",
               [&] {
                   format.setFormat(CStr(TrackChange(Variant(format.Format()), Variant(savedOptionsFormat))));
               });
        goPast("a list the grid cannot give keeps the format's former list", [&] {
            // An emptied grid stores an empty list rather than keeping the entries it had.
            SafeArray rows;
            if (grdOptList->Rows() > 0) {
                rows = grdOptList->Value(-1, -1).arrayValue();
                for (int32_t i = rows.lbound(); i <= rows.ubound(); ++i) {
                    SafeArray pair = rows.at(i).arrayValue();
                    const int32_t valueIndex = pair.lbound() + 1;
                    // The reverse of what ShowFormat did: the literal in the cell becomes a value
                    // again. One cell that cannot be read ends the whole block before
                    // setTrueValue, so no partly converted list is stored.
                    pair.set(valueIndex, convert.varCstrBasic(CStr(pair.at(valueIndex))));
                    rows.set(i, Variant(pair));
                }
            }
            format.setTrueValue(Variant(convert.strSavCvar(Variant(rows))));
        });
        // The list is not compared with the former one, so writing back the Options kind counts as
        // a change every time.
        emit markChanged();
        break;
    case KindNone:
        break;
    }
}

// Builds the text that loadLiteralOptions reads. The label is written as a string literal, so its
// commas stay inside quotes; the value is read as a literal and written again, and one that cannot
// be read raises, leaving the caller without a list.
QString FormatEditor::LiteralOptionList()
{
    Convert &convert = Convert::instance();
    QStringList entries;
    for (int r = 1; r <= grdOptList->Rows(); ++r) {
        entries << convert.strBasicCvar(Variant(grdOptList->Text(r, 1))) + u',' +
                       convert.strBasicCvar(convert.varCstrBasic(leftTrimmed(grdOptList->Text(r, 2))));
    }
    return literalOptionsStart + entries.join(u',') + u')';
}

// Date/Time and Options are stored without TrackChange, because pageEdit has already marked the
// change when the user made it.
void FormatEditor::writeBackFormatPage(StdDataFormat &format)
{
    const std::optional<Kind> kind = selectedKind();
    if (!kind)
        return;
    const int type = cboFType->currentData().toInt();
    goPast("a field its editor refuses keeps the format's former value; the field shows the refusal",
           [&] { format.setType(CLng(TrackChange(Variant(format.Type()), Variant(type)))); });
    switch (*kind) {
    case KindCustom:
        goPast("a field its editor refuses keeps the format's former value; the field shows the refusal",
               [&] { format.setFormat(CStr(TrackChange(Variant(format.Format()), txtFormat->Value()))); });
        break;
    case KindDateTime:
        goPast("a format the date picker refuses keeps the former one",
               [&] { format.setFormat(cboDateTimeFormat->currentText()); });
        break;
    case KindOptions:
        // The grid finishes a cell edit when it loses the focus.
        cboFType->setFocus();
        // Lets the pending focus events run now, since LiteralOptionList reads the cell texts and
        // would otherwise miss an edit still open in the grid.
        DoEvents();
        // If the editor is open even after that, setting the row count to its present value makes
        // the grid finish the edit without changing the number of rows.
        if (grdOptList->editorOpen())
            goPast("a cell edit the grid cannot finish keeps the text typed so far",
                   [&] { grdOptList->setRows(grdOptList->Rows()); });
        goPast("a list the grid cannot give keeps the format's former list",
               [&] { format.setFormat(LiteralOptionList()); });
        break;
    default:
        break;
    }
}
