#pragma once
// An image list: pictures found by 1-based index or by key, as toolbars, tree views and menus refer
// to them.

#include "CollectionErrors.h"
#include "Variant.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <functional>
#include <vector>

class ImageList : public QObject
{
    Q_OBJECT
public:
    explicit ImageList(QObject *parent = nullptr);

    int ImageWidth() const { return m_size.width(); }
    int ImageHeight() const { return m_size.height(); }
    void setImageSize(const QSize &size) { m_size = size; }
    QColor MaskColor() const { return m_maskColor; }
    void setMaskColor(const QColor &c) { m_maskColor = c; }
    bool UseMaskColor() const { return m_useMask; }
    void setUseMaskColor(bool on) { m_useMask = on; }

    // Adds a picture at the end (index 0 or below) or before `index`; pixels of the mask colour become
    // transparent when UseMaskColor is on. Raises error 35602 for a key in use. Returns the index.
    int Add(const QPixmap &picture, const QString &key = {}, int index = 0);
    int Count() const;
    // `add` adds the pictures after those added so far, the first time one of them is asked for (by an
    // index or key not there yet, the count, or a change of the list), or when makeLater() is called:
    // pictures that a window does not show at first need not be made before it is painted.
    void addLater(std::function<void()> add) { m_later = std::move(add); }
    void makeLater() const;
    // By index (a number) or key (a text); an empty icon when there is none.
    QIcon icon(const Variant &indexOrKey) const;
    // The 1-based index, 0 when absent.
    int indexOf(const Variant &indexOrKey) const;
    QString key(int index) const;
    // Raises error 35601 when absent.
    void Remove(const Variant &indexOrKey);
    void Clear();

private:
    // Whether `index` is in the list, the pictures added later made when it is past those made.
    bool has(int index) const;

    struct Image
    {
        QString key;
        QIcon icon;
    };
    std::vector<Image> m_images;
    mutable std::function<void()> m_later;
    QSize m_size{16, 16};
    QColor m_maskColor{0xC0, 0xC0, 0xC0};
    bool m_useMask = true;
};

// Error numbers of the common controls' collections (the others in CollectionErrors.h).
constexpr int errInvalidKey = 35603;
