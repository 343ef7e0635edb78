#include "Support/RunningAppsList/IconFlight.hpp"

#include "Models/StandardizedPath.hpp"
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quaymark {

std::optional<IconFlight::Source> IconFlight::menuSource;
std::optional<IconFlight::PendingUnpin> IconFlight::pendingUnpin;
std::function<void(const IconFlight::Request&)> IconFlight::observerForTesting;
std::optional<IconFlight::Source> IconFlight::s_pendingPin;
QDateTime IconFlight::s_pendingPinDate;

namespace {

const Clock* g_iconFlightClock = nullptr;

QRectF scaledAboutCentre(const QRectF& rect, double factor)
{
    const QSizeF size = rect.size() * factor;
    return QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

} // namespace

void IconFlight::setClock(const Clock* clock)
{
    g_iconFlightClock = clock;
}

const Clock& IconFlight::clock()
{
    return g_iconFlightClock ? *g_iconFlightClock : SystemClock::shared();
}

QString IconFlight::normalizedPath(const QString& path)
{
    return standardizedPath(QUrl::fromLocalFile(path)).toLower();
}

void IconFlight::vanishFromPinned(const std::optional<QString>& id, const std::optional<QString>& path)
{
    std::optional<QString> normalized;
    if (path)
        normalized = normalizedPath(*path);
    pendingUnpin = PendingUnpin{id, normalized, clock().now()};
}

void IconFlight::recordPendingPin(const Source& source)
{
    s_pendingPin = source;
    s_pendingPinDate = clock().now();
}

bool IconFlight::hasPendingPin()
{
    return s_pendingPin.has_value();
}

void IconFlight::clearPendingPin()
{
    s_pendingPin.reset();
}

std::optional<IconFlight::Source> IconFlight::takePendingPin(const QStringList& paths)
{
    if (!s_pendingPin)
        return std::nullopt;
    if (s_pendingPinDate.msecsTo(clock().now()) >= qint64(kPendingLifetimeSeconds * 1000)) {
        s_pendingPin.reset();
        return std::nullopt;
    }
    if (!s_pendingPin->path)
        return std::nullopt;
    const QString key = normalizedPath(*s_pendingPin->path);
    const bool matches = std::any_of(paths.begin(), paths.end(),
                                     [&key](const QString& path) { return normalizedPath(path) == key; });
    if (!matches)
        return std::nullopt;
    return std::exchange(s_pendingPin, std::nullopt);
}

double IconFlight::duration(const QRectF& from, const QRectF& to)
{
    const QPointF delta = to.center() - from.center();
    const double distance = std::hypot(delta.x(), delta.y());
    return std::min(distance / 2500.0 + 0.45, 0.75);
}

void IconFlight::fly(const QImage& image, const QRectF& from, const std::optional<QRectF>& to, bool intoTarget,
                     std::function<void()> landed)
{
    if (observerForTesting)
        observerForTesting(Request{from, to, intoTarget, !image.isNull()});
    if (!QuaymarkMotion::smallAnimationsAllowed() || !(from.width() > 0) || image.isNull()) {
        if (landed)
            landed();
        return;
    }
    const bool fades = !to || intoTarget;
    const QRectF end = !to ? scaledAboutCentre(from, 0.6) : intoTarget ? scaledAboutCentre(*to, 0.4) : *to;
    // The drag's floating window: click-through, shaped where nothing is composited.
    auto* window = new IconDragWindow;
    const QPixmap pixmap = QPixmap::fromImage(image);
    const QPointF centre(0.5, 0.5);
    window->present(pixmap, from, centre);
    auto* animation = new QVariantAnimation(window);
    animation->setDuration(int(std::lround(duration(from, end) * 1000)));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    QPointer<IconDragWindow> guard(window);
    QObject::connect(animation, &QVariantAnimation::valueChanged, window,
                     [guard, pixmap, centre, from, end, fades](const QVariant& value) {
                         if (!guard)
                             return;
                         const double t = value.toDouble();
                         const QRectF frame(from.topLeft() + (end.topLeft() - from.topLeft()) * t,
                                            from.size() + (end.size() - from.size()) * t);
                         guard->present(pixmap, frame, centre);
                         guard->setWindowOpacity(fades ? 1.0 - t : 1.0);
                     });
    QObject::connect(animation, &QVariantAnimation::finished, window, [guard, landed = std::move(landed)] {
        if (landed)
            landed();
        if (guard) {
            guard->dismiss();
            guard->deleteLater();
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quaymark
