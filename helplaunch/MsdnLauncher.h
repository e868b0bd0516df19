#pragma once
// Opens a topic of the developer help collection installed on the machine: the registry names the
// installed language, its preferred collection and that collection's file, and the help viewer shows
// the topic in it. Where no collection is installed (there is none on Linux unless a host registers
// one) the user is told that the library could not be reached.

#include <QString>
#include <QtGlobal>

namespace Module1 {
// Where the collections are registered, below HKEY_LOCAL_MACHINE.
inline constexpr const char *CollectionsKey =
    "SOFTWARE\\Microsoft\\HTML Help Collections\\Developer Collections";
// The room every registry read is offered, in characters; a longer value fails its read.
inline constexpr int BufferSize = 500;

// Shows the topic, or the message when no help window came back. True when the topic was shown.
bool ShowMsdnTopic(quintptr hwnd, const QString &strTopic);
} // namespace Module1
