#pragma once
// The pictures of the connections tree's image list and of the main window's toolbar. Each is asked of
// the desktop's icon theme by its freedesktop name, with the program's own copy where the theme has
// none; the states of an object (open, its script file in sync or not, read-only) are marks painted
// over its picture, so that every image number shows something of its own.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace Images {

// The tree's images are numbered from 1 to this, as nodes name them.
constexpr int TreeImageCount = 29;
QPixmap treeImage(int index, int size = 16);
// The toolbar picture of an image key ("NewOleDb", "New", "Open", ... "Help"); a null icon for an
// unknown key.
QIcon toolbarImage(const QString &key);
// Whether the desktop's icon theme may hold a picture for one of `names`: false only where the caches and
// folders of every theme the toolkit would search show that none of them is there.
bool themeMayHaveAny(const QStringList &names);

} // namespace Images
