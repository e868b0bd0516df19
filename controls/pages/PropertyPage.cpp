/*
 * Keeps a page's changed flag and its selected controls, which the host sets and the pages read.
 */
#include "PropertyPage.h"

PropertyPage::PropertyPage(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
{
    setObjectName(caption);
}

void PropertyPage::setChanged(bool changed)
{
    // Only a real change is signalled.
    if (m_changed == changed)
        return;
    m_changed = changed;
    emit ChangedChanged(changed);
}

QList<QObject *> PropertyPage::SelectedControls() const
{
    QList<QObject *> out;
    for (const QPointer<QObject> &control : m_selected) {
        // Controls deleted since they were selected are left out, so the list can be shorter.
        if (control)
            out.append(control.data());
    }
    return out;
}

void PropertyPage::setSelectedControls(const QList<QObject *> &controls)
{
    m_selected.clear();
    for (QObject *control : controls)
        m_selected.append(control);
}
