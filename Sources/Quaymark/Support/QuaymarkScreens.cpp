#include "Support/QuaymarkScreens.hpp"

#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Qt/QtDisplays.hpp"
#include "Qt/QtScreens.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace quaymark::QuaymarkScreens {

namespace {

QScreen* primary()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
}

// The primary screen's AppKit frame: its origin is the origin of both systems.
QRectF primaryFrame()
{
    QScreen* screen = primary();
    return screen ? QRectF(QPointF(0, 0), QSizeF(screen->geometry().size())) : QRectF();
}

QRectF primaryTopLeftGeometry()
{
    QScreen* screen = primary();
    return screen ? QRectF(screen->geometry()) : QRectF();
}

} // namespace

quint32 displayID(const QScreen* screen)
{
    return platform::QtScreens::displayID(screen);
}

QScreen* screen(quint32 id)
{
    if (id == 0 || !primary())
        return nullptr;
    for (QScreen* candidate : QGuiApplication::screens()) {
        if (displayID(candidate) == id)
            return candidate;
    }
    return nullptr;
}

QRectF toAppKit(const QRectF& rect)
{
    // Qt's global coordinates put the primary screen's top-left at its geometry's origin.
    const QRectF origin = primaryTopLeftGeometry();
    return platform::ScreenGeometry::toAppKit(rect.translated(-origin.topLeft()), primaryFrame());
}

QPointF toAppKit(const QPointF& point)
{
    const QRectF origin = primaryTopLeftGeometry();
    return platform::ScreenGeometry::toAppKit(point - origin.topLeft(), primaryFrame());
}

QRectF toTopLeft(const QRectF& rect)
{
    return platform::ScreenGeometry::toTopLeft(rect, primaryFrame()).translated(primaryTopLeftGeometry().topLeft());
}

QPointF toTopLeft(const QPointF& point)
{
    return platform::ScreenGeometry::toTopLeft(point, primaryFrame()) + primaryTopLeftGeometry().topLeft();
}

QRect windowGeometry(const QRectF& appKitFrame, const QRectF& primaryAppKitFrame)
{
    // Qt's global coordinates put the primary screen's top-left at its geometry's origin, which
    // need not be (0, 0).
    const QRectF origin = primaryTopLeftGeometry();
    return platform::ScreenGeometry::toTopLeft(appKitFrame, primaryAppKitFrame).translated(origin.topLeft()).toRect();
}

QList<QuaymarkDisplay> displays()
{
    if (!primary())
        return {};
    return platform::QtDisplays::screenDisplays();
}

} // namespace quaymark::QuaymarkScreens
