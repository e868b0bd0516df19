// The text field's binary values: the button that opens the OLE window beside the field and the
// answers to the window's events.
#include "txt.h"

#include "ComError.h"
#include "KeyCodes.h"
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
        resumeNext([&] { window->Unload(vbFormCode); });
        if (window)
            window->disconnect(this);
        return;
    }
    resumeNext([&] { focusInput(); });
    auto *window = new frmOLE;
    mfrmOle = window;
    connect(window, &frmOLE::WantsValue, this, &txt::mfrmOle_WantsValue);
    connect(window, &frmOLE::HasNewValue, this, &txt::mfrmOle_HasNewValue);
    connect(window, &frmOLE::UnloadEvent, this, [this, window] {
        if (mfrmOle == window)
            mfrmOle = nullptr;
    });
    resumeNext([&] { window->Pop(this); });
    if (mfrmOle)
        resumeNext([&] { mfrmOle->show(); });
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
        resumeNext([&] { window->setValue(m_value.varValue); });
}

void txt::mfrmOle_HasNewValue()
{
    auto *window = qobject_cast<frmOLE *>(sender());
    if (!window)
        return;
    // The focus is in the window, yet the object is the user's change: a joined column takes it.
    fFromOleWindow = true;
    resumeNext([&] { letValue(window->Value()); });
    fFromOleWindow = false;
}
