#pragma once
// What the run-time dialogs and popups (find, filter and order, the lookup list, the zoom box) ask of
// the window whose records they serve, beside its RecordNavigation: the connection, the filter and the
// order with the requery that applies them, the active column, where its cell is on the screen, and
// the caption the dialogs take. The dialogs know their owner only through these two interfaces, so a
// grid other than the table control (a result window, a designer's grid) can offer them too.
//
// `tbv` implements it and lists it in Q_INTERFACES beside RecordNavigation; a dialog handed its owner
// as a QObject takes both with qobject_cast.

#include "ComError.h"
#include "Variant.h"

#include <QRect>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

class FieldColumn;
class QWidget;

namespace ado {
class Connection;
}

class DialogHost
{
public:
    virtual ~DialogHost() = default;

    // The connection the records come from; nullptr when none. Errors are shown with its error list.
    virtual std::shared_ptr<ado::Connection> Connection() const = 0;
    // The caption the dialogs take: the caption of the window that holds the records, else empty.
    virtual QString HostCaption() const = 0;
    // The window that owns the dialogs and popups while they are open.
    virtual QWidget *DialogOwner() = 0;

    // ---- filter and order ----
    // The user's filter and order (empty when none), and the order of the record source itself.
    virtual QString Filter() const = 0;
    virtual QString OrderBy() const = 0;
    virtual QString SqlOrderBy() const = 0;
    // Takes both texts and reads the records again with them; raises what the engine refuses, the
    // records staying as they were.
    virtual void ApplyFilterAndOrder(const QString &filter, const QString &order) = 0;
    // The same asked for by the user (the filter dialog's OK), which may end after the call returns.
    // False when the host refuses it (other long work of its own is asked for or runs; the host lets
    // the user hear it). Taken, it runs now or from the event loop (the table control shows itself busy
    // meanwhile), and at its end `done` hears whether it succeeded, the failure in Err for `done` to
    // show. By default it runs at once.
    virtual bool RequestFilterAndOrder(const QString &filter, const QString &order,
                                       const std::function<void(bool ok)> &done)
    {
        const bool ok =
            goPast("the failure goes to done, which shows it", [&] { ApplyFilterAndOrder(filter, order); });
        done(ok);
        return true;
    }

    // ---- the active column ----
    // nullptr when no column is active.
    virtual FieldColumn *ActiveFieldColumn() const = 0;
    // The active cell in screen pixels, scrolled into view first; error 91 when there is none.
    virtual QRect ActiveCellRect() = 0;
    // Shows the cell's button beside a popup opened over `cell` (screen pixels), where the host has one.
    virtual void ShowCellButtonBeside(const QRect &cell) = 0;
    // A popup lost the focus to the host: the host's next click is not the one that opens it again.
    virtual void PopupClosed() = 0;
};

#define DialogHost_iid "fernquillTb2.DialogHost/1.0"
Q_DECLARE_INTERFACE(DialogHost, DialogHost_iid)
