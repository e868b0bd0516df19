#pragma once
// The shell services: opening a URL or a file with the desktop's handler, the special folders, and
// shortcuts, which are written as freedesktop desktop entries.

#include <QString>

// Special folder ids (CSIDL values) the program asks for.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_TEMPLATES = 0x0015;
// Not a Windows id: the folder for temporary files, asked for through the same call.
constexpr int CSIDL_SONDREL_TEMP = 0x7F00;

// Opens a URL ("https://...", "mailto:...") or a file with the desktop's handler (xdg-open), as the
// shell's "open" verb does. The target is handed over as one argument, never through a shell. False
// when no handler could be started or the desktop had no program for the target.
bool shellOpen(const QString &target);

// The path of a special folder, without a trailing separator: application data and local application
// data are $XDG_DATA_HOME, the desktop is the XDG desktop folder, documents the XDG documents folder,
// templates the XDG templates folder. Empty for an id it does not know.
QString specialFolderPath(int csidl);

// Show modes of a shortcut.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWMAXIMIZED = 3;

// Writes a shortcut as a desktop entry at `linkPath` (a ".lnk" ending becomes ".desktop"): the target
// program with its arguments, working folder, icon and description. False unless link path and target
// are given, and when the entry cannot be written. The entry is made executable, which desktops ask of
// launchers they trust.
bool createShortcut(const QString &linkPath, const QString &target, const QString &workingFolder = QString(),
                    const QString &arguments = QString(), const QString &iconFile = QString(),
                    int iconIndex = 0, int showMode = SW_SHOWNORMAL, const QString &description = QString());
// The file name a shortcut at `linkPath` is written to.
QString shortcutFileName(const QString &linkPath);
