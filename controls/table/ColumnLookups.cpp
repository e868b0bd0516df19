// Lookup columns: a key of another table shown as that table's text, through a table control on
// another form (the foreign table control).
#include "Column.h"

#include "ComError.h"
#include "Connection.h"
#include "Controls.h"
#include "Conversions.h"
#include "Criteria.h"
#include "Extender.h"
#include "Field.h"
#include "Form.h"
#include "FormLocator.h"
#include "Format.h"
#include "LateBinding.h"
#include "Presenter.h"
#include "Recordset.h"
#include "TbvFinding.h"
#include "Util.h"
#include "basAdoSupport.h"
#include "basLocale.h"
#include "basPimGridTbv.h"
#include "basSqlSupport.h"
#include "tbv.h"

#include <QHash>
#include <QTimer>

#include <optional>
#include <vector>

// A screen of rows asks for the display text of every key it shows, and on a server engine each Find
// on the lookup's records is a statement of its own, several round trips each. A small lookup's rows
// are therefore read once and searched here, with Find's own comparison; the answers for a larger one
// are kept by key. Either is kept for the current turn of the event loop only, and dropped as soon as
// the lookup's records change, so what the lookup's window changes is seen at the next paint.
struct Column::LookupRows
{
    // A lookup of more rows is searched by Find, key by key.
    static constexpr int wholeLimit = 1000;

    bool whole = false;
    std::vector<Variant> keys, texts;
    QHash<QString, std::optional<Variant>> answers; // by criteria
    std::vector<QMetaObject::Connection> watches;

    ~LookupRows()
    {
        for (const QMetaObject::Connection &c : watches)
            QObject::disconnect(c);
    }
};

void Column::setForeignFormName(const QString &name)
{
    m_foreignFormName = name;
    UpdateLookupControl();
}

void Column::setForeignTbvName(const QString &name)
{
    m_foreignTbvName = name;
    UpdateLookupControl();
}

void Column::setForeignFieldName(const QString &name)
{
    m_foreignFieldName = name;
    UpdateLookupControl();
}

void Column::setForeignDisplayFieldName(const QString &name)
{
    m_foreignDisplayFieldName = name;
    UpdateLookupControl();
}

tbv *Column::GetForeignTbv() const
{
    ::tbv *found = nullptr;
    goPastAndClear(
        "a lookup form that cannot be found leaves the column plain; asking for the form says so", [&] {
            if (m_foreignTbv && m_foreignTbv->ParentObject()) {
                found = m_foreignTbv;
                return;
            }
            m_foreignTbv.clear();
            if (m_foreignFormName.isEmpty())
                return;
            ::tbv *t = owner();
            if (!t)
                return;
            if (QObject *adapter = t->DotnetConnectionObject()) {
                const Variant result = invoke(adapter, QStringLiteral("GetTbvX"),
                                              {Variant(m_foreignFormName), Variant(m_foreignTbvName)});
                m_foreignTbv = basPimGrid::AsTbv(result.object());
                found = m_foreignTbv;
                return;
            }
            const std::shared_ptr<ado::Connection> cnn = t->Connection();
            QObject *form = FormLocator::instance().FormByName(cnn.get(), m_foreignFormName);
            Controls *controls = Controls::findOf(form);
            Extender *control = controls ? controls->find(m_foreignTbvName) : nullptr;
            m_foreignTbv = control ? basPimGrid::AsTbv(control) : nullptr;
            found = m_foreignTbv;
        });
    return found;
}

std::shared_ptr<ado::Recordset> Column::ForeignListRecords() const
{
    ::tbv *foreign = GetForeignTbv();
    return foreign ? foreign->Recordset() : nullptr;
}

std::shared_ptr<ado::Recordset> Column::ForeignRecordset() const
{
    if (!m_foreignRecordset) {
        if (::tbv *foreign = GetForeignTbv()) {
            goPastAndClear("without a clone of the lookup's records its keys show marked as not found", [&] {
                if (const std::shared_ptr<ado::Recordset> rs = foreign->Recordset())
                    m_foreignRecordset = rs->Clone(ado::adLockUnspecified);
            });
        }
    }
    return m_foreignRecordset;
}

std::optional<Variant> Column::LookupKeyOf(const Variant &display) const
{
    const std::shared_ptr<ado::Recordset> lookup = ForeignRecordset();
    if (!lookup)
        return std::nullopt;
    std::optional<Variant> key;
    // A value the lookup's shown field cannot be compared with (a number past what its type holds)
    // is shown by no record.
    goPastAndClear("a text the lookup cannot be searched for is in no record of it", [&] {
        const QString criteria = basSqlSupport::AppendEquals(m_foreignDisplayFieldName, display, QString());
        if (basAdoSupport::RecordsetFind(*lookup, criteria, basAdoSupport::findFirst))
            key = lookup->Fields().Item(m_foreignFieldName)->Value();
    });
    return key;
}

QString Column::NotInListText(const QString &typed)
{
    return basLocale::LoadLocaleString(2750, {typed});
}

void Column::CloseForeignRecordset()
{
    forgetLookupRows();
    if (m_foreignRecordset) {
        goPastAndClear("a lookup clone that will not close is let go all the same; the next one is made anew",
                       [&] { m_foreignRecordset->Close(); });
        m_foreignRecordset.reset();
    }
}

void Column::forgetLookupRows() const
{
    m_lookupRows.reset();
}

bool Column::lookupDisplayText(ado::Recordset &lookup, const QString &criteria, Variant &text) const
{
    // Kept here: what runs below may drop the column's.
    std::shared_ptr<LookupRows> rows = m_lookupRows;
    if (!rows) {
        rows = std::make_shared<LookupRows>();
        m_lookupRows = rows;
        QTimer::singleShot(0, this, [this, made = std::weak_ptr<LookupRows>(rows)] {
            if (m_lookupRows && m_lookupRows == made.lock())
                forgetLookupRows();
        });
        if (::tbv *foreign = GetForeignTbv())
            if (const std::shared_ptr<ado::Recordset> source = foreign->Recordset()) {
                const auto changed = [this] { forgetLookupRows(); };
                rows->watches.push_back(
                    connect(source.get(), &ado::Recordset::RecordChangeComplete, this, changed));
                rows->watches.push_back(
                    connect(source.get(), &ado::Recordset::RecordsetChangeComplete, this, changed));
            }
        const bool read = goPastAndClear(
            "a lookup whose rows cannot be read at once is searched key by key, as it always could be", [&] {
                // Keys still arriving, or too many rows: Find, key by key.
                if ((lookup.State() & ado::adStateFetching) != 0)
                    return;
                const int count = lookup.RecordCount();
                if (count < 0 || count > LookupRows::wholeLimit)
                    return;
                const std::shared_ptr<ado::Field> key = lookup.Fields().Item(m_foreignFieldName);
                const std::shared_ptr<ado::Field> display = lookup.Fields().Item(m_foreignDisplayFieldName);
                rows->keys.reserve(size_t(count));
                rows->texts.reserve(size_t(count));
                if (count > 0)
                    lookup.MoveFirst();
                for (; !lookup.EOF_(); lookup.MoveNext()) {
                    // Keys read as the rows are: a lookup that grows past the count is searched by Find.
                    if (rows->keys.size() >= size_t(LookupRows::wholeLimit))
                        return;
                    rows->keys.push_back(key->Value());
                    rows->texts.push_back(display->Value());
                }
                if (count > 0)
                    lookup.MoveFirst();
                rows->whole = true;
            });
        if (!read || !rows->whole) {
            rows->keys.clear();
            rows->texts.clear();
        }
    }
    if (const auto kept = rows->answers.constFind(criteria); kept != rows->answers.constEnd()) {
        if (kept->has_value())
            text = **kept;
        return kept->has_value();
    }
    std::optional<Variant> answer;
    if (rows->whole) {
        goPastAndClear("a key that Find could not search for either is shown as not found", [&] {
            const ado::Criteria c = ado::Criteria::parse(criteria, true);
            for (size_t i = 0; i < rows->keys.size(); ++i)
                if (c.matches([&](const QString &) { return rows->keys[i]; })) {
                    answer = rows->texts[i];
                    break;
                }
        });
    } else if (basAdoSupport::RecordsetFind(lookup, criteria, basAdoSupport::findFirst)) {
        answer = lookup.Fields().Item(m_foreignDisplayFieldName)->Value();
    }
    rows->answers.insert(criteria, answer);
    if (answer)
        text = *answer;
    return answer.has_value();
}

Variant Column::displaySourceValue(int source, std::shared_ptr<ado::Field> &shown) const
{
    if (!m_displayFieldName.isEmpty() || !GetForeignTbv()) {
        shown = GetField(1, source);
        if (!shown)
            raiseError(vbErr::ObjectVariableNotSet);
        return shown->Value();
    }
    const std::shared_ptr<ado::Field> keyField = GetField(0, source);
    if (!keyField)
        raiseError(vbErr::ObjectVariableNotSet);
    const Variant key = keyField->Value();
    if (key.isNull() || key.isEmpty())
        return key;
    const std::shared_ptr<ado::Recordset> lookup = ForeignRecordset();
    const QString criteria = basSqlSupport::AppendEquals(m_foreignFieldName, key, QString());
    Variant text;
    if (lookup && lookupDisplayText(*lookup, criteria, text)) {
        shown = lookup->Fields().Item(m_foreignDisplayFieldName);
        return text;
    }
    // A key the lookup lacks, or one it could not be searched for, is shown marked.
    Err().Clear();
    return Variant(QStringLiteral("? ") + CStr(key));
}

Variant Column::GetDisplayText(int source) const
{
    Variant value;
    goPastAndClear(
        "a cell whose value cannot be read or formatted shows empty, and the others are still shown", [&] {
            std::shared_ptr<ado::Field> shown;
            value = displaySourceValue(source, shown);
            if (!shown || value.isNull() || value.isEmpty())
                return;
            if (shown->Type() == ado::adCurrency) {
                value = Variant(FormatCurrency(value));
                return;
            }
            if (value.vt() == vbDate)
                return;
            const int scale = shown->NumericScale();
            if (scale >= 1 && scale <= 127 && value.isNumericType())
                value = Variant(
                    Format(value, QStringLiteral("0.") + QString(scale, u'0'), vbSunday, vbFirstJan1));
        });
    return value;
}

void Column::ReportMissingForeignForm() const
{
    const QString text =
        Util::instance().strFormat(basLocale::LoadLocaleString(2711), {Variant(m_foreignFormName)});
    MsgBox(text, vbOKOnly | vbMsgBoxHelpButton, QStringLiteral("fTb Popup"), basPimGrid::LibraryHelpFile(),
           10001);
}

void Column::ShowForeignForm()
{
    // The user asked for the lookup form: what keeps it from showing reaches the caller, who shows it.
    ::tbv *t = tbv();
    if (QObject *adapter = t->DotnetConnectionObject()) {
        invoke(adapter, QStringLiteral("ShowForm"), {Variant(m_foreignFormName)});
        return;
    }
    ::tbv *foreign = GetForeignTbv();
    QObject *host = foreign ? foreign->ParentObject() : nullptr;
    if (!host) {
        ReportMissingForeignForm();
        return;
    }
    Form *form = qobject_cast<Form *>(host);
    if (form && form->WindowState() == vbMinimized)
        form->setWindowState(vbNormal);
    goPastAndClear("a lookup form without the value stays on its record; the form is shown all the same",
                   [&] { foreign->Sync(Value(), m_foreignFieldName); });
    if (form) {
        form->Show();
        form->activateWindow();
        form->setFocus();
    }
}

void Column::UpdateLookupControl()
{
    // Set while the host designs the column: a field control that cannot be made or told about the
    // lookup keeps showing the plain value, and the grid's lookup still works.
    goPastAndClear("a lookup field control that cannot be set up shows the plain value", [&] {
        if (!m_autoCreated || m_foreignFormName.isEmpty() || m_foreignTbvName.isEmpty() ||
            m_foreignFieldName.isEmpty() || m_foreignDisplayFieldName.isEmpty())
            return;
        Extender *bound = m_boundControl;
        QObject *object = bound ? bound->object() : nullptr;
        if (!object || QString::fromLatin1(object->metaObject()->className()) != QLatin1String("cbo")) {
            Extender *created = nullptr;
            bool ok = false;
            tbv()->AutoCreateFieldControls(this, true, created, ok);
            return;
        }
        ::setProperty(object, QStringLiteral("BoundColumn"), Variant(m_foreignFieldName));
        ::setProperty(object, QStringLiteral("ListField"), Variant(m_foreignDisplayFieldName));
    });
}
