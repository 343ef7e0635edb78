#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"

#include <QCache>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace quaymark {

// The icons of the drawer's files: the icon theme's picture of the file's MIME type (its generic
// icon next, the style's file or folder icon last), a folder tinted in its label colour, and a
// badge on symbolic links. Drawn once per key and kept, at most kCacheLimit of them (least
// recently used go first). Main thread.
class FinderDrawerIconFactory {
public:
    static constexpr int kCacheLimit = 500;
    // Pixel sizes outside this range are clamped.
    static constexpr int kMinimumPixelSize = 1;
    static constexpr int kMaximumPixelSize = 1024;

    FinderDrawerIconFactory();

    // The instance the program installed (none in a program or test that installed none).
    static FinderDrawerIconFactory* shared();
    static void installShared(FinderDrawerIconFactory* factory);

    // The item's icon, pixelSize x pixelSize pixels; never fails.
    QImage icon(const FinderDrawerFileItem& item, int pixelSize);

    // "<path>|<icon path>|<directory>|<alias>|<label>|<pixel size>", flags as true/false.
    static QString key(const FinderDrawerFileItem& item, int pixelSize);
    // Label number to colour: 1 gray, 2 green, 3 purple, 4 blue, 5 yellow, 6 red, 7 orange.
    static std::optional<QColor> labelColor(int labelNumber);
    // The link badge: a white disc at the lower leading corner of `rect` with a black arrow.
    static void drawAliasBadge(QPainter& painter, const QRectF& rect);

    int cachedCount() const { return int(m_cache.count()); }
    // Icons drawn (cache misses) since the factory was made.
    int drawnCount() const { return m_drawn; }

private:
    QImage draw(const FinderDrawerFileItem& item, int pixelSize) const;

    QCache<QString, QImage> m_cache;
    int m_drawn = 0;
};

} // namespace quaymark
