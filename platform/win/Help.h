#pragma once
// Help: a help file is shipped as a folder of HTML pages beside the program, named like the help file
// without its extension ("fSnHelp.chm" is the folder "fSnHelp"). Showing a topic opens its page in the
// system's browser, or where the desktop has none in the help window the program installed
// (setHelpViewer); where there is no such page, or nothing to show it in, the call reports "not available"
// and the caller shows its own message. Context numbers map to
// pages through the folder's "context.map" ("number=page" lines), as a compiled help file's map section
// does.

#include "WinTypes.h"

#include <QString>

#include <functional>

constexpr unsigned HH_DISPLAY_TOPIC = 0x0000;
constexpr unsigned HH_HELP_CONTEXT = 0x000F;
constexpr unsigned HH_CLOSE_ALL = 0x0012;
constexpr unsigned HELP_CONTEXT = 0x0001;
constexpr unsigned HELP_QUIT = 0x0002;
constexpr unsigned HELP_FINDER = 0x000B;

// The page a topic of a help file opens, with its anchor ("#..."), as a local file path; empty when
// there is none. `helpFile` may carry the topic and a window name as "file::/topic>window"; an empty
// topic and no context give the folder's start page (index.html, index.htm, default.htm).
QString helpPage(const QString &helpFile, const QString &topic = QString(), DWORD context = 0);

// The program's own help window, for a desktop without a browser: `show` shows a page (a local file path
// with its anchor) and gives the window's handle, 0 when it could not; `closeAll` closes what it opened.
struct HelpViewer
{
    std::function<quintptr(const QString &page)> show;
    std::function<void()> closeAll;
};
void setHelpViewer(HelpViewer viewer);

// Shows a topic (HH_DISPLAY_TOPIC) or a context (HH_HELP_CONTEXT). Returns a non-zero stand-in for the
// browser's window, or the help window's handle, 0 when not available. HH_CLOSE_ALL closes the program's
// help windows (the browser's are its own) and returns 0.
quintptr HtmlHelp(quintptr caller, const QString &helpFile, unsigned command, const QString &topic);
quintptr HtmlHelp(quintptr caller, const QString &helpFile, unsigned command, DWORD data);
// The older help call: HELP_CONTEXT and HELP_FINDER show a page, HELP_QUIT does nothing. True when done.
bool WinHelp(quintptr caller, const QString &helpFile, unsigned command, DWORD data);
