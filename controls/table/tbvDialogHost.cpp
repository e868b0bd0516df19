// What the find, filter-and-order, lookup-list and zoom windows ask of the control that owns them.
#include "tbv.h"

#include "AdoEnums.h"
#include "Column.h"
#include "ComError.h"
#include "FlexGrid.h"
#include "Form.h"
#include "LongWork.h"
#include "ProviderError.h"
#include "Screen.h"
#include "basPimGridError.h"
#include "tbt.h"

#include <QVariant>

#include <algorithm>

QString tbv::HostCaption() const
{
    QObject *host = ParentObject();
    // A host form without a caption gives its empty one: only a host without any leaves the dialog's.
    if (auto *form = qobject_cast<Form *>(host))
        return form->Caption().isNull() ? QStringLiteral("") : form->Caption();
    if (host) {
        const QVariant caption = host->property("Caption");
        if (caption.isValid())
            return caption.toString();
    }
    return QString();
}

void tbv::ApplyFilterAndOrder(const QString &filter, const QString &order)
{
    if (!m_longWork->admit())
        return;
    LongWork::Scope work(*m_longWork, LongWork::Requery);
    // The record being edited is saved before the texts change anything. A save refused was shown to the
    // user, who stays on the record with its edit: nothing is read again, the texts stay as they were,
    // and the requester hears that the requery stopped, with nothing more to say.
    if (!SaveBeforeClose())
        ado::raiseAdo(ado::err::OperationCancelled, basPimGrid::ProductName());
    const QString filterBefore = m_strFilter;
    const QString orderBefore = m_strOrderBy;
    const bool staleBefore = DataStale();
    setFilter(filter);
    setOrderBy(order);
    try {
        Refresh(WithRecordSource);
    } catch (const ComError &e) {
        if (e.number() == ado::err::OperationCancelled) {
            // Stopped by the user: the rows are those of the texts before, and so is the record source.
            goPast("texts that were taken before are taken again; one refused now is left as typed, and the "
                   "cancellation below is what the caller hears",
                   [&] {
                       setFilter(filterBefore);
                       setOrderBy(orderBefore);
                   });
            UpdateToolbar(staleBefore);
        } else {
            // Refused (a filter the source cannot run): the control goes back to the texts before and
            // reads their rows again, so that no row vanishes; the dialog keeps the texts refused.
            goPast("the refusal thrown below is what the caller shows; rows that cannot be read again are "
                   "read at the next refresh",
                   [&] {
                       setFilter(filterBefore);
                       setOrderBy(orderBefore);
                       Refresh(WithRecordSource);
                   });
        }
        throw;
    }
}

bool tbv::RequestFilterAndOrder(const QString &filter, const QString &order,
                                const std::function<void(bool ok)> &done)
{
    return m_longWork->request(
        LongWork::Requery, [this, filter, order] { ApplyFilterAndOrder(filter, order); }, done);
}

FieldColumn *tbv::ActiveFieldColumn() const
{
    return m_activeColumn;
}

QRect tbv::ActiveCellRect()
{
    if (!fgd1)
        raiseError(vbErr::ObjectVariableNotSet);
    // The cell's place is read first: reading it scrolls the cell into view.
    const int left = twipsToPixelsX(fgd1->CellLeft());
    const int top = twipsToPixelsY(fgd1->CellTop());
    const QPoint origin = fgd1->mapToGlobal(QPoint(0, 0));
    return {origin.x() + left, origin.y() + top, twipsToPixelsX(fgd1->CellWidth()),
            twipsToPixelsY(fgd1->CellHeight())};
}

void tbv::ShowCellButtonBeside(const QRect &cell)
{
    if (!cmdEtc)
        return;
    const QPoint at = mapFromGlobal(cell.topLeft());
    // Square and as high as the row, as the cell's own buttons are, over the grid it lies on.
    const int side = std::max(cell.height(), 8);
    cmdEtc->setGeometry(at.x() + cell.width() + 2, at.y() + 2, side, side);
    cmdEtc->raise();
    cmdEtc->setVisible(true);
}
