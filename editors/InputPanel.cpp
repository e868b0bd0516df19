#include "InputPanel.h"

#include "ComError.h"
#include "Conversions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {
constexpr int kLeft = 8;
constexpr int kFieldHeight = 35;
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
    connect(m_scroll, &QScrollBar::valueChanged, this,
            [this](int v) { m_client->move(m_client->x(), contentsRect().top() - v); });
    Clear();
}

void InputPanel::Clear()
{
    for (QCheckBox *c : std::as_const(m_checks))
        c->hide();
    for (const FieldRow &f : std::as_const(m_fields))
        f.row->hide();
    m_top = 2;
    m_checksUsed = 0;
    m_fieldsUsed = 0;
    m_client->resize(m_client->width(), m_top);
    layoutClient();
}

QCheckBox *InputPanel::addCheckRow(const QString &label, const QString &tag, int value)
{
    if (m_checksUsed == m_checks.size()) {
        auto *box = new QCheckBox(m_client);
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

InputPanel::FieldRow &InputPanel::addFieldRow(const QString &label, int varType)
{
    if (m_fieldsUsed == m_fields.size()) {
        FieldRow f;
        f.row = new QWidget(m_client);
        f.row->setObjectName(QStringLiteral("txt1_%1").arg(m_fields.size()));
        auto *layout = new QHBoxLayout(f.row);
        layout->setContentsMargins(0, 0, 0, 0);
        f.label = new QLabel(f.row);
        f.label->setMinimumWidth(120);
        f.edit = new QLineEdit(f.row);
        f.edit->installEventFilter(this);
        f.choices = new QComboBox(f.row);
        f.choices->setObjectName(QStringLiteral("choices"));
        f.choices->installEventFilter(this);
        f.choices->hide();
        layout->addWidget(f.label);
        layout->addWidget(f.edit, 1);
        layout->addWidget(f.choices, 1);
        const int index = int(m_fields.size());
        connect(f.edit, &QLineEdit::editingFinished, this, [this, index] {
            if (index < m_fieldsUsed && m_fields.at(index).edit->isModified()) {
                m_fields.at(index).edit->setModified(false);
                emit fieldChanged(index);
            }
        });
        connect(f.choices, &QComboBox::activated, this, [this, index] {
            if (index < m_fieldsUsed)
                emit fieldChanged(index);
        });
        m_fields << f;
    }
    FieldRow &f = m_fields[m_fieldsUsed++];
    f.label->setText(label);
    f.choices->hide();
    f.choices->clear();
    f.edit->show();
    f.edit->clear();
    f.edit->setToolTip(QString());
    f.edit->setStyleSheet(QString());
    f.choices->setToolTip(QString());
    f.choices->setStyleSheet(QString());
    f.varType = varType;
    f.row->move(kLeft, m_top);
    f.row->resize(std::max(200, m_client->width() - 2 * kLeft), kFieldHeight - 6);
    m_top += kFieldHeight + 2;
    f.row->show();
    m_client->resize(m_client->width(), m_top);
    layoutClient();
    return f;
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

void InputPanel::setChoices(int i, const std::vector<std::pair<QString, QString>> &choices, bool freeInput)
{
    FieldRow &f = m_fields[i];
    f.choices->clear();
    f.choices->setEditable(freeInput);
    for (const auto &[label, value] : choices)
        f.choices->addItem(label, value);
    f.choices->setCurrentIndex(-1);
    if (f.choices->lineEdit()) {
        f.choices->lineEdit()->clear();
        f.choices->lineEdit()->installEventFilter(this);
    }
    f.edit->hide();
    f.choices->show();
}

void InputPanel::setFieldValue(int i, const Variant &value)
{
    FieldRow &f = m_fields[i];
    const QString text = value.isNull() || value.isEmpty() ? QString() : CStr(value);
    if (f.choices->isVisibleTo(f.row)) {
        const int at = text.isEmpty() ? -1 : f.choices->findData(text);
        f.choices->setCurrentIndex(at);
        if (at < 0 && f.choices->isEditable())
            f.choices->setEditText(text);
        return;
    }
    f.edit->setText(text);
}

bool InputPanel::fieldValue(int i, Variant &value, QString &error) const
{
    const FieldRow &f = m_fields.at(i);
    QString text = f.edit->text();
    if (f.choices->isVisibleTo(f.row)) {
        const int at = f.choices->currentIndex();
        text = f.choices->currentText();
        // A choice gives its value; typed text gives itself.
        if (at >= 0 && f.choices->itemText(at) == text)
            text = f.choices->itemData(at).toString();
    }
    if (text.isEmpty()) {
        value = Variant::null();
        return true;
    }
    try {
        value = changeType(Variant(text), VarType(f.varType == 8209 ? vbString : f.varType));
        return true;
    } catch (const ComError &e) {
        error = e.description();
        return false;
    }
}

void InputPanel::refuse(int i, const QString &error)
{
    const FieldRow &f = m_fields.at(i);
    QWidget *w = f.choices->isVisibleTo(f.row) ? static_cast<QWidget *>(f.choices) : f.edit;
    w->setToolTip(error);
    w->setStyleSheet(QStringLiteral("background: #ffd0d0"));
    w->setFocus();
    f.edit->selectAll();
}

void InputPanel::layoutClient()
{
    const int inner = contentsRect().height();
    const int max = std::max(0, m_client->height() - inner);
    m_scroll->setMaximum(max);
    m_scroll->setPageStep(std::max(1, inner));
    m_scroll->setVisible(max > 0);
    const QRect r = contentsRect();
    const int sw = m_scroll->isVisible() ? m_scroll->sizeHint().width() : 0;
    m_scroll->setGeometry(r.right() - sw + 1, r.top(), sw, r.height());
    m_client->setGeometry(r.left(), r.top() - m_scroll->value(), r.width() - sw, m_client->height());
    for (int i = 0; i < m_checksUsed; ++i)
        m_checks.at(i)->resize(std::max(200, m_client->width() - 2 * kLeft), m_checks.at(i)->height());
    for (int i = 0; i < m_fieldsUsed; ++i)
        m_fields.at(i).row->resize(std::max(200, m_client->width() - 2 * kLeft),
                                   m_fields.at(i).row->height());
}

void InputPanel::focusFirst()
{
    QWidget *first = nullptr;
    int top = INT_MAX;
    for (int i = 0; i < m_checksUsed; ++i)
        if (m_checks.at(i)->y() < top) {
            top = m_checks.at(i)->y();
            first = m_checks.at(i);
        }
    for (int i = 0; i < m_fieldsUsed; ++i)
        if (m_fields.at(i).row->y() < top) {
            top = m_fields.at(i).row->y();
            first = m_fields.at(i).choices->isVisibleTo(m_fields.at(i).row)
                        ? static_cast<QWidget *>(m_fields.at(i).choices)
                        : m_fields.at(i).edit;
        }
    if (first)
        first->setFocus();
}

void InputPanel::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    layoutClient();
}

bool InputPanel::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick)
        for (int i = 0; i < m_fieldsUsed; ++i) {
            const FieldRow &f = m_fields.at(i);
            if (watched == f.edit || watched == f.choices || watched == f.choices->lineEdit()) {
                emit fieldDoubleClicked(i);
                return true;
            }
        }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete) {
        // Delete takes the answer back: a check row is undecided again, a field row empty (Null).
        if (auto *box = qobject_cast<QCheckBox *>(watched)) {
            box->setCheckState(Qt::PartiallyChecked);
            return true;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(watched); edit) {
            edit->clear();
            if (auto *combo = qobject_cast<QComboBox *>(edit->parent()))
                combo->setCurrentIndex(-1);
            return true;
        }
        if (auto *combo = qobject_cast<QComboBox *>(watched)) {
            combo->setCurrentIndex(-1);
            return true;
        }
    }
    return QFrame::eventFilter(watched, e);
}
