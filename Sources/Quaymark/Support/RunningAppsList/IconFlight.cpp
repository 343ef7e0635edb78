#include "Support/RunningAppsList/IconFlight.hpp"

#include "Foundation/Animator.hpp"
#include "Models/StandardizedPath.hpp"
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>

namespace quaymark {

std::optional<IconFlight::Source> IconFlight::menuSource;
std::optional<IconFlight::PendingUnpin> IconFlight::pendingUnpin;
std::function<void(const IconFlight::Request&)> IconFlight::observerForTesting;
std::optional<IconFlight::Source> IconFlight::s_pendingPin;
QDateTime IconFlight::s_pendingPinDate;

namespace {

IconFlightEnvironment g_iconFlightEnvironment;

Scheduler& iconFlightScheduler()
{
    if (g_iconFlightEnvironment.scheduler)
        return *g_iconFlightEnvironment.scheduler;
    static QtScheduler* own = new QtScheduler;
    return *own;
}

bool iconFlightMotionAllowed()
{
    return g_iconFlightEnvironment.motionAllowed ? g_iconFlightEnvironment.motionAllowed()
                                                 : QuaymarkMotion::smallAnimationsAllowed();
}

QRectF scaledAboutCentre(const QRectF& rect, double factor)
{
    const QSizeF size = rect.size() * factor;
    return QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

bool olderThanPendingLifetime(const QDateTime& date)
{
    return date.msecsTo(IconFlight::clock().now()) >= qint64(IconFlight::kPendingLifetimeSeconds * 1000);
}

// One icon in the air: its window, the motion and the step that lands it.
struct Flight {
    QPointer<IconDragWindow> window;
    std::unique_ptr<Animator> animator;
    ScheduledTask arrival;
    std::function<void()> landed;
};

std::list<std::unique_ptr<Flight>>& flights()
{
    static auto* list = new std::list<std::unique_ptr<Flight>>;
    return *list;
}

void landFlight(Flight* flight)
{
    auto& list = flights();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [flight](const std::unique_ptr<Flight>& entry) { return entry.get() == flight; });
    if (found == list.end())
        return;
    std::unique_ptr<Flight> owned = std::move(*found);
    list.erase(found);
    owned->arrival.cancel();
    owned->animator->finishImmediately();
    if (owned->landed)
        owned->landed();
    QPointer<IconDragWindow> window = owned->window;
    if (!window)
        return;
    iconFlightScheduler().after(seconds(IconFlight::kOrderOutDelaySeconds), nullptr, [window] {
        if (!window)
            return;
        window->dismiss();
        window->deleteLater();
    });
}

} // namespace

void IconFlight::setEnvironment(IconFlightEnvironment environment)
{
    landAll();
    // A start of the program, or its end: nothing of the last one's menus is pending.
    menuSource.reset();
    pendingUnpin.reset();
    s_pendingPin.reset();
    g_iconFlightEnvironment = std::move(environment);
}

const Clock& IconFlight::clock()
{
    if (g_iconFlightEnvironment.scheduler)
        return g_iconFlightEnvironment.scheduler->clock();
    return SystemClock::shared();
}

QString IconFlight::normalizedPath(const QString& path)
{
    // Letter case is kept: the file systems here tell "A" from "a".
    return standardizedPath(QUrl::fromLocalFile(path));
}

void IconFlight::vanishFromPinned(const std::optional<QString>& id, const std::optional<QString>& path)
{
    std::optional<QString> normalized;
    if (path)
        normalized = normalizedPath(*path);
    pendingUnpin = PendingUnpin{id, normalized, clock().now()};
}

std::optional<IconFlight::PendingUnpin> IconFlight::pendingUnpinTarget()
{
    if (!pendingUnpin)
        return std::nullopt;
    if (olderThanPendingLifetime(pendingUnpin->date)) {
        pendingUnpin.reset();
        return std::nullopt;
    }
    return pendingUnpin;
}

void IconFlight::clearPendingUnpin()
{
    pendingUnpin.reset();
}

void IconFlight::notePendingPin(const QString& id)
{
    if (menuSource && menuSource->id == id)
        recordPendingPin(*menuSource);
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

std::optional<IconFlight::Source> IconFlight::takePendingPin(const QStringList& paths)
{
    if (!s_pendingPin)
        return std::nullopt;
    if (olderThanPendingLifetime(s_pendingPinDate)) {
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

IconFlight::Plan IconFlight::plan(const QRectF& from, const std::optional<QRectF>& to, bool intoTarget)
{
    Plan result;
    result.fades = !to || intoTarget;
    result.end = !to ? scaledAboutCentre(from, 0.6) : intoTarget ? scaledAboutCentre(*to, 0.4) : *to;
    result.seconds = duration(from, result.end);
    return result;
}

int IconFlight::flightCount()
{
    return int(flights().size());
}

void IconFlight::landAll()
{
    while (!flights().empty())
        landFlight(flights().front().get());
}

void IconFlight::fly(const QImage& image, const QRectF& from, const std::optional<QRectF>& to, bool intoTarget,
                     std::function<void()> landed)
{
    fly(image.isNull() ? std::nullopt : std::optional<QImage>(image), from, to, intoTarget, std::move(landed));
}

void IconFlight::fly(const std::optional<QImage>& image, const QRectF& from, const std::optional<QRectF>& to,
                     bool intoTarget, std::function<void()> landed)
{
    if (observerForTesting)
        observerForTesting(Request{from, to, intoTarget, image && !image->isNull()});
    if (!iconFlightMotionAllowed() || !(from.width() > 0) || !image || image->isNull()) {
        if (landed)
            landed();
        return;
    }
    while (flightCount() >= kMaximumFlights)
        landFlight(flights().front().get());
    const Plan planned = plan(from, to, intoTarget);
    // The drag's floating window: click-through, shaped where nothing is composited.
    auto* window = new IconDragWindow;
    window->present(QPixmap::fromImage(*image), from, QPointF(0.5, 0.5));
    auto flight = std::make_unique<Flight>();
    Flight* raw = flight.get();
    flight->window = window;
    flight->landed = std::move(landed);
    Scheduler& scheduler = iconFlightScheduler();
    flight->animator = std::make_unique<Animator>(scheduler, [] { return true; });
    flights().push_back(std::move(flight));
    constexpr TimingCurve kFrameCurve = TimingCurve::cubicBezier(0.3, 0, 0.2, 1);
    constexpr TimingCurve kFadeCurve = TimingCurve::easeIn();
    QPointer<IconDragWindow> guard(window);
    raw->animator->animate(1.0, AnimationTiming::curve(planned.seconds),
                           [guard, from, planned, kFrameCurve, kFadeCurve](double t) {
                               if (!guard)
                                   return;
                               const double p = kFrameCurve.value(t);
                               guard->place(QRectF(from.topLeft() + (planned.end.topLeft() - from.topLeft()) * p,
                                                   from.size() + (planned.end.size() - from.size()) * p));
                               if (planned.fades)
                                   guard->setFade(1.0 - kFadeCurve.value(t));
                           });
    raw->arrival = ScheduledTask(&scheduler, scheduler.after(seconds(planned.seconds), nullptr, [raw] { landFlight(raw); }));
}

void IconFlight::flyToMainPanel(const Source& source, bool intoTarget, std::function<std::optional<QRectF>()> target)
{
    iconFlightScheduler().after(seconds(kMainPanelDelaySeconds), nullptr,
                                [source, intoTarget, target = std::move(target)] {
                                    const std::optional<QRectF> frame = target ? target() : std::nullopt;
                                    fly(source.image, source.frame, frame, intoTarget, {});
                                });
}

} // namespace quaymark
