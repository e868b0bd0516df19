// The text field's binary values: the button that opens the OLE window beside the field and the
// answers to the window's events.
#include "txt.h"

#include "ComError.h"
#include "KeyCodes.h"
#include "basPimGridError.h"
#include "frmOLE.h"

namespace {
constexpr int32_t altDown = vk::Down + 65536 * vbAltMask;
} // namespace

frmOLE *txt::oleWindow() const
{
    return mfrmOle;
}

void txt::OleButtonClick()
{
    if (mfrmOle) {
        // A changed object comes back through HasNewValue on the way out. The field forgets the window
        // even when it stays open.
        QPointer<frmOLE> window = mfrmOle;
        mfrmOle = nullptr;
        goPast("a window already unloading needs no second unload; the field forgets it all the same",
               [&] { window->Unload(vbFormCode); });
        if (window)
            window->disconnect(this);
        return;
    }
    goPast("a field without an input keeps the focus where it is; the window opens all the same",
           [&] { focusInput(); });
    auto *window = new frmOLE;
    mfrmOle = window;
    connect(window, &frmOLE::WantsValue, this, &txt::mfrmOle_WantsValue);
    connect(window, &frmOLE::HasNewValue, this, &txt::mfrmOle_HasNewValue);
    connect(window, &frmOLE::UnloadEvent, this, [this, window] {
        if (mfrmOle == window)
            mfrmOle = nullptr;
    });
    goPast("a window that cannot place itself or take the value still opens, and shows what it could take",
           [&] { window->Pop(this); });
    if (mfrmOle)
        goPast("a window that cannot be shown leaves the field as it was; the button opens it again",
               [&] { mfrmOle->show(); });
}

bool txt::BinaryKeyDown(int32_t key)
{
    if (!IsBinaryType() || mfrmOle || (key != vk::F4 && key != altDown))
        return false;
    OleButtonClick();
    return true;
}

void txt::mfrmOle_WantsValue()
{
    auto *window = qobject_cast<frmOLE *>(sender());
    if (window)
        goPast("a value the window cannot take shows it empty; the field's value is unchanged",
               [&] { window->setValue(m_value.varValue); });
}

void txt::mfrmOle_HasNewValue()
{
    auto *window = qobject_cast<frmOLE *>(sender());
    if (!window)
        return;
    // The focus is in the window, yet the object is the user's change: a joined column takes it.
    fFromOleWindow = true;
    // The user's object is a value written: a refusal is shown, never dropped on the way.
    if (!goPast("the failure is shown in the error dialog just below", [&] { letValue(window->Value()); }))
        basPimGrid::ShowError(nullptr, basPimGrid::errorModeOk, QString());
    fFromOleWindow = false;
}
