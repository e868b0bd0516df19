#pragma once
// The design-time host of the property pages: a dialog for the controls selected on a form whose
// controls are being designed. It shows one tab per page of the first control's kind and runs the
// page protocol: Initialize once per page, SelectionChanged, EditProperty when opened for a property,
// Paint when a page is shown, ApplyChanges for every changed page on Apply and OK, Terminate when it
// closes. Apply is enabled while a page has Changed set. OK writes the selected controls' property
// bags; Cancel writes nothing.
//
//   PageHost host({Controls::of(form).find("tbv1")});
//   if (host.exec() == QDialog::Accepted) store(host.bag("tbv1"));

#include "Extender.h"
#include "PropertyBag.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <map>
#include <vector>

class PropertyPage;
class QPushButton;
class QTabWidget;

class PageHost : public QDialog
{
    Q_OBJECT

public:
    // `property` names the property the host was opened for ("DataField"...), empty for none.
    explicit PageHost(const QList<Extender *> &selection, const QString &property = QString(),
                      QWidget *parent = nullptr);
    ~PageHost() override;

    // The captions of the pages of a control's kind, in the order they are shown.
    static QStringList pagesFor(const QObject *control);

    int pageCount() const { return int(m_pages.size()); }
    PropertyPage *page(int index) const { return m_pages.at(index); }
    PropertyPage *page(const QString &caption) const;
    // Shows a page (its Paint runs).
    void showPage(const QString &caption);
    // Hands the pages another selection.
    void setSelection(const QList<Extender *> &selection);

    bool applyEnabled() const;
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *applyButton() const { return m_apply; }

    // Apply: ApplyChanges of every changed page.
    void Apply();
    // The property bag written for a selected control at OK, by the control's name; empty before.
    PropertyBag bag(const QString &name) const;
    bool hasBag(const QString &name) const { return m_bags.count(name) != 0; }

    // What a host writes for a control: its own properties, then the binding its extender keeps.
    static void writeBag(Extender *extender, PropertyBag &bag);
    // The other way round, for a form loaded from written bags.
    static void readBag(Extender *extender, const PropertyBag &bag);

    void accept() override;
    void reject() override;

private:
    void updateApply();
    void finish();

    std::vector<PropertyPage *> m_pages;
    QList<QPointer<Extender>> m_selection;
    QTabWidget *m_tabs = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
    std::map<QString, PropertyBag> m_bags;
    bool m_finished = false;
};
