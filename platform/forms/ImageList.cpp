/*
 * Keeps pictures in a vector whose positions, counted from 1, are the public indexes, with an
 * optional callback that supplies more pictures on demand. Lookups by number or key resolve to
 * such an index through indexOf, with 0 for absent. Operations that need the whole list run the
 * callback first, while a lookup already satisfied by the pictures present leaves it waiting.
 */
#include "ImageList.h"

#include "ComError.h"
#include "Conversions.h"

#include <QBitmap>

#include <utility>

ImageList::ImageList(QObject *parent)
    : QObject(parent)
{
}

int ImageList::Count() const
{
    makeLater();
    return int(m_images.size());
}

void ImageList::makeLater() const
{
    // Taken out first: the pictures it adds ask for the count.
    if (std::function<void()> add = std::exchange(m_later, nullptr))
        add();
}

int ImageList::Add(const QPixmap &picture, const QString &key, int index)
{
    makeLater();
    // Pictures without a key skip this test, and indexOf never matches an empty key, so many of
    // them can coexist.
    if (!key.isEmpty() && indexOf(Variant(key)) > 0)
        throw ComError(errKeyNotUnique, QStringLiteral("Key is not unique in collection"));
    QPixmap pm = picture;
    if (m_useMask && !pm.isNull())
        pm.setMask(pm.createMaskFromColor(m_maskColor, Qt::MaskInColor));
    Image img{key, QIcon(pm)};
    // With three pictures, index 2 inserts before the second and moves it to 3; index 4 is out of
    // range, so the picture is appended and 4 returned.
    if (index <= 0 || index > Count()) {
        m_images.push_back(img);
        return Count();
    }
    m_images.insert(m_images.begin() + (index - 1), img);
    return index;
}

int ImageList::indexOf(const Variant &indexOrKey) const
{
    if (indexOrKey.vt() == vbString) {
        const QString &k = indexOrKey.stringValue();
        for (std::size_t i = 0; i < m_images.size(); ++i)
            if (!k.isEmpty() && m_images[i].key == k)
                return int(i) + 1;
        if (!m_later)
            return 0;
        // The retry runs with the callback already taken out of m_later, and searches the pictures
        // it added.
        makeLater();
        return indexOf(indexOrKey);
    }
    if (!indexOrKey.isNumericType())
        return 0;
    int32_t n = 0;
    try {
        n = CLng(indexOrKey);
    } catch (const ComError &) {
        // A number that cannot be converted counts as absent instead of raising an error.
        return 0;
    }
    return has(n) ? n : 0;
}

bool ImageList::has(int index) const
{
    if (index >= 1 && index > int(m_images.size()))
        makeLater();
    return index >= 1 && index <= int(m_images.size());
}

QIcon ImageList::icon(const Variant &indexOrKey) const
{
    const int i = indexOf(indexOrKey);
    return i > 0 ? m_images[std::size_t(i - 1)].icon : QIcon();
}

QString ImageList::key(int index) const
{
    return has(index) ? m_images[std::size_t(index - 1)].key : QString();
}

void ImageList::Remove(const Variant &indexOrKey)
{
    makeLater();
    const int i = indexOf(indexOrKey);
    if (i == 0)
        throw ComError(errElementNotFound, QStringLiteral("Element not found"));
    m_images.erase(m_images.begin() + (i - 1));
}

void ImageList::Clear()
{
    // Drops the waiting callback unrun, or its pictures would turn up in the emptied list.
    m_later = nullptr;
    m_images.clear();
}
