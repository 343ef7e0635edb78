#pragma once

#include "Json/JsonStringTable.hpp"

#include <QCache>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QString>

#include <optional>

namespace quaymark {

// Line icons from the icon table ("LucideIcons.json": icon name to SVG text), asked for by the
// desktop symbol names the views use ("magnifyingglass", "gearshape", ...) through an alias table.
// Icons render as template images: black strokes on transparent, tinted where they are drawn.
class QuaymarkIconCatalogue {
public:
    // Rendered images kept at most (one entry per icon, size and pixel ratio).
    static constexpr int kImageCacheLimit = 512;

    explicit QuaymarkIconCatalogue(QHash<QString, QString> definitions = {});
    explicit QuaymarkIconCatalogue(JsonStringTable table);

    // Symbol name to icon name; names without an entry are used as they are.
    static const QHash<QString, QString>& aliases();
    static QString resolvedName(const QString& name);
    // "search:16.0"; a pixel ratio other than 1 is appended ("search:16.0@2.0x").
    static QString cacheKey(const QString& resolvedName, double pointSize, qreal devicePixelRatio = 1.0);
    // The SVG with its strokes black and thinner (1.6 instead of 2).
    static QByteArray rewrittenSvg(const QString& svg);

    // The template image of pointSize x pointSize points, or nothing when neither the resolved
    // name nor the name itself is in the table, or the SVG does not render.
    std::optional<QImage> image(const QString& name, double pointSize, qreal devicePixelRatio = 1.0) const;
    // The icon painted in `color` (not cached).
    std::optional<QImage> tintedImage(const QString& name, double pointSize, const QColor& color,
                                      qreal devicePixelRatio = 1.0) const;
    // Always an image: the tinted icon, or the neutral placeholder of that size.
    QPixmap pixmap(const QString& name, double pointSize, const QColor& color, qreal devicePixelRatio = 1.0) const;

    bool hasIcon(const QString& iconName) const { return m_table.contains(iconName); }
    int iconCount() const { return m_table.size(); }
    bool isCached(const QString& key) const;
    int cachedCount() const;

private:
    JsonStringTable m_table;
    mutable QMutex m_mutex;
    mutable QCache<QString, QImage> m_images;
};

namespace QuaymarkIcons {

// The program's catalogue, its table indexed from the resource folder on first use.
const QuaymarkIconCatalogue& catalogue();

std::optional<QImage> image(const QString& name, double pointSize, qreal devicePixelRatio = 1.0);
std::optional<QImage> tintedImage(const QString& name, double pointSize, const QColor& color, qreal devicePixelRatio = 1.0);
QPixmap pixmap(const QString& name, double pointSize, const QColor& color, qreal devicePixelRatio = 1.0);
// Normal and disabled forms at 1x and 2x.
QIcon icon(const QString& name, double pointSize, const QColor& color, const QColor& disabledColor = QColor());

// An SVG drawn into a pointSize x pointSize image; a null image when it does not render.
QImage renderedSvg(const QByteArray& svg, double pointSize, qreal devicePixelRatio);
// A template image painted in `color`: the colour is kept only where the image has alpha.
QImage tinted(const QImage& templateImage, const QColor& color);
// What a name without an icon shows: a faint rounded square, so layouts keep their size.
QPixmap placeholder(double pointSize, const QColor& color, qreal devicePixelRatio = 1.0);
// The new-conversation button's image: "ChatGPTNewChat.svg" from the resources, else the
// "square-pen" icon at 16 points, else an empty 16 x 16 image.
const QImage& chatGPTNewChatImage();

} // namespace QuaymarkIcons

} // namespace quaymark
