#include "Services/WindowLayout/WindowLayoutGeometry.hpp"

#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Services/WindowLayout/WindowLayoutSurfaces.hpp"
#include "Support/Style/OwnNativeWindow.hpp"
#include "Support/QuaymarkScreens.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quaymark {

QRectF WindowLayoutGeometry::frame(WindowLayout layout, const QRectF& visible)
{
    return windowlayout::frame(layout, visible);
}

QRectF WindowLayoutGeometry::alignedFrame(WindowLayout layout, const QSizeF& size, const QRectF& visible)
{
    return windowlayout::alignedFrame(layout, size, visible);
}

namespace {

QRectF primaryFrameOf(const std::optional<platform::Display>& primary)
{
    if (primary)
        return primary->frame;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QRectF(QPointF(0, 0), QSizeF(screen->geometry().size())) : QRectF();
}

QPointF qtPrimaryOrigin()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QPointF(screen->geometry().topLeft()) : QPointF();
}

} // namespace

QRectF WindowLayoutGeometry::ownWindowFrame(const QWidget& window, const std::optional<platform::Display>& primary)
{
    const QRectF topLeft = QRectF(window.geometry()).translated(-qtPrimaryOrigin());
    return platform::ScreenGeometry::toAppKit(topLeft, primaryFrameOf(primary));
}

void WindowLayoutGeometry::setOwnWindowFrame(QWidget& window, const QRectF& frame, const std::optional<platform::Display>& primary)
{
    window.setGeometry(QuaymarkScreens::windowGeometry(frame, primaryFrameOf(primary)));
}

bool isWindowLayoutPanelWindow(const QWidget* window)
{
    return window
           && (window->property(kWindowLayoutPanelIdentifier).toBool()
               || window->objectName() == QLatin1String(kWindowLayoutPanelIdentifier));
}

quint32 WindowLayoutGeometry::ownWindowNumber(const QWidget& window)
{
    (void)window.winId(); // made now where it was not yet
    return quint32(currentNativeWindow(&window));
}

} // namespace quaymark
