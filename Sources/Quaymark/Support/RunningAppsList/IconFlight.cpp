#include "Support/RunningAppsList/IconFlight.hpp"

#include "Models/StandardizedPath.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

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

// The borderless, click-through window of one flight.
class IconFlightWindow final : public QWidget {
public:
    explicit IconFlightWindow(const QImage& image)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                               | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
        , m_image(image)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    double opacity = 1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(opacity);
        painter.drawImage(rect(), m_image);
    }

private:
    QImage m_image;
};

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
    auto* window = new IconFlightWindow(image);
    window->setGeometry(from.toAlignedRect());
    window->show();
    auto* animation = new QVariantAnimation(window);
    animation->setDuration(int(std::lround(duration(from, end) * 1000)));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    QPointer<IconFlightWindow> guard(window);
    QObject::connect(animation, &QVariantAnimation::valueChanged, window, [guard, from, end, fades](const QVariant& value) {
        if (!guard)
            return;
        const double t = value.toDouble();
        const QRectF frame(from.topLeft() + (end.topLeft() - from.topLeft()) * t,
                           from.size() + (end.size() - from.size()) * t);
        guard->setGeometry(frame.toAlignedRect());
        guard->opacity = fades ? 1.0 - t : 1.0;
        guard->update();
    });
    QObject::connect(animation, &QVariantAnimation::finished, window, [guard, landed = std::move(landed)] {
        if (landed)
            landed();
        if (guard)
            guard->close();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quaymark
