#pragma once
// The main window's Open Command/SQL: the user writes SQL in the editor's command entry and it runs on
// the active connection. A statement that returns rows opens in a table window; any other says it ran and
// how many records it changed; several run as one script, all or nothing. A refused text comes back in
// the editor with the engine's message until it runs or the user cancels.

namespace OpenCommand {
void run();
} // namespace OpenCommand
