#pragma once
// What an event is as the user's input, for work that takes no input while it runs: a key or click
// that asks for something (refused with a beep), the input that only goes with one (a release, a move,
// the wheel, a drag), or no input at all.

class QEvent;

namespace forms {

enum class UserInput { None, Asking, Following };

UserInput userInputOf(const QEvent *event);

} // namespace forms
