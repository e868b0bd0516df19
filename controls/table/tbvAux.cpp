// Aux: a hidden service entry for hosts and add-ins. Its argument is an array whose element 0 selects
// the service; anything else does nothing and gives Empty.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Conversions.h"
#include "ImageList.h"
#include "Screen.h"
#include "Toolbar.h"
#include "tbt.h"
#include "vsc.h"

// Serves numbered requests from a host: element 0 of a one-dimensional array picks the branch, and
// later elements are its arguments. The branches mark the start-up view on the toolbar, add a
// design column, set the layout's grip, or report the data area or a window handle. Bad arguments
// are passed over where a default or the present setting can stand in, and the error state is
// cleared at the end.
Variant tbv::Aux(const Variant &v)
{
    Variant result;
    if (!v.isArray() || v.arrayValue().dims() != 1 || v.arrayValue().count() < 1)
        return result;
    const SafeArray &a = v.arrayValue();
    const int32_t lower = a.lbound();
    // Elements are counted from the array's own lower bound, so an array running from 1 to 3 gives
    // its selector as arg(0) and its last element as arg(2).
    const auto arg = [&](int i) { return a.at(lower + i); };
    int32_t selector = 0;
    if (!goPastAndClear("a selector that is no number asks for no service: Empty, as for one unknown",
                        [&] { selector = CLng(arg(0)); }))
        return result;
    switch (selector) {
    case 1: {
        // The start-up view, marked on the toolbar.
        int32_t view = GridView;
        goPast("a view that is no number marks the grid, the view the control starts in by default",
               [&] { view = CLng(arg(1)); });
        ToolbarButton *form = tbr1->button(QStringLiteral("Form"));
        ToolbarButton *grid = tbr1->button(QStringLiteral("Grid"));
        if (view == FormView) {
            form->setImage(Variant(QStringLiteral("FormAtStartup")));
            grid->setImage(Variant(QStringLiteral("Grid")));
        } else {
            form->setImage(Variant(QStringLiteral("Form")));
            grid->setImage(Variant(QStringLiteral("GridAtStartup")));
        }
        break;
    }
    case 4:
        goPast("a column that cannot be added gives Empty, which the caller reads as none made", [&] {
            Column *c = m_mColumns->Add(std::make_shared<Column>());
            // The design count becomes the count of all columns present, and a DisplayAll bind
            // places its automatic columns after it.
            m_intDesignColumns = m_mColumns->Count();
            result = Variant::fromUnownedObject(c);
        });
        break;
    case 5:
        goPast("a grip setting that is no number keeps the one there is", [&] {
            m_layout.setGrip(CLng(arg(1)));
            // The host window is optional: an array of two elements changes the grip alone.
            if (a.count() >= 3)
                m_layout.setHostWindow(Hwnd(CLng(arg(2))));
        });
        goPast("a layout that fails keeps the controls where they are; the next resize lays them out",
               [&] { layoutInner(); });
        break;
    case 6:
        goPast("a control without its parts laid out has no data area: Empty", [&] {
            // The data area right of the record-status button, in pixels.
            const QRect mark = cmdRsMark->geometry();
            // The order is left, top, width, height. A control 400 wide with a mark of 20 and a
            // scroller of 16 gives a width of 400 - 20 - 16 - 2 = 362.
            result = Variant(
                SafeArray::fromList({Variant(float(mark.x() + mark.width())), Variant(float(mark.y())),
                                     Variant(float(width() - mark.width() - m_vsc->width() - 2)),
                                     Variant(float(mark.height()))}));
        });
        break;
    case 7:
        result = Variant(int32_t(hwndOf(this)));
        break;
    case 8:
        result = Variant(int32_t(hwndOf(tbr1)));
        break;
    default:
        break;
    }
    Err().Clear();
    return result;
}
