#include "UserDialogs.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(unaskedCategory, "sondrel.catalog.unasked")

// What the model meets when no program installed its windows' dialogs.
class NoDialogs final : public UserDialogs
{
public:
    int messageBox(const QString &prompt, int style, const QString &title, const QString &, int) override
    {
        qCInfo(unaskedCategory).noquote() << title << prompt;
        return unaskedAnswer(style);
    }
    void beep() override {}
    void setBusy(bool) override {}
};

} // namespace

UserDialogs &UserDialogs::standIn()
{
    static NoDialogs none;
    return none;
}

template class Installed<UserDialogs>;

int unaskedAnswer(int style)
{
    // The low three bits name the button set; icon and default-button flags lie above. Style 36,
    // Yes/No with a question mark, masks to 4 and gives vbNo.
    switch (style & 7) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel:
        return vbCancel;
    case vbAbortRetryIgnore:
        return vbAbort;
    case vbYesNo:
        return vbNo;
    default:
        return vbOK;
    }
}
