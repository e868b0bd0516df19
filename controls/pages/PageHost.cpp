/*
 * Runs a dialog of property pages for the selected controls and carries the controls' properties
 * into and out of bags. The constructor builds the pages for the kind of the first control,
 * initializes each one and then hands all of them the selection. Apply calls the pages whose
 * changed flag is set. OK applies first and then writes one bag per control from the controls
 * themselves, so the bags hold what the pages have just stored. Accepting, rejecting and
 * destroying the dialog all end in finish, which terminates the pages once.
 */
#include "PageHost.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "Extender.h"
#include "PropertyPage.h"
#include "StdDataFormat.h"
#include "cbo.h"
#include "chk.h"
#include "ppgColumns.h"
#include "ppgForeigns.h"
#include "ppgList.h"
#include "ppgStyle.h"
#include "ppgTxtFormat.h"
#include "tbv.h"
#include "txt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The page is made without a parent; adding it as a tab gives it one, and with that an owner. An
// unknown caption gives nullptr, which the constructor skips.
PropertyPage *makePage(const QString &caption)
{
    if (caption == QLatin1String("Columns"))
        return new ppgColumns;
    if (caption == QLatin1String("Foreigns"))
        return new ppgForeigns;
    if (caption == QLatin1String("Style"))
        return new ppgStyle;
    if (caption == QLatin1String("Bindings"))
        return new ppgList;
    if (caption == QLatin1String("Format"))
        return new ppgTxtFormat;
    return nullptr;
}

const QString dataFormatKey = QStringLiteral("DataFormat");

// A data format in a property bag: the saved form of its seven settings, in the order the pages copy
// them.
Variant savedDataFormat(const StdDataFormat &f)
{
    // Position is the only key to these values: dataFormatOfSaved reads them back by index, so a
    // change of order or number here needs the same change there.
    return Convert::instance().varAbytSavCvar(Variant(
        SafeArray::fromList({f.FalseValue(), Variant(f.FirstDayOfWeek()), Variant(f.FirstWeekOfYear()),
                             Variant(f.Format()), f.NullValue(), f.TrueValue(), Variant(f.Type())})));
}

std::shared_ptr<StdDataFormat> dataFormatOfSaved(const Variant &saved)
{
    const Variant read = Convert::instance().varCabytSav(saved);
    // Fewer than seven values, or no array at all, raise an error before anything is built, so a
    // half-read format is never returned.
    if (!read.isArray() || read.arrayValue().count() < 7)
        raiseError(vbErr::TypeMismatch);
    const SafeArray &a = read.arrayValue();
    // The values are read relative to the lower bound, so an array that starts at 0 and one that
    // starts at 1 give the same format.
    const int32_t lower = a.lbound();
    auto f = std::make_shared<StdDataFormat>();
    f->setFalseValue(a.at(lower));
    f->setFirstDayOfWeek(CLng(a.at(lower + 1)));
    f->setFirstWeekOfYear(CLng(a.at(lower + 2)));
    f->setFormat(CStr(a.at(lower + 3)));
    f->setNullValue(a.at(lower + 4));
    f->setTrueValue(a.at(lower + 5));
    f->setType(CLng(a.at(lower + 6)));
    return f;
}

} // namespace

PageHost::PageHost(const QList<Extender *> &selection, const QString &property, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Property Pages"));
    m_tabs = new QTabWidget(this);
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_apply = buttons->addButton(QDialogButtonBox::Apply);
    connect(m_ok, &QPushButton::clicked, this, &PageHost::accept);
    connect(m_cancel, &QPushButton::clicked, this, &PageHost::reject);
    connect(m_apply, &QPushButton::clicked, this, &PageHost::Apply);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    // Only the first control decides which pages there are. An empty selection or a null first
    // entry gives a dialog without tabs.
    const QObject *first = selection.isEmpty() || !selection.first() ? nullptr : selection.first()->object();
    for (const QString &caption : pagesFor(first)) {
        PropertyPage *page = makePage(caption);
        if (!page)
            continue;
        m_pages.push_back(page);
        m_tabs->addTab(page, caption);
        // Connected before Initialize, so a page that changes its flag in there is already heard.
        connect(page, &PropertyPage::ChangedChanged, this, &PageHost::updateApply);
        page->Initialize();
    }
    setSelection(selection);
    // Connected only now because adding the first tab already makes it current: an earlier
    // connection would call Paint on a page that is not initialized and has no selection. The
    // first page therefore gets its Paint by hand below.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && index < pageCount())
            page(index)->Paint();
    });
    if (!property.isEmpty()) {
        for (PropertyPage *page : m_pages)
            page->EditProperty(property);
    }
    if (!m_pages.empty())
        m_pages.front()->Paint();
    updateApply();
}

PageHost::~PageHost()
{
    // The pages are child widgets, deleted later by the base class, so they can still be called
    // here. After OK or Cancel this does nothing.
    finish();
}

QStringList PageHost::pagesFor(const QObject *control)
{
    if (qobject_cast<const tbv *>(control))
        return {QStringLiteral("Columns"), QStringLiteral("Foreigns"), QStringLiteral("Style")};
    if (qobject_cast<const txt *>(control))
        return {QStringLiteral("Format"), QStringLiteral("Bindings")};
    if (qobject_cast<const chk *>(control) || qobject_cast<const cbo *>(control))
        return {QStringLiteral("Bindings")};
    return {};
}

PropertyPage *PageHost::page(const QString &caption) const
{
    for (PropertyPage *page : m_pages) {
        if (page->Caption() == caption)
            return page;
    }
    return nullptr;
}

void PageHost::showPage(const QString &caption)
{
    // Paint runs through the tab signal, so it runs only when the current tab really changes. An
    // unknown caption changes nothing.
    if (PropertyPage *p = page(caption))
        m_tabs->setCurrentWidget(p);
}

void PageHost::setSelection(const QList<Extender *> &selection)
{
    m_selection.clear();
    QList<QObject *> controls;
    for (Extender *extender : selection) {
        // The selection keeps null entries too, and accept skips them; the pages get only controls
        // that exist.
        m_selection.append(extender);
        if (extender && extender->object())
            controls.append(extender->object());
        // As a host of bound controls, it keeps a data format for every text field it edits.
        if (extender && qobject_cast<txt *>(extender->object()) && !extender->DataFormat())
            extender->setDataFormat(std::make_shared<StdDataFormat>());
        // The host takes the focus from a control it edits: a design-time control that loses it later,
        // when the dialog comes up, would undo what the pages set up for it (the grid view).
        QWidget *focus = QApplication::focusWidget();
        QWidget *widget = extender ? extender->widget() : nullptr;
        // The focus may sit on the control's own widget or on one nested inside it; both have to
        // give it up.
        if (focus && widget && (focus == widget || widget->isAncestorOf(focus)))
            focus->clearFocus();
    }
    for (PropertyPage *page : m_pages) {
        // The list is set first because the pages read it inside SelectionChanged.
        page->setSelectedControls(controls);
        page->SelectionChanged();
    }
    updateApply();
}

bool PageHost::applyEnabled() const
{
    return m_apply->isEnabled();
}

void PageHost::updateApply()
{
    bool changed = false;
    for (PropertyPage *page : m_pages)
        changed |= page->Changed();
    m_apply->setEnabled(changed);
}

void PageHost::Apply()
{
    for (PropertyPage *page : m_pages) {
        // A page without the flag is left out, so values nobody edited are not written to the
        // controls again.
        if (page->Changed()) {
            page->ApplyChanges();
            // As a page frame does: what was applied is no longer a change.
            page->setChanged(false);
        }
    }
    updateApply();
}

PropertyBag PageHost::bag(const QString &name) const
{
    auto it = m_bags.find(name);
    // The result is a copy. An unknown name gives an empty bag, which hasBag can tell from one
    // that was written.
    return it == m_bags.end() ? PropertyBag() : it->second;
}

void PageHost::writeBag(Extender *extender, PropertyBag &bag)
{
    // The extender must not be null, since it is used at once. A control of none of the four kinds
    // writes nothing.
    QObject *control = extender->object();
    if (auto *t = qobject_cast<tbv *>(control))
        t->WriteProperties(bag);
    else if (auto *c = qobject_cast<cbo *>(control))
        c->WriteProperties(bag);
    else if (auto *f = qobject_cast<txt *>(control))
        f->WriteProperties(bag);
    else if (auto *k = qobject_cast<chk *>(control))
        k->WriteProperties(bag);
    // The binding of a text or check field is the host's, kept beside the control's own properties.
    if (qobject_cast<txt *>(control) || qobject_cast<chk *>(control)) {
        bag.WriteProperty(QStringLiteral("DataMember"), Variant(extender->DataMember()), Variant(QString()));
        bag.WriteProperty(QStringLiteral("DataField"), Variant(extender->DataField()), Variant(QString()));
    }
    if (qobject_cast<txt *>(control) && extender->DataFormat())
        bag.WriteProperty(dataFormatKey, savedDataFormat(*extender->DataFormat()), Variant::null());
}

void PageHost::readBag(Extender *extender, const PropertyBag &bag)
{
    QObject *control = extender->object();
    // A binding name that is not in the bag is read as an empty string, so it clears the one the
    // extender had. A missing data format, in contrast, leaves the present one in place.
    if (qobject_cast<txt *>(control) || qobject_cast<chk *>(control)) {
        extender->setDataMember(CStr(bag.ReadProperty(QStringLiteral("DataMember"), Variant(QString()))));
        extender->setDataField(CStr(bag.ReadProperty(QStringLiteral("DataField"), Variant(QString()))));
    }
    if (qobject_cast<txt *>(control) && bag.contains(dataFormatKey)) {
        // A format that does not read leaves the field with the one it had.
        goPastAndClear("a saved format that does not read leaves the field with the one it had",
                       [&] { extender->setDataFormat(dataFormatOfSaved(bag.ReadProperty(dataFormatKey))); });
    }
    if (auto *t = qobject_cast<tbv *>(control))
        t->ReadProperties(bag);
    else if (auto *c = qobject_cast<cbo *>(control))
        c->ReadProperties(bag);
    else if (auto *f = qobject_cast<txt *>(control))
        f->ReadProperties(bag);
    else if (auto *k = qobject_cast<chk *>(control))
        k->ReadProperties(bag);
}

void PageHost::accept()
{
    // Applying has to come first: the bags are written from the controls and would otherwise lack
    // the edits still held by the pages.
    Apply();
    m_bags.clear();
    for (const QPointer<Extender> &extender : m_selection) {
        // The pointer is null if the extender was deleted while the dialog was open.
        if (!extender)
            continue;
        PropertyBag bag;
        writeBag(extender, bag);
        // The name is the key, so of two selected controls with the same name the later one's bag
        // remains.
        m_bags[extender->Name()] = bag;
    }
    // The pages are terminated only after the bags are written, as a page may still touch its
    // control then; the columns page switches the table's view.
    finish();
    QDialog::accept();
}

void PageHost::reject()
{
    // What Apply has already stored in the controls stays there; only the bags are not written.
    finish();
    QDialog::reject();
}

void PageHost::finish()
{
    if (m_finished)
        return;
    // Set before the loop, so a call that comes back here from a page's Terminate cannot terminate
    // the pages twice.
    m_finished = true;
    for (PropertyPage *page : m_pages)
        page->Terminate();
}
