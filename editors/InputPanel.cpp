/*
 * Shows a scrolling column of input rows, check boxes and typed fields, and reads the answers back
 * as values of each row's type or as Null. Rows come from two pools: Clear hides them and resets
 * the counts, and the add methods take the next pooled row or make one, place it at m_top and grow
 * the client widget. A field row has two faces in the same place, a text field or a row of
 * choices; setChoices switches to the second, and the methods that set, read or refuse a value go
 * by which one is shown. So the order is Clear, add a row, give it choices, then its value. While
 * code writes to a text field, m_filling holds back fieldChanged.
 */
#include "InputPanel.h"

#include "ComError.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "FieldValue.h"
#include "Form.h"
#include "OleColor.h"
#include "txt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

namespace {
constexpr int kLeft = 8;
constexpr int kFieldHeight = 35;
constexpr int kLabelTwips = 1800;
// A refused row stands out in a light red until the row is used again.
constexpr int32_t kRefusedBackColor = 0x00D0D0FF;
constexpr int16_t kDeleteKey = 46;

// An array of bytes cannot be typed into a field; such a parameter takes the text as it is typed.
int32_t typedVarType(int varType)
{
    // Used both for the type the field gets and for the type fieldValue converts to, so the two
    // agree; the answer for a binary parameter therefore leaves the panel as a string.
    return varType == varTypeBinary ? varTypeString : varType;
}

// A row's check box: it starts undecided (shown as such) and the user's click decides it, yes or no;
// clicks then go between yes and no. Only Delete makes it undecided again, so a person cannot leave a
// row undecided by clicking past it.
class InputPanelCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // Replaces Qt's three-state cycle, which would pass through the undecided state again. From
    // undecided the first click gives Checked, the next Unchecked, then Checked again.
    void nextCheckState() override
    {
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};
} // namespace

InputPanel::InputPanel(QWidget *parent)
    : QFrame(parent)
    , m_client(new QWidget(this))
    , m_scroll(new QScrollBar(Qt::Vertical, this))
{
    setObjectName(QStringLiteral("pic1"));
    setFrameShape(QFrame::StyledPanel);
    m_client->setObjectName(QStringLiteral("picClient"));
    m_scroll->setObjectName(QStringLiteral("VScroll1"));
    m_scroll->setMaximum(600);
    m_scroll->setSingleStep(8);
    m_scroll->setPageStep(150);
    // Scrolling moves the whole client widget: a bar value of 150 puts its top 150 pixels above
    // the panel's contents. The rows keep their own positions within the client.
    connect(m_scroll, &QScrollBar::valueChanged, this,
            [this](int v) { m_client->move(m_client->x(), contentsRect().top() - v); });
    // Gives m_top its first value and lays out the empty panel; the maximum and page step set
    // above are replaced there by ones that fit the contents.
    Clear();
}

QWidget *InputPanel::rowWidget(const FieldRow &f) const
{
    // isVisibleTo asks whether the row would show if the client did, so the answer also holds
    // while the panel itself is not yet on screen.
    return f.choiceRow->isVisibleTo(m_client) ? f.choiceRow : static_cast<QWidget *>(f.field);
}

QWidget *InputPanel::focusTarget(const FieldRow &f) const
{
    // An open list takes the focus itself, otherwise the drop-down does. A plain row gives it to
    // the text box inside the field, or to the field where it has none.
    if (f.choiceRow->isVisibleTo(m_client))
        return f.list->isVisibleTo(m_client) ? static_cast<QWidget *>(f.list) : f.choices;
    if (QWidget *box = f.field->textBox())
        return box;
    return f.field;
}

void InputPanel::Clear()
{
    // A field that loses the focus as it is hidden commits what it holds: that is no answer to the rows
    // that come next.
    m_checksUsed = 0;
    // The counts go to zero before anything is hidden, so the index checks in the signal handlers
    // already fail for every row. The widgets stay in their pools for the next use.
    m_fieldsUsed = 0;
    m_filling = true;
    for (QCheckBox *c : std::as_const(m_checks))
        c->hide();
    for (const FieldRow &f : std::as_const(m_fields)) {
        if (Extender *e = Extender::of(f.field))
            e->setVisible(false);
        f.choiceRow->hide();
    }
    m_filling = false;
    m_top = 2;
    m_client->resize(m_client->width(), m_top);
    layoutClient();
}

// `value` is 1 for checked, 2 for undecided and anything else for unchecked; checkValue gives the
// same numbers back.
QCheckBox *InputPanel::addCheckRow(const QString &label, const QString &tag, int value)
{
    // A box is made only when all the pooled ones are in use. What differs between uses (text,
    // tag, state, place) is set again below for a new and a reused box alike.
    if (m_checksUsed == m_checks.size()) {
        auto *box = new InputPanelCheckBox(m_client);
        box->setObjectName(QStringLiteral("chk1_%1").arg(m_checks.size()));
        box->setTristate(true);
        box->installEventFilter(this);
        m_checks << box;
    }
    QCheckBox *box = m_checks.at(m_checksUsed++);
    box->setText(label);
    box->setProperty("Tag", tag);
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    box->move(kLeft, m_top);
    box->resize(std::max(200, m_client->width() - 2 * kLeft), box->sizeHint().height());
    m_top += box->height() + 2;
    box->show();
    m_client->resize(m_client->width(), m_top);
    layoutClient();
    return box;
}

// Needs a Form among the panel's ancestors and raises an error without one, so the panel must be
// placed in its form before the first field row is added. `index` is the place in the pool, which
// a row keeps through every reuse, so the handlers can hold on to it.
txt *InputPanel::makeField(int index)
{
    // The field is a control of the editor's form, as every field a form hosts, and lives in the
    // panel's client.
    Form *form = nullptr;
    for (QWidget *w = parentWidget(); w && !form; w = w->parentWidget())
        form = qobject_cast<Form *>(w);
    if (!form)
        raiseError(vbErr::ObjectVariableNotSet);
    Extender *e =
        Controls::of(form).Add(QStringLiteral("fernquillTb2.txt"), QStringLiteral("txt1_%1").arg(index));
    auto *t = qobject_cast<txt *>(e->object());
    if (!t)
        raiseError(vbErr::TypeMismatch);
    // Moved from the form into the client so that the field scrolls and is placed with the other
    // rows.
    t->setParent(m_client);
    t->hide();
    t->setLabelWidth(kLabelTwips);
    connect(t, &txt::DblClick, this, [this, index] {
        if (index < m_fieldsUsed)
            emit fieldDoubleClicked(index);
    });
    connect(t, &txt::Change, this, [this, index] {
        if (!m_filling && index < m_fieldsUsed)
            emit fieldChanged(index);
    });
    // Delete takes the answer back: the row is Null again.
    connect(t, &txt::KeyDown, this, [this, t](int16_t &keyCode, int16_t &shift) {
        // Only a plain Delete clears the row; with Shift or another modifier the key stays with
        // the field for its usual editing.
        if (keyCode != kDeleteKey || shift != 0)
            return;
        m_filling = true;
        goPast("a row whose type refuses Null keeps its answer, which the user still sees",
               [&] { t->letValue(Variant::null()); });
        m_filling = false;
        // The key code comes by reference; zero drops the key, so the field does not also delete a
        // character.
        keyCode = 0;
    });
    return t;
}

// Returns a reference into m_fields. A later call that has to make a new row can move that
// storage, so use the reference at once and don't keep it.
InputPanel::FieldRow &InputPanel::addFieldRow(const QString &label, int varType)
{
    if (m_fieldsUsed == m_fields.size()) {
        const int index = int(m_fields.size());
        FieldRow f;
        f.field = makeField(index);
        f.choiceRow = new QWidget(m_client);
        f.choiceRow->setObjectName(QStringLiteral("choices1_%1").arg(index));
        auto *layout = new QHBoxLayout(f.choiceRow);
        layout->setContentsMargins(0, 0, 0, 0);
        f.choiceLabel = new QLabel(f.choiceRow);
        f.choiceLabel->setMinimumWidth(120);
        f.choices = new QComboBox(f.choiceRow);
        f.choices->setObjectName(QStringLiteral("choices"));
        f.choices->installEventFilter(this);
        f.list = new QListView(f.choiceRow);
        f.list->setObjectName(QStringLiteral("list"));
        // The list and the drop-down share one model, so filling or clearing the drop-down does
        // the same for the list. This must come before the connection to the list's selection
        // model below, which setModel creates.
        f.list->setModel(f.choices->model());
        f.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        f.list->installEventFilter(this);
        // Mouse events of an item view arrive at its viewport and key events at the view itself,
        // so the filter is needed on both.
        f.list->viewport()->installEventFilter(this);
        f.list->hide();
        layout->addWidget(f.choiceLabel, 0, Qt::AlignTop);
        layout->addWidget(f.choices, 1, Qt::AlignTop);
        layout->addWidget(f.list, 1);
        f.choiceRow->hide();
        // Qt sends activated only for a user's choice, so setting the index from code raises no
        // fieldChanged.
        connect(f.choices, &QComboBox::activated, this, [this, index] {
            if (index < m_fieldsUsed)
                emit fieldChanged(index);
        });
        // The list shows the drop-down's current item; the user's choice in the list (a click, a key)
        // makes an item the drop-down's current one.
        QComboBox *combo = f.choices;
        QListView *list = f.list;
        connect(combo, &QComboBox::currentIndexChanged, list, [this, combo, list](int row) {
            // Setting the list's current item fires its currentChanged, which would set the
            // drop-down again and report a change the user did not make; the flag stops that echo.
            m_mirroring = true;
            list->setCurrentIndex(combo->model()->index(row, 0));
            if (row < 0)
                list->clearSelection();
            m_mirroring = false;
        });
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, index, combo](const QModelIndex &at) {
                    if (m_mirroring)
                        return;
                    combo->setCurrentIndex(at.row());
                    if (index < m_fieldsUsed)
                        emit fieldChanged(index);
                });
        m_fields << f;
    }
    FieldRow &f = m_fields[m_fieldsUsed++];
    // A reused row still carries the choices, tip, refusal colour and height of its last use, so
    // all of these are put back before it shows.
    f.varType = varType;
    f.choiceRow->hide();
    f.list->hide();
    f.choices->show();
    f.choices->clear();
    f.choices->setToolTip(QString());
    f.choices->setStyleSheet(QString());
    f.list->setToolTip(QString());
    f.list->setStyleSheet(QString());
    f.choiceLabel->setText(label);
    m_filling = true;
    f.field->setCaption(label);
    f.field->setToolTipText(QString());
    f.field->setBackColor(vbWindowBackground);
    // The type is set before the value, so that Null is judged by the new type and not by the one
    // the row had last.
    f.field->setVarType(typedVarType(varType));
    goPast("a row whose type refuses Null starts with its type's empty value",
           [&] { f.field->letValue(Variant::null()); });
    m_filling = false;
    const QRect place(kLeft, m_top, std::max(200, m_client->width() - 2 * kLeft), kFieldHeight);
    f.field->setGeometry(place);
    // The choice row lies over the field's place, 6 pixels lower in height (29 for 35), so either
    // can show without moving the rows around it.
    f.choiceRow->setGeometry(place.adjusted(0, 0, 0, -6));
    m_top += kFieldHeight + 2;
    if (Extender *e = Extender::of(f.field))
        e->setVisible(true);
    m_client->resize(m_client->width(), m_top);
    layoutClient();
    return f;
}

QString InputPanel::fieldCaption(int i) const
{
    return m_fields.at(i).field->Caption();
}

bool InputPanel::offersChoices(int i) const
{
    return m_fields.at(i).choiceRow->isVisibleTo(m_client);
}

int InputPanel::checkValue(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

int InputPanel::choiceRowHeight(int alternatives)
{
    // One alternative takes 42 pixels, three take 2 * 17 + 42 = 76 and eleven take 212. Outside 1
    // to 11 the row is a closed drop-down of the normal height.
    if (alternatives < 1 || alternatives > 11)
        return kFieldHeight;
    return (alternatives - 1) * 17 + 42;
}

// Call it before the next row is added: a change of height moves m_top, where later rows go, but
// not rows already placed below.
void InputPanel::setChoices(int i, const std::vector<std::pair<QString, QString>> &choices, bool freeInput,
                            int openAlternatives)
{
    FieldRow &f = m_fields[i];
    // A few alternatives are shown open, all at once; typed input needs the drop-down's field.
    const bool open = !freeInput && openAlternatives >= 1 && openAlternatives <= 11;
    const int height = open ? choiceRowHeight(openAlternatives) : kFieldHeight;
    // The hidden field's height serves as the record of the row's height, so a repeated call adds
    // only the difference. Three open alternatives on a new row give 76 - 35 = 41.
    const int grow = height - f.field->height();
    if (grow != 0) {
        // The rows made after this one move with it.
        m_top += grow;
        f.field->resize(f.field->width(), height);
        m_client->resize(m_client->width(), m_top);
    }
    f.choiceRow->resize(f.choiceRow->width(), open ? height : kFieldHeight - 6);
    f.list->setVisible(open);
    f.choices->setVisible(!open);
    f.choices->clear();
    f.choices->setEditable(freeInput);
    for (const auto &[label, value] : choices)
        f.choices->addItem(label, value);
    // Adding the first item to an empty drop-down makes it current; without this the row would
    // start out answered with its first choice.
    f.choices->setCurrentIndex(-1);
    if (f.choices->lineEdit()) {
        f.choices->lineEdit()->clear();
        // Making a drop-down editable creates its line edit, so the filter can't be installed when
        // the row is made. Installing it again on the same object does not make it run twice.
        f.choices->lineEdit()->installEventFilter(this);
    }
    if (Extender *e = Extender::of(f.field))
        e->setVisible(false);
    f.choiceRow->show();
    layoutClient();
}

void InputPanel::setFieldValue(int i, const Variant &value)
{
    FieldRow &f = m_fields[i];
    if (offersChoices(i)) {
        const QString text = value.isNull() || value.isEmpty() ? QString() : CStr(value);
        // The value is looked up among the items' data, not their labels. One that matches no item
        // is shown as typed text where the drop-down is editable, and otherwise leaves the row
        // without a choice.
        const int at = text.isEmpty() ? -1 : f.choices->findData(text);
        f.choices->setCurrentIndex(at);
        if (at < 0 && f.choices->isEditable())
            f.choices->setEditText(text);
        return;
    }
    m_filling = true;
    // A value the row's type cannot hold leaves the row empty; the error stays recorded.
    goPast("a value the row's type cannot hold leaves the row empty; the error stays recorded for the caller",
           [&] { f.field->letValue(value.isEmpty() ? Variant::null() : value); });
    m_filling = false;
}

// True means `value` holds the answer, Null for an empty row. On false only `error` counts, as
// `value` may already have been changed.
bool InputPanel::fieldValue(int i, Variant &value, QString &error) const
{
    const FieldRow &f = m_fields.at(i);
    if (offersChoices(i)) {
        const int at = f.choices->currentIndex();
        QString text = f.choices->currentText();
        // A choice gives its value; typed text gives itself.
        if (at >= 0 && f.choices->itemText(at) == text)
            text = f.choices->itemData(at).toString();
        if (text.isEmpty()) {
            value = Variant::null();
            return true;
        }
        try {
            value = changeType(Variant(text), VarType(typedVarType(f.varType)));
            return true;
        } catch (const ComError &e) {
            error = e.description();
            return false;
        }
    }
    // The field reads its own text in its type; an empty row is Null whatever the field last held.
    if (f.field->Text().isEmpty()) {
        value = Variant::null();
        return true;
    }
    try {
        value = f.field->ParseText();
        if (value.isEmpty())
            value = Variant::null();
        // The field keeps a number past its type's range for a column to refuse; a parameter takes
        // only a value of its own type, so the row refuses it here.
        const int32_t type = typedVarType(f.varType);
        // A vbVariant row takes whatever type the text was read as. For other rows a differing
        // type is converted, and a failure there ends in the catch below as a refusal.
        if (!value.isNull() && type != vbVariant && int32_t(value.vt()) != type)
            value = changeType(value, VarType(type));
        return true;
    } catch (const ComError &e) {
        error = e.description();
        return false;
    }
}

void InputPanel::refuse(int i, const QString &error)
{
    const FieldRow &f = m_fields.at(i);
    if (offersChoices(i)) {
        // Both widgets are marked, though just one of them shows, so the mark is right for an open
        // list and a drop-down alike.
        for (QWidget *w : {static_cast<QWidget *>(f.choices), static_cast<QWidget *>(f.list)}) {
            w->setToolTip(error);
            w->setStyleSheet(QStringLiteral("background: #ffd0d0"));
        }
        focusTarget(f)->setFocus();
        return;
    }
    f.field->setToolTipText(error);
    f.field->setBackColor(kRefusedBackColor);
    focusTarget(f)->setFocus();
    // The caret on the character the text goes wrong at, the rest selected, as the field does itself.
    const int32_t at = FaultPosition(error);
    // The start is set before the length, since the selection runs from it; the large length
    // reaches to the end of the text. A negative position counts as 0, which selects the whole
    // text.
    goPast("the caret stays where it was; the row is marked and its tip says what is wrong",
           [&] { f.field->setSelStart(std::max(0, at)); });
    goPast("the text stays unselected; the row is marked and its tip says what is wrong",
           [&] { f.field->setSelLength(32767); });
}

void InputPanel::layoutClient()
{
    const int inner = contentsRect().height();
    // A client 500 pixels high in a panel of 300 scrolls by up to 200; one that fits gives 0 and
    // the bar is hidden.
    const int max = std::max(0, m_client->height() - inner);
    m_scroll->setMaximum(max);
    m_scroll->setPageStep(std::max(1, inner));
    m_scroll->setVisible(max > 0);
    const QRect r = contentsRect();
    const int sw = m_scroll->isVisible() ? m_scroll->sizeHint().width() : 0;
    // QRect::right() is the last pixel inside the rectangle, so the + 1 makes the bar end flush
    // with the edge.
    m_scroll->setGeometry(r.right() - sw + 1, r.top(), sw, r.height());
    m_client->setGeometry(r.left(), r.top() - m_scroll->value(), r.width() - sw, m_client->height());
    // The rows follow the panel's width, down to 200 pixels, and keep their heights, which
    // setChoices relies on.
    const int width = std::max(200, m_client->width() - 2 * kLeft);
    for (int i = 0; i < m_checksUsed; ++i)
        m_checks.at(i)->resize(width, m_checks.at(i)->height());
    for (int i = 0; i < m_fieldsUsed; ++i) {
        m_fields.at(i).field->resize(width, m_fields.at(i).field->height());
        m_fields.at(i).choiceRow->resize(width, m_fields.at(i).choiceRow->height());
    }
}

void InputPanel::focusFirst()
{
    QWidget *first = nullptr;
    // Check rows and field rows sit in separate pools, so their order on screen is known only from
    // their positions. Without rows the focus stays where it is.
    int top = INT_MAX;
    for (int i = 0; i < m_checksUsed; ++i)
        if (m_checks.at(i)->y() < top) {
            top = m_checks.at(i)->y();
            first = m_checks.at(i);
        }
    for (int i = 0; i < m_fieldsUsed; ++i)
        if (rowWidget(m_fields.at(i))->y() < top) {
            top = rowWidget(m_fields.at(i))->y();
            first = focusTarget(m_fields.at(i));
        }
    if (first)
        first->setFocus();
}

void InputPanel::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    layoutClient();
}

// Serves the check boxes and the widgets of the choice rows; the text fields handle the same
// double click and Delete in makeField. Returning true keeps the event from the widget, so a
// double click does not also select a word or open the drop-down.
bool InputPanel::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick)
        for (int i = 0; i < m_fieldsUsed; ++i) {
            const FieldRow &f = m_fields.at(i);
            if (watched == f.choices || watched == f.choices->lineEdit() || watched == f.list->viewport()) {
                emit fieldDoubleClicked(i);
                return true;
            }
        }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete) {
        // Delete takes the answer back: a check row is undecided again, a choice row empty (Null).
        if (auto *box = qobject_cast<QCheckBox *>(watched)) {
            // Set directly, because nextCheckState does not lead back to the undecided state.
            box->setCheckState(Qt::PartiallyChecked);
            return true;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(watched); edit) {
            // Delete empties the whole text here, not one character. The index is reset too, so
            // that no earlier choice stays current behind the empty text.
            edit->clear();
            if (auto *combo = qobject_cast<QComboBox *>(edit->parent()))
                combo->setCurrentIndex(-1);
            return true;
        }
        if (auto *combo = qobject_cast<QComboBox *>(watched)) {
            combo->setCurrentIndex(-1);
            return true;
        }
        for (int i = 0; i < m_fieldsUsed; ++i)
            if (watched == m_fields.at(i).list) {
                // Goes through the drop-down, whose index change clears the list's selection under
                // m_mirroring, so no fieldChanged is sent.
                m_fields.at(i).choices->setCurrentIndex(-1);
                return true;
            }
    }
    return QFrame::eventFilter(watched, e);
}
