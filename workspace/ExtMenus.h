#pragma once
// The "Menu" folder beside the program: each file in it is a tool of the Table menu, run on the selected
// object's script file, and its first three subfolders are submenus of tools.

#include <QString>

class Form;

namespace ExtMenus {
// The menu caption of a tool file: the name without its two-character sort prefix and its extension
// ("01Export.cmd": "Export").
QString EntryCaption(const QString &fileName);
// The caption of a subfolder: its name without the sort prefix.
QString FolderCaption(const QString &folderName);
// Fills the form's items mnuTExt, mnuTExt0 .. mnuTExt2 and their entries mnuTExt0n .. mnuTExt2n from
// `folder`; each entry's tag is its file's path. Entries of an earlier call are taken away first.
void Build(Form &form, const QString &folder);
// The folder beside the program.
QString DefaultFolder();
} // namespace ExtMenus
