#pragma once
// What the model asks and tells the user: its message boxes, the beep and the busy pointer of a long step.
// The model makes no window: the program's windows install their dialogs here when their library is
// loaded, as they install the object windows (ObjectWindows). A model hosted without them asks no one: a
// question gets the answer that changes nothing, and what a box would have told is logged.

#include "Installed.h"
#include "MessageBoxStyle.h"

#include <QString>

class UserDialogs : public Installed<UserDialogs>
{
public:
    virtual ~UserDialogs() = default;

    // Shows a box of `style` (MessageBoxStyle.h) and returns the button chosen; the Help button opens the
    // help file at the context.
    virtual int messageBox(const QString &prompt, int style, const QString &title, const QString &helpFile,
                           int helpContext) = 0;
    virtual void beep() = 0;
    // The busy pointer on (true) or back (false); calls nest.
    virtual void setBusy(bool busy) = 0;

private:
    friend class Installed<UserDialogs>;
    // The dialogs of no window: a question gets the answer that changes nothing, the prompt is logged.
    static UserDialogs &standIn();
};

extern template class Installed<UserDialogs>;

// The answer a box of `style` gives when no one can be asked: its Cancel, No or Abort where it has one,
// else OK.
int unaskedAnswer(int style);
