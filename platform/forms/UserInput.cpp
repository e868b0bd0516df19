/*
 * Sorts an event by its type alone, without changing or consuming it, so one call can decide
 * whether to refuse, drop or pass it.
 */
#include "UserInput.h"

#include <QEvent>

namespace forms {

UserInput userInputOf(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Shortcut:
        return UserInput::Asking;
    case QEvent::KeyRelease:
    // Qt sends this ahead of the KeyPress for the same key; counted as Asking, one key would ask
    // twice.
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return UserInput::Following;
    default:
        return UserInput::None;
    }
}

} // namespace forms
