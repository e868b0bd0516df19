/*
 * Shows and edits how the first selected field control is bound, through numbered slots that index
 * parallel arrays of labels, editors, error texts and filled flags. SelectionChanged reads the
 * control's properties through its extender and starts the fill at slot 0. Each fill starts the
 * next, directly or through comboChanged, so a change runs down slots 0, 1, 2 and, for a cbo, on
 * through 4 to 7. Entry 0 of a list stands for the property left empty, and m_filled tells whether
 * something else is chosen. ApplyChanges writes the texts back.
 */
#include "ppgList.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "ComServer.h"
#include "Controls.h"
#include "Conversions.h"
#include "DataSource.h"
#include "Extender.h"
#include "FieldFrame.h"
#include "LateBinding.h"
#include "OleColor.h"
#include "PageSupport.h"
#include "TbvFinding.h"
#include "basPimGridTbv.h"
#include "cbo.h"
#include "tbv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int32_t brokenBack = 255;      // red
constexpr int32_t brokenText = 0xFFFFFF; // white
constexpr int32_t tbvModeName = vbGrayText;
const QString tbvModeText = QStringLiteral("(fernquill Tabulon)");

// Caption and place, in twips, of one editor. The slot number is the index into m_label, m_filled
// and m_errors, and into either m_text or m_combo, depending on the kind of editor.
struct SlotInfo
{
    int slot;
    const char *caption;
    int left, top;
};
// Bit 4 of a slot number tells the two sides apart: slot & 4 is the source of a side and (slot &
// 4) + 1 its member. Slot 6 thus gives 4 and 5, slot 2 gives 0 and 1. Renumbering a slot breaks
// this arithmetic. Number 3 is not used and stays a null entry in the arrays.
const SlotInfo slotInfos[] = {
    {0, "DataSource", 120, 120},      {1, "DataMember", 120, 840},      {2, "DataField", 120, 1560},
    {4, "ListDataSource", 3000, 120}, {5, "ListDataMember", 3000, 840}, {6, "BoundColumn", 3000, 1560},
    {7, "ListField", 5880, 1560},
};

// Colours come as OLE values and are converted for the palette. The Window colour set here is more
// than decoration, because broken() reads it back as the state of the label.
void setLabelColours(QLabel *label, int32_t back, int32_t text)
{
    QPalette p = label->palette();
    p.setColor(QPalette::Window, colorFromOle(back));
    p.setColor(QPalette::WindowText, colorFromOle(text));
    label->setPalette(p);
}

// Every item of a collection an add-in hands out, as texts; a failure keeps what came before it.
QStringList itemsOf(const Variant &collection)
{
    QStringList out;
    goPast("a collection that cannot be walked offers what was read so far", [&] {
        if (collection.isArray()) {
            const SafeArray &array = collection.arrayValue();
            // An array brings its own bounds, which need not start at 0: with bounds 1 to 3 the
            // loop reads 1, 2 and 3.
            for (int32_t i = array.lbound(); i <= array.ubound(); ++i)
                out << CStr(array.at(i));
            return;
        }
        QObject *object = collection.object();
        const int count = CLng(getProperty(object, QStringLiteral("Count")));
        // A collection object is walked from 1 through Count, unlike the members of a data source,
        // which fillMember counts from 0.
        for (int i = 1; i <= count; ++i)
            out << CStr(invoke(object, QStringLiteral("Item"), {Variant(int32_t(i))}));
    });
    return out;
}

} // namespace

ppgList::ppgList(QWidget *parent)
    : PropertyPage(QStringLiteral("Bindings"), parent)
{
    resize(twipsSize(8655, 2355));
    for (const SlotInfo &s : slotInfos) {
        auto *label = new QLabel(QString::fromLatin1(s.caption), this);
        // A plain child label leaves its background to the parent, so without this the red of a
        // broken binding would not be painted.
        label->setAutoFillBackground(true);
        placeTwips(label, s.left, s.top, 2655, 255);
        setLabelColours(label, vbButtonFace, vbButtonText);
        m_label[std::size_t(s.slot)] = label;
        // The two sources are only displayed, so they get a read-only line and leave m_combo null
        // at 0 and 4. Code that serves both kinds of editor has to test which array holds one.
        if (s.slot == 0 || s.slot == 4) {
            auto *box = new QLineEdit(this);
            box->setReadOnly(true);
            placeTwips(box, s.left, s.top + 240, 2655, 315);
            m_text[std::size_t(s.slot)] = box;
            continue;
        }
        auto *box = new QComboBox(this);
        box->setEditable(true);
        // Typed text must not become an entry: position() and the fill methods rely on entry 0
        // being the default and on the list holding just what was offered.
        box->setInsertPolicy(QComboBox::NoInsert);
        placeTwips(box, s.left, s.top + 240, 2655, 315);
        m_combo[std::size_t(s.slot)] = box;
        const int slot = s.slot;
        connect(box, &QComboBox::editTextChanged, this, [this, slot] { comboChanged(slot); });
        // Picking the entry that is already current changes no text, so editTextChanged alone
        // would miss it. Picking another one can run comboChanged twice, so that method has to
        // stay repeatable.
        connect(box, &QComboBox::activated, this, [this, slot] { comboChanged(slot); });
    }
    lblErrorHelp = new QLabel(
        QStringLiteral("Hover your mouse over the marked labels to see an explanation of connection errors."),
        this);
    lblErrorHelp->setWordWrap(true);
    lblErrorHelp->setAutoFillBackground(true);
    setLabelColours(lblErrorHelp, vbInfoBackground, vbInfoText);
    placeTwips(lblErrorHelp, 5880, 120, 2655, 1335);
    lblErrorHelp->hide();
    Command1 = new QPushButton(QStringLiteral("Command1"), this);
    placeTwips(Command1, 480, 2040, 615, 255);
    // Replaces the list of slot 5 by the table controls the add-in names. Without a cbo or its
    // add-in object nothing is touched; when the call fails the list stays empty, as it is cleared
    // first.
    connect(Command1, &QPushButton::clicked, this, [this] {
        QObject *master = services();
        if (!master)
            return;
        m_combo[5]->clear();
        Variant tbvs;
        if (goPastAndClear(
                "the add-in is outside the program; whatever it fails to give, the list goes without",
                [&] { tbvs = invoke(master, QStringLiteral("GetTbvs")); }))
            m_combo[5]->addItems(itemsOf(tbvs));
    });
}

// Takes off one outer pair: "(Price)" has 7 characters, and mid(1, 5) leaves "Price". "()" leaves
// an empty text, and "(Price" comes back unchanged.
QString ppgList::Unparenthesize(const QString &text)
{
    if (text.size() >= 2 && text.startsWith(u'(') && text.endsWith(u')'))
        return text.mid(1, text.size() - 2);
    return text;
}

// Gives the add-in object, which is asked of a cbo only. Callers must expect null, for another
// kind of control as well as for one destroyed meanwhile, because m_control is a QPointer.
QObject *ppgList::services() const
{
    auto *combo = m_isCombo ? qobject_cast<cbo *>(m_control.data()) : nullptr;
    return combo ? combo->fTbMasterServices() : nullptr;
}

QString ppgList::extenderText(const char *name) const
{
    QString value;
    goPast("a control without the property reads as empty, as the page shows an empty binding",
           [&] { value = CStr(getProperty(m_extender, QString::fromLatin1(name))); });
    return value;
}

// An editable combo box can keep its current index while other text is typed over it, so the index
// counts only if its entry still equals the text. With "Orders" current and "Order" typed the
// result is -1. A result of 0 means the default entry.
int ppgList::position(int slot) const
{
    const QComboBox *box = m_combo[std::size_t(slot)];
    const int index = box->currentIndex();
    return index >= 0 && box->itemText(index) == box->currentText() ? index : -1;
}

// Signals are blocked, so comboChanged does not run from here; a caller that wants the slot judged
// calls it afterwards. A text the list lacks is kept as typed text, so that an unknown name stays
// visible.
void ppgList::setComboText(int slot, const QString &text)
{
    QComboBox *box = m_combo[std::size_t(slot)];
    const QSignalBlocker quiet(box);
    const int index = box->findText(text, Qt::MatchExactly);
    if (index >= 0) {
        box->setCurrentIndex(index);
    } else {
        // Must come before setEditText, because going to index -1 empties the edit line.
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
}

// The editor is whichever of the two arrays holds one for the slot. The flag is stored as a
// dynamic property too, and greyed() reads that instead of the colour, which could equal the
// normal one in some theme.
void ppgList::setGrey(int slot, bool grey)
{
    QWidget *editor = m_combo[std::size_t(slot)] ? static_cast<QWidget *>(m_combo[std::size_t(slot)])
                                                 : m_text[std::size_t(slot)];
    QPalette p = editor->palette();
    p.setColor(QPalette::Text, colorFromOle(grey ? vbGrayText : vbWindowText));
    editor->setPalette(p);
    editor->setProperty("greyed", grey);
}

bool ppgList::greyed(int slot) const
{
    const QWidget *editor = m_combo[std::size_t(slot)] ? static_cast<QWidget *>(m_combo[std::size_t(slot)])
                                                       : m_text[std::size_t(slot)];
    return editor->property("greyed").toBool();
}

QStringList ppgList::entries(int slot) const
{
    QStringList out;
    const QComboBox *box = m_combo[std::size_t(slot)];
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// There is no separate flag: the background colour itself is the state. Slot 3 has no label and
// must not be passed.
bool ppgList::broken(int slot) const
{
    return m_label[std::size_t(slot)]->palette().color(QPalette::Window) == colorFromOle(brokenBack);
}

// Runs when the page leaves a control, for another one or for good. The control may have been
// destroyed by then, which the QPointer shows as null.
void ppgList::terminateKept()
{
    if (m_control)
        goPastAndClear("a control that cannot mark itself keeps its former design mark",
                       [&] { m_control->UpdateDesignMarking(); });
}

// A selection that is empty or does not start with a FieldFrame leaves the page on its former
// control. A control without an extender leaves m_extender null, and comboChanged and ApplyChanges
// then do nothing.
void ppgList::SelectionChanged()
{
    const QList<QObject *> selected = SelectedControls();
    auto *first = selected.isEmpty() ? nullptr : qobject_cast<FieldFrame *>(selected.first());
    if (!first)
        return;
    // Has to run before m_control is replaced, as terminateKept works on the control being left.
    // Selecting the same control again skips it.
    if (!m_extender || m_extender->object() != first)
        terminateKept();
    m_control = first;
    m_isCombo = qobject_cast<cbo *>(first) != nullptr;
    m_extender = first->GetExtender();
    if (!m_extender)
        return;
    // While this is set comboChanged returns at once, so FillList(4) below gets no further than
    // slot 5 and no refill starts from texts that are only partly loaded.
    m_loading = true;
    setComboText(1, extenderText("DataMember"));
    setComboText(2, extenderText("DataField"));
    for (int slot : {4, 5, 6, 7}) {
        m_label[std::size_t(slot)]->setVisible(m_isCombo);
        (slot == 4 ? static_cast<QWidget *>(m_text[4]) : m_combo[std::size_t(slot)])->setVisible(m_isCombo);
    }
    if (m_isCombo) {
        FillList(4);
        setComboText(5, extenderText("ListDataMember"));
        setComboText(6, extenderText("BoundColumn"));
        setComboText(7, extenderText("ListField"));
    }
    m_loading = false;
    // The full pass, made once every text is in place. It has to follow the reset of m_loading, or
    // it would stop after slot 1. The list side comes last because its defaults depend on the
    // DataField text in slot 2.
    FillList(0);
    // The fill goes through comboChanged, which marks the page as changed; loading a control is no
    // edit, so the mark is taken back.
    setChanged(false);
    Err().Clear();
}

void ppgList::FillList(int slot)
{
    switch (slot) {
    case 0:
    case 4:
        fillSource(slot);
        break;
    case 1:
    case 5:
        fillMember(slot);
        break;
    default:
        fillField(slot);
        break;
    }
}

void ppgList::fillSource(int slot)
{
    QLineEdit *box = m_text[std::size_t(slot)];
    box->clear();
    QString name;
    goPastAndClear(
        "a data source the host cannot name counts as none; the side is bound through a table control", [&] {
            QObject *binding =
                invoke(m_extender, QStringLiteral("DataBindings"),
                       {Variant(slot == 0 ? QStringLiteral("DataSource") : QStringLiteral("ListDataSource"))})
                    .object();
            name = CStr(getProperty(binding, QStringLiteral("DataSourceName")));
        });
    const bool set = !name.isEmpty();
    box->setText(set ? name : tbvModeText);
    setGrey(slot, !set);
    // This flag decides whether fillMember and fillField ask the data source or a table control,
    // so it has to be set before the next slot is filled.
    m_filled[std::size_t(slot)] = set;
    FillList(slot + 1);
}

// Finds the table control behind a slot: the one its side's member names, else the parent for the
// data side, and for the list side whatever the data side uses. The reason is set before each
// search and emptied on success, so it is non-empty exactly when null is returned.
tbv *ppgList::FindBindingTbv(int slot, QString &reason)
{
    const int member = (slot & 4) + 1;
    tbv *found = nullptr;
    if (m_filled[std::size_t(member)]) {
        const QString name = m_combo[std::size_t(member)]->currentText();
        reason = QStringLiteral("an tbv control named \"%1\"  cannot be found.").arg(name);
        goPast("a host that cannot find the name has no such table control, which the page says below", [&] {
            if (Controls *controls = m_extender->host())
                if (Extender *named = controls->find(name))
                    found = basPimGrid::AsTbv(named->object());
        });
    } else if (slot < 4) {
        reason =
            QStringLiteral("there is no parent tbv control. Place your control onto an tbv control or try to "
                           "select an tbv control from the list.");
        goPast("a control outside every table control has none, which the page says below",
               [&] { found = basPimGrid::FindParentTbv(m_extender, true); });
    } else {
        // Slot 1 belongs to the data side, so this cannot recurse a second time. The caller gets
        // from that table control to the lookup through boundColumnOf.
        return FindBindingTbv(1, reason);
    }
    Err().Clear();
    if (found)
        reason.clear();
    return found;
}

// The table control must not be null. The reason is written only on failure, so it has to come in
// empty, as FindBindingTbv leaves it after a success.
Column *ppgList::boundColumnOf(tbv *t, QString &reason) const
{
    const QString f = Unparenthesize(m_combo[2]->currentText());
    Column *column = nullptr;
    // A key the collection does not hold is the reason below, not an error.
    goPastAndClear("a key the collection does not hold is the reason given below, not an error", [&] {
        if (t->Columns()->Exists(Variant(f)))
            column = t->Columns()->Item(Variant(f));
    });
    if (!column)
        reason = QStringLiteral("the column \"%1.%2\" could not be found.").arg(t->ControlName(), f);
    return column;
}

void ppgList::fillMember(int slot)
{
    QComboBox *box = m_combo[std::size_t(slot)];
    const QString remembered = box->currentText();
    // Has to be worked out before the list is cleared, because position() compares with the old
    // entries. A text equal to old entry 0, such as "(tbvOrders)", was a default and no choice, so
    // it counts as not filled.
    m_filled[std::size_t(slot)] = !remembered.isEmpty() && position(slot) != 0;
    QString error;
    {
        // Clearing the list changes the edit text; unblocked, that would run comboChanged on an
        // empty list.
        const QSignalBlocker quiet(box);
        box->clear();
    }
    QStringList items;
    if (m_filled[std::size_t(slot & 4)]) {
        // Under a data source there is no default name to show, but the entry must exist all the
        // same, since position 0 is what marks a slot as not filled.
        items << QString();
        goPast("a source that cannot list its members leaves the list with its empty entry", [&] {
            const Variant source = getProperty(m_extender, slot == 1 ? QStringLiteral("DataSource")
                                                                     : QStringLiteral("ListDataSource"));
            auto *members = qobject_cast<IDataSource *>(source.object());
            if (!members)
                return;
            // The program's data sources number their members from 0: every one of them is listed.
            const int count = members->getDataMemberCount();
            for (int i = 0; i < count; ++i)
                items << members->getDataMemberName(i);
        });
    } else {
        QString reason;
        tbv *t = FindBindingTbv(slot, reason);
        QString first;
        if (slot == 1) {
            if (t)
                first = u'(' + t->ControlName() + u')';
            else
                error =
                    QStringLiteral("The empty DataMember property forces the control to use its parent tbv "
                                   "control as DataMember, but ") +
                    reason;
        } else {
            // With DataField "(CustId)" the column CustId is looked up; its ForeignFormName
            // "frmCust" and ForeignTbvName "tbvCust" then give the default "(frmCust.tbvCust)".
            // Both names are needed, and the reason tells which one is empty.
            if (t) {
                const QString f = Unparenthesize(m_combo[2]->currentText());
                const QString name = t->ControlName();
                Column *column = boundColumnOf(t, reason);
                if (column) {
                    const QString p = name + u'.' + f + u'.';
                    const bool form = !column->ForeignFormName().isEmpty();
                    const bool control = !column->ForeignTbvName().isEmpty();
                    if (form && control)
                        first = u'(' + column->ForeignFormName() + u'.' + column->ForeignTbvName() + u')';
                    else if (control)
                        reason = p + QStringLiteral("ForeignFormName is empty.");
                    else if (form)
                        reason = p + QStringLiteral("ForeignTbvName is is empty");
                    else
                        reason = p + QStringLiteral("ForeignFormName and ") + p +
                                 QStringLiteral("ForeignTbvName are empty.");
                }
            }
            if (!reason.isEmpty()) {
                first.clear();
                error =
                    QStringLiteral("The empty ListDataMember property forces the control to use the Foreign "
                                   "properties of the Column specified by the DataField property of this "
                                   "control, but ") +
                    reason;
            }
        }
        // Added even when it is empty, so that the default keeps position 0 and the table controls
        // start at 1.
        items << first;
        goPast("a host that cannot list its controls offers no table controls of its own", [&] {
            if (Controls *controls = m_extender->host()) {
                for (Extender *e : *controls) {
                    if (tbv *other = basPimGrid::AsTbv(e->object()))
                        items << other->ControlName();
                }
            }
        });
        if (QObject *master = services()) {
            Variant tbvs;
            if (goPast("the add-in is outside the program; whatever it fails to give, the list goes without",
                       [&] { tbvs = invoke(master, QStringLiteral("GetTbvs")); }))
                items << itemsOf(tbvs);
        }
        Err().Clear();
    }
    {
        const QSignalBlocker quiet(box);
        box->addItems(items);
    }
    // Must be stored before finishFill, which leads to MarkBindingLabel. There it counts only
    // while the default entry is shown, so a chosen table control is not marked because the
    // default cannot be worked out.
    m_errors[std::size_t(slot)] = error;
    finishFill(slot, remembered);
}

void ppgList::fillField(int slot)
{
    QComboBox *box = m_combo[std::size_t(slot)];
    const QString remembered = box->currentText();
    m_filled[std::size_t(slot)] = !remembered.isEmpty() && position(slot) != 0;
    {
        const QSignalBlocker quiet(box);
        box->clear();
    }
    const int member = (slot & 4) + 1;
    QString error;
    QStringList items;
    if (m_filled[std::size_t(slot & 4)]) {
        items << QString();
        std::shared_ptr<QObject> info;
        // Errors here leave the list with what it got: a member the source lacks has no fields to offer.
        goPast("a member the source lacks has no fields to offer", [&] {
            info = CreateObject(QStringLiteral("Probix.ColumnsInfo"));
            ::setProperty(info.get(), QStringLiteral("DataMember"),
                          Variant(m_combo[std::size_t(member)]->currentText()));
        });
        // This is null only when the object could not be created; a refused DataMember still lets
        // the names be asked for.
        if (info) {
            goPast("a member the source lacks has no fields to offer", [&] {
                ::setProperty(info.get(), QStringLiteral("DataSource"),
                              getProperty(m_extender, slot == 2 ? QStringLiteral("DataSource")
                                                                : QStringLiteral("ListDataSource")));
            });
            // Positions count from 1, and the first one that fails ends the list. The test i > 0
            // is the second stop: past 32767 the 16-bit counter turns negative.
            for (int16_t i = 1; i > 0; ++i) {
                Variant name;
                if (!goPast("the names end at the first position the object does not serve",
                            [&] { name = invoke(info.get(), QStringLiteral("String"), {Variant(i)}); }))
                    break;
                items << CStr(name);
            }
        }
        Err().Clear();
    } else {
        QString reason;
        tbv *t = FindBindingTbv(slot, reason);
        if (!t) {
            // The host has no such table control, but for a cbo the add-in may still know columns
            // for the member text. The reason is kept even when it does.
            if (m_isCombo) {
                if (QObject *master = services()) {
                    Variant columns;
                    if (goPast("the add-in is outside the program; whatever it fails to give, the list goes "
                               "without",
                               [&] {
                                   columns = invoke(master, QStringLiteral("GetColumns"),
                                                    {Variant(m_combo[std::size_t(member)]->currentText())});
                               }))
                        items << itemsOf(columns);
                    Err().Clear();
                }
                error = reason;
            } else {
                items << QString();
                error = QStringLiteral("The property cannot be evaluated, because ") + reason;
            }
        } else if (slot == 2) {
            // An empty DataField falls back on the control's own name: a control Price over a
            // column Price shows "(Price)". Price then appears again among the columns, and only
            // that second entry counts as a choice and is written to the property.
            const QString own = m_extender->Name();
            QString first;
            goPast("a table control without the column leaves the default empty, which the page says below",
                   [&] {
                       if (t->Columns()->Exists(Variant(own)))
                           first = u'(' + t->Columns()->Item(Variant(own))->Name() + u')';
                   });
            if (first.isEmpty())
                error = QStringLiteral("The empty DataField property forces the control to use its Name as "
                                       "DataField, but the Column \"%1.%2\" cannot be found.")
                            .arg(t->ControlName(), own);
            items << first;
            for (const auto &column : t->Columns()->items())
                items << column->Name();
        } else {
            const QString f = Unparenthesize(m_combo[2]->currentText());
            const QString name = t->ControlName();
            QString first;
            Column *column = boundColumnOf(t, reason);
            if (column) {
                // Slot 6 takes its default from ForeignFieldName and slot 7 from
                // ForeignDisplayFieldName, so a ForeignFieldName of "Id" is shown as "(Id)".
                const QString value =
                    slot == 6 ? column->ForeignFieldName() : column->ForeignDisplayFieldName();
                if (!value.isEmpty())
                    first = u'(' + value + u')';
                else
                    reason = QStringLiteral("the property \"%1.%2.%3\" is empty.")
                                 .arg(name, f,
                                      slot == 6 ? QStringLiteral("ForeignFieldName")
                                                : QStringLiteral("ForeignDisplayFieldName"));
            }
            if (!reason.isEmpty())
                error = QStringLiteral(
                            "The empty %1 property forces the control to use the Foreign properties of the "
                            "Column specified by the DataField property of this control, but ")
                            .arg(m_label[std::size_t(slot)]->text()) +
                        reason;
            // With a table control these two lists offer nothing but the default. Any other name
            // has to be typed, which MarkBindingLabel accepts for slots 6 and 7.
            items << first;
        }
        Err().Clear();
    }
    {
        const QSignalBlocker quiet(box);
        box->addItems(items);
    }
    m_errors[std::size_t(slot)] = error;
    finishFill(slot, remembered);
}

// Last step of both list fills. The remembered text is put back even if the new list lacks it, but
// a slot that was not filled moves to the new default: "(tbvA)" becomes "(tbvB)" when the table
// control has changed.
void ppgList::finishFill(int slot, const QString &remembered)
{
    // The former value is restored instead of false, so a fill started while SelectionChanged is
    // loading leaves the loading state in force.
    const bool loading = m_loading;
    m_loading = true;
    setComboText(slot, remembered);
    m_loading = loading;
    if (!m_filled[std::size_t(slot)] && position(slot) != 0 && m_combo[std::size_t(slot)]->count() > 0) {
        const QSignalBlocker quiet(m_combo[std::size_t(slot)]);
        m_combo[std::size_t(slot)]->setCurrentIndex(0);
    }
    // Called directly because the blocked signals report nothing. It marks the slot and carries
    // the fill on to the slots that depend on it.
    comboChanged(slot);
}

void ppgList::comboChanged(int slot)
{
    if (m_loading || !m_extender)
        return;
    QComboBox *box = m_combo[std::size_t(slot)];
    if (position(slot) < 0) {
        // MatchFixedString ignores case, so a typed "orders" takes the list's spelling "Orders"
        // and is not reported as unknown.
        const int match = box->findText(box->currentText(), Qt::MatchFixedString);
        if (match >= 0) {
            const QSignalBlocker quiet(box);
            box->setCurrentIndex(match);
        }
    }
    const bool filled = !box->currentText().isEmpty() && position(slot) != 0;
    // Has to be current before the refills below, because FindBindingTbv and the fill methods read
    // it for the member.
    m_filled[std::size_t(slot)] = filled;
    // A new member refills its fields, a new bound column the list field; the list side follows the
    // lookup of the column the control is bound to.
    if (slot == 1 || slot == 5 || slot == 6)
        FillList(slot + 1);
    else if (slot == 2 && m_isCombo)
        FillList(4);
    // Emptying the box brings the default entry back, which setGrey then shows as not chosen.
    if (!filled && box->count() > 0 && position(slot) != 0) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(0);
    }
    setGrey(slot, !filled);
    MarkBindingLabel(slot);
    setChanged(true);
}

// Slots 6 and 7 are broken only when nothing is chosen and the default has an error; a typed name
// passes. The others are checked against their list: -1 is an unknown name, 0 is judged by the
// stored error, and a later entry passes.
void ppgList::MarkBindingLabel(int slot)
{
    QString tip = m_errors[std::size_t(slot)];
    bool isBroken = false;
    if (slot == 6 || slot == 7) {
        isBroken = !tip.isEmpty() && !m_filled[std::size_t(slot)];
    } else {
        const int pos = position(slot);
        if (pos < 0) {
            isBroken = true;
            tip = QStringLiteral("Unknown ") +
                  (slot == 2 ? QStringLiteral("Column") : QStringLiteral("tbv control"));
        } else if (pos == 0) {
            isBroken = !tip.isEmpty();
        }
    }
    QLabel *label = m_label[std::size_t(slot)];
    if (isBroken) {
        setLabelColours(label, brokenBack, brokenText);
        label->setToolTip(tip);
        lblErrorHelp->show();
        if (m_control)
            m_control->MarkConnected(false);
        return;
    }
    setLabelColours(label, vbButtonFace, vbButtonText);
    label->setToolTip(QString());
    // One working slot does not make the control connected: the help text goes and the connected
    // mark is set only when no label is red. The null test is for slot 3.
    for (std::size_t i = 0; i < m_label.size(); ++i) {
        if (m_label[i] && broken(int(i)))
            return;
    }
    lblErrorHelp->hide();
    goPastAndClear(
        "no component of the program answers this; a host whose extender does hears that all is bound",
        [&] { invoke(m_extender, QStringLiteral("ysSetConnectedMark"), {Variant(true)}); });
    if (m_control)
        m_control->MarkConnected(true);
}

void ppgList::ApplyChanges()
{
    if (!m_extender)
        return;
    // A slot that is not filled is written as an empty text, so a default shown as "(Price)" does
    // not end up in the property.
    const auto value = [&](int slot) {
        return m_filled[std::size_t(slot)] ? m_combo[std::size_t(slot)]->currentText() : QString();
    };
    // Each property is written on its own: one the control refuses is shown, and the others are written.
    const auto write = [&](const QString &name, int slot) {
        shownStep(nullptr, QStringLiteral("ppgList"),
                  [&] { ::setProperty(m_extender, name, Variant(value(slot))); });
    };
    write(QStringLiteral("DataMember"), 1);
    write(QStringLiteral("DataField"), 2);
    if (m_isCombo) {
        write(QStringLiteral("ListDataMember"), 5);
        write(QStringLiteral("ListField"), 7);
        write(QStringLiteral("BoundColumn"), 6);
    }
    Err().Clear();
}

// Case is ignored, and a name other than these three leaves the focus where it is.
void ppgList::EditProperty(const QString &PropertyName)
{
    const std::pair<const char *, int> targets[] = {{"DataField", 2}, {"BoundColumn", 6}, {"ListField", 7}};
    for (const auto &[name, slot] : targets) {
        if (PropertyName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            m_combo[std::size_t(slot)]->setFocus();
    }
}

void ppgList::Terminate()
{
    terminateKept();
}
