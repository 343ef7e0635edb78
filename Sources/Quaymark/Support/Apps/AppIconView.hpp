#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace quaymark {

// The notification badge of an application icon: a red circle or capsule at the icon's top-right
// corner, partly outside it. Coordinates are relative to the icon's square frame (top-left origin).
struct AppIconBadgeLayout {
    QString text;             // "7", "42", "99+"
    double diameter = 0;      // d = max(iconSize x 0.48, 17): the least width and the height
    double fontSize = 0;      // bold system font
    double horizontalPadding = 0;
    double offset = 0;        // moved right and up by this much from the frame's corner
    QRectF frame;             // the badge's rectangle, given the text's width

    bool operator==(const AppIconBadgeLayout&) const = default;
};

// Where the lock badge of a locked application sits over its icon.
struct AppLockBadgeLayout {
    double visibleSide = 0; // the visible artwork: iconSize x 0.82 x visibleScale
    int diameter = 0;       // max(round(visibleSide x 0.42), 15)
    double shift = 0;       // moved right and down by this much from the bottom-right corner
    QRectF frame;

    bool operator==(const AppLockBadgeLayout&) const = default;
};

namespace AppIconGeometry {
// The badge text: the count below 100, else "99+"; empty for no badge (count below 1).
QString badgeText(int badgeCount);
// Nothing when the count is below 1. textWidth is the text's width in the badge's font.
std::optional<AppIconBadgeLayout> badge(int badgeCount, double iconSize, double textWidth);
AppLockBadgeLayout lockBadge(double iconSize, double visibleScale);
// The artwork's square: iconSize x visibleScale, centred on the icon frame.
QRectF artwork(const QRectF& iconFrame, double visibleScale);
} // namespace AppIconGeometry

// The lock badge images, one per whole-number diameter, made on first request. Main thread.
namespace AppLockBadge {
const QImage& image(double diameter);
} // namespace AppLockBadge

// Draws an application icon with its badges into a frame; for views that paint tiles themselves.
namespace AppIconPainter {
void paintIcon(QPainter& painter, const QRectF& iconFrame, const std::optional<QPixmap>& image, double visibleScale);
// The top left at which an image within a device pixel of the target's size is drawn unscaled, on
// the device's pixel grid; none where it must be scaled (another size, ratio or a transform).
std::optional<QPointF> exactPixmapTarget(const QPainter& painter, const QRectF& target, const QPixmap& image);
void paintBadge(QPainter& painter, const QRectF& iconFrame, int badgeCount);
void paintLockBadge(QPainter& painter, const QRectF& iconFrame, double visibleScale);
QFont badgeFont(double fontSize);
} // namespace AppIconPainter

// An application icon in a square of iconSize, with its notification badge and, when locked, the
// lock badge. The widget keeps room around the square for what overhangs it (the badge, the
// artwork when visibleScale > 1); iconFrame() is the square callers align with.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    explicit AppIconView(QWidget* parent = nullptr);

    void setImage(std::optional<QPixmap> image);
    void setBadgeCount(int count);
    void setIconSize(double iconSize);
    void setVisibleScale(double scale);
    void setLocked(bool locked);

    int badgeCount() const { return m_badgeCount; }
    double iconSize() const { return m_iconSize; }
    QRectF iconFrame() const;
    // The margins kept around the square for overhanging parts.
    QMarginsF overhang() const;
    // "Notification count: 99+" while a badge shows, else empty.
    QString badgeAccessibilityLabel() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    std::optional<QPixmap> m_image;
    int m_badgeCount = 0;
    double m_iconSize = 32;
    double m_visibleScale = 1;
    bool m_locked = false;
};

} // namespace quaymark
