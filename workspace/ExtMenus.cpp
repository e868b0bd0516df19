/*
 * Turns a folder on disk into menu entries on a form. Build hands the folder's own files to
 * fillEntries, then gives up to three subfolders a submenu each, filled by the same helper. Paths
 * travel in the items' tags, so no state is kept here between calls.
 */
#include "ExtMenus.h"

#include "Form.h"
#include "MenuItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ExtMenus {

namespace {

// Fills a menu array with one entry per file; element 0 exists beforehand and stays hidden without files.
bool fillEntries(Form &form, const QString &name, const QString &folder)
{
    // Element 0 is reused, not unloaded; the higher ones go because the loop below loads them
    // again from 1.
    for (int i : form.menuIndexes(name))
        if (i > 0)
            form.unloadMenuItem(name, i);
    // Listed by name: the two-character prefix is there to order them.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Counts entries made, not files listed, so a skipped dot file leaves no gap in the indexes.
    int n = 0;
    for (const QFileInfo &file : files) {
        if (file.fileName().startsWith(u'.'))
            continue;
        MenuItem *m = n == 0 ? form.menu(name, 0) : form.loadMenuItem(name, n);
        m->setCaption(EntryCaption(file.fileName()));
        m->setTag(Variant(file.absoluteFilePath()));
        m->setVisible(true);
        ++n;
    }
    if (n == 0)
        if (MenuItem *m = form.menu(name, 0))
            m->setVisible(false);
    return n > 0;
}

} // namespace

QString EntryCaption(const QString &fileName)
{
    QString caption = fileName.mid(2);
    // Tools on this system often have no extension; only a real one is taken away.
    const qsizetype dot = caption.lastIndexOf(u'.');
    // A dot in first place is kept: "01.cmd" gives ".cmd", not an empty caption.
    if (dot > 0)
        caption.truncate(dot);
    return caption;
}

QString FolderCaption(const QString &folderName)
{
    return folderName.mid(2);
}

void Build(Form &form, const QString &folder)
{
    bool any = fillEntries(form, QStringLiteral("mnuTExt"), folder);
    const QFileInfoList folders =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    int k = 0;
    for (const QFileInfo &sub : folders) {
        if (k == 3)
            break;
        if (sub.fileName().startsWith(u'.'))
            continue;
        MenuItem *m = form.menu(QStringLiteral("mnuTExt%1").arg(k));
        if (!m)
            break;
        m->setCaption(FolderCaption(sub.fileName()));
        m->setTag(Variant(sub.absoluteFilePath() + u'/'));
        m->setVisible(true);
        fillEntries(form, QStringLiteral("mnuTExt%1n").arg(k), sub.absoluteFilePath());
        // Even an empty subfolder shows its submenu, and so the separator.
        any = true;
        ++k;
    }
    // Goes on from the last submenu filled: with one subfolder k is 1, so mnuTExt1 and mnuTExt2
    // are hidden.
    for (; k < 3; ++k)
        if (MenuItem *m = form.menu(QStringLiteral("mnuTExt%1").arg(k)))
            m->setVisible(false);
    if (MenuItem *sep = form.menu(QStringLiteral("mnuT_Ext")))
        sep->setVisible(any);
}

QString DefaultFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Menu"));
}

} // namespace ExtMenus
