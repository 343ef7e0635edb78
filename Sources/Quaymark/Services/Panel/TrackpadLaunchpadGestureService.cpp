#include "Services/Panel/TrackpadLaunchpadGestureService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Services/Panel/DesktopGestureActionService.hpp"

#include <QMetaObject>
#include <QThread>

#include <cmath>

namespace quaymark {

using platform::MultitouchContact;
using platform::MultitouchFrame;

namespace {
TrackpadLaunchpadGestureService* g_sharedGestureService = nullptr;

const QString kSyntheticZero = QStringLiteral("synthetic_zero");

bool isValidGestureContact(const MultitouchContact& contact)
{
    const double x = contact.x;
    const double y = contact.y;
    return std::isfinite(x) && std::isfinite(y) && x >= -0.05 && x <= 1.05 && y >= -0.05 && y <= 1.05
           && contact.size > 0.001f;
}

bool elapsedAtLeast(const std::optional<Duration>& since, Duration now, Duration interval)
{
    return !since || now - *since >= interval;
}
} // namespace

TrackpadLaunchpadGestureService* TrackpadLaunchpadGestureService::shared()
{
    return g_sharedGestureService;
}

void TrackpadLaunchpadGestureService::installShared(TrackpadLaunchpadGestureService* service)
{
    g_sharedGestureService = service;
}

TrackpadLaunchpadGestureService::TrackpadLaunchpadGestureService(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(environment)
    , m_notifications(environment.notifications ? *environment.notifications : NotificationCenter::shared())
{
}

void TrackpadLaunchpadGestureService::setActions(TrackpadGestureActions actions)
{
    m_actions = std::move(actions);
}

Duration TrackpadLaunchpadGestureService::now() const
{
    return m_environment.scheduler ? m_environment.scheduler->clock().monotonic() : SystemClock::shared().monotonic();
}

void TrackpadLaunchpadGestureService::onOwnerThread(std::function<void()> work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void TrackpadLaunchpadGestureService::later(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

bool TrackpadLaunchpadGestureService::isListening() const
{
    const std::lock_guard guard(m_lock);
    return m_isListening;
}

bool TrackpadLaunchpadGestureService::isTopCenterTapEnabled() const
{
    const std::lock_guard guard(m_lock);
    return m_isTopCenterTapEnabled;
}

bool TrackpadLaunchpadGestureService::hasShownDesktopFromGesture() const
{
    const std::lock_guard guard(m_lock);
    return m_hasShownDesktopFromGesture;
}

bool TrackpadLaunchpadGestureService::hasOpenedApplicationDrawerFromGesture() const
{
    const std::lock_guard guard(m_lock);
    return m_hasOpenedApplicationDrawerFromGesture;
}

void TrackpadLaunchpadGestureService::clearApplicationDrawerGestureFlag()
{
    const std::lock_guard guard(m_lock);
    m_hasOpenedApplicationDrawerFromGesture = false;
}

// --- one frame ---------------------------------------------------------------------------------

void TrackpadLaunchpadGestureService::handleContactFrame(const MultitouchFrame& frame)
{
    bool tapEnabled = false;
    {
        const std::lock_guard guard(m_lock);
        tapEnabled = m_isTopCenterTapEnabled;
    }
    if (!tapEnabled)
        resetTopCenterTap();
    else if (updateTopCenterTap(frame))
        triggerMainPanelFromTrackpad();

    logContactFrameIfNeeded(frame);

    if (frame.fingerCount >= minimumFingerCount && frame.touches) {
        const qsizetype count = std::min<qsizetype>({frame.fingerCount, maximumContactCount, frame.touches->size()});
        QList<QPointF> points;
        for (qsizetype i = 0; i < count; ++i) {
            const MultitouchContact& contact = frame.touches->at(i);
            if (isValidGestureContact(contact))
                points << QPointF(double(contact.x), double(contact.y));
        }
        if (points.size() >= minimumFingerCount) {
            updateGesture(int(points.size()), averageRadius(points));
            return;
        }
    }
    const std::lock_guard guard(m_lock);
    m_activeGesture.reset();
}

double TrackpadLaunchpadGestureService::averageRadius(const QList<QPointF>& points)
{
    if (points.isEmpty())
        return std::nan("");
    double sumX = 0;
    double sumY = 0;
    for (const QPointF& point : points) {
        sumX += point.x();
        sumY += point.y();
    }
    const double centreX = sumX / double(points.size());
    const double centreY = sumY / double(points.size());
    double distances = 0;
    for (const QPointF& point : points)
        distances += std::hypot(point.x() - centreX, point.y() - centreY);
    return distances / double(points.size());
}

// --- pinch and spread --------------------------------------------------------------------------

void TrackpadLaunchpadGestureService::updateGesture(int fingerCount, double radius)
{
    if (!(radius >= 0) || !std::isfinite(radius))
        return;
    enum class Outcome { none, showDesktop, openDrawer, closeDrawer };
    Outcome outcome = Outcome::none;
    {
        const std::lock_guard guard(m_lock);
        const Duration time = now();
        if (m_activeGesture && m_activeGesture->fingerCount == fingerCount) {
            const double start = m_activeGesture->startRadius;
            if (start <= 0)
                return;
            const bool pinch = radius / start <= triggerRadiusRatio && start - radius >= minimumRadiusDrop;
            const bool spread = !pinch && start <= maximumShowDesktopStartRadius && radius / start >= showDesktopRadiusRatio
                                && radius - start >= minimumRadiusExpansion;
            if (!pinch && !spread)
                return;
            m_activeGesture.reset();
            if (!elapsedAtLeast(m_lastTriggerAt, time, triggerCooldown))
                return;
            m_lastTriggerAt = time;
            if (pinch) {
                if (m_hasShownDesktopFromGesture) {
                    m_hasShownDesktopFromGesture = false;
                    outcome = Outcome::showDesktop;
                } else {
                    m_hasOpenedApplicationDrawerFromGesture = true;
                    outcome = Outcome::openDrawer;
                }
            } else if (!m_hasOpenedApplicationDrawerFromGesture) {
                m_hasShownDesktopFromGesture = true;
                outcome = Outcome::showDesktop;
            } else {
                m_hasOpenedApplicationDrawerFromGesture = false;
                outcome = Outcome::closeDrawer;
            }
        } else if (radius >= minimumStartRadius) {
            m_activeGesture = GestureState{fingerCount, radius};
        }
    }
    // Outside the lock: the desktop on this thread, the panel on the main thread.
    switch (outcome) {
    case Outcome::none:
        break;
    case Outcome::showDesktop:
        showDesktop();
        break;
    case Outcome::openDrawer:
        later([this] {
            if (m_actions.showApplicationDrawer)
                m_actions.showApplicationDrawer();
        });
        break;
    case Outcome::closeDrawer:
        later([this] {
            if (m_actions.closeGestureApplicationDrawer)
                m_actions.closeGestureApplicationDrawer();
            clearApplicationDrawerGestureFlag();
        });
        break;
    }
}

void TrackpadLaunchpadGestureService::showDesktop()
{
    DesktopGestureActionService::showDesktop(m_environment.showDesktop);
}

// --- the top-centre tap ------------------------------------------------------------------------

bool TrackpadLaunchpadGestureService::updateTopCenterTap(const MultitouchFrame& frame)
{
    if (frame.fingerCount <= 0) {
        const bool result = finishTopCenterTapIfNeeded(std::nullopt, QStringLiteral("zero_frame"));
        const std::lock_guard guard(m_lock);
        m_completedTopCenterTouchIdentifier.reset();
        return result;
    }
    if (frame.fingerCount >= 2 || !frame.touches || frame.touches->isEmpty()) {
        resetTopCenterTap();
        return false;
    }
    const MultitouchContact& contact = frame.touches->first();
    const double x = contact.x;
    const double y = contact.y;
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || x > 1 || y < 0 || y > 1) {
        resetTopCenterTap();
        return false;
    }
    const bool ending = MultitouchContact::isEndingState(contact.state);
    const Duration time = now();

    std::unique_lock guard(m_lock);
    if (m_completedTopCenterTouchIdentifier && (*m_completedTopCenterTouchIdentifier != contact.identifier || ending))
        m_completedTopCenterTouchIdentifier.reset();

    if (m_activeTopCenterTap && m_activeTopCenterTap->identifier == contact.identifier) {
        const TopCenterTapState& tap = *m_activeTopCenterTap;
        const double travel = std::hypot(x - tap.startPoint.x(), y - tap.startPoint.y());
        if (time - tap.startedAt <= topCenterTapMaximumDuration && travel <= topCenterTapMaximumTravel) {
            const quint64 generation = ++m_topCenterTapGeneration;
            guard.unlock();
            if (ending)
                return finishTopCenterTapIfNeeded(std::nullopt, QStringLiteral("touch_ending"));
            scheduleSyntheticTopCenterRelease(generation);
            return false;
        }
        // Too long or too far: this contact cannot tap again while it stays down.
        m_activeTopCenterTap.reset();
        cancelSyntheticTopCenterReleaseLocked();
        m_completedTopCenterTouchIdentifier = contact.identifier;
        return false;
    }

    const bool starts = y >= topCenterYThreshold && x >= topCenterXMinimum && x <= topCenterXMaximum
                        && !m_completedTopCenterTouchIdentifier && !ending;
    if (!starts) {
        m_activeTopCenterTap.reset();
        return false;
    }
    const quint64 generation = ++m_topCenterTapGeneration;
    m_activeTopCenterTap = TopCenterTapState{contact.identifier, time, QPointF(x, y)};
    guard.unlock();
    scheduleSyntheticTopCenterRelease(generation);
    return false;
}

void TrackpadLaunchpadGestureService::scheduleSyntheticTopCenterRelease(quint64 generation)
{
    Scheduler* scheduler = m_environment.scheduler;
    if (!scheduler)
        return;
    onOwnerThread([this, scheduler, generation] {
        // Replacing the task cancels the one before.
        m_releaseTask = ScheduledTask(scheduler, scheduler->after(topCenterTapReleaseGrace, this, [this, generation] {
            if (finishTopCenterTapIfNeeded(generation, kSyntheticZero))
                triggerMainPanelFromTrackpad();
        }));
    });
}

void TrackpadLaunchpadGestureService::cancelSyntheticTopCenterReleaseLocked()
{
    // The generation already keeps a stale release from acting; this only drops its timer.
    onOwnerThread([this] { m_releaseTask.cancel(); });
}

bool TrackpadLaunchpadGestureService::finishTopCenterTapIfNeeded(std::optional<quint64> generation, const QString& reason)
{
    const Duration time = now();
    bool triggers = false;
    {
        const std::lock_guard guard(m_lock);
        if (generation && *generation != m_topCenterTapGeneration)
            return false;
        if (!m_activeTopCenterTap)
            return false;
        const TopCenterTapState tap = *std::exchange(m_activeTopCenterTap, std::nullopt);
        cancelSyntheticTopCenterReleaseLocked();
        const std::optional<qint32> completed =
            reason == kSyntheticZero ? std::optional<qint32>(tap.identifier) : std::nullopt;
        triggers = time - tap.startedAt <= topCenterTapMaximumDuration
                   && elapsedAtLeast(m_lastTopCenterTriggerAt, time, topCenterToggleCooldown);
        if (triggers)
            m_lastTopCenterTriggerAt = time;
        m_completedTopCenterTouchIdentifier = completed;
    }
    if (triggers)
        QuaymarkDiagnostics::debug(QStringLiteral("trackpad_top_center_trigger reason=") + reason);
    return triggers;
}

void TrackpadLaunchpadGestureService::resetTopCenterTap()
{
    const std::lock_guard guard(m_lock);
    m_activeTopCenterTap.reset();
    m_completedTopCenterTouchIdentifier.reset();
    ++m_topCenterTapGeneration;
    cancelSyntheticTopCenterReleaseLocked();
}

void TrackpadLaunchpadGestureService::logContactFrameIfNeeded(const MultitouchFrame& frame)
{
    if (frame.fingerCount <= 0 || !frame.touches || frame.touches->isEmpty())
        return;
    {
        const std::lock_guard guard(m_lock);
        if (!m_isTopCenterTapEnabled)
            return;
        const Duration time = now();
        if (!elapsedAtLeast(m_lastContactDiagnosticAt, time, contactDiagnosticInterval))
            return;
        m_lastContactDiagnosticAt = time;
    }
    const MultitouchContact& first = frame.touches->first();
    QuaymarkDiagnostics::debug(QString::asprintf("trackpad_frame fingers=%d state=%d x=%.3f y=%.3f size=%.3f",
                                                 frame.fingerCount, first.state, double(first.x), double(first.y),
                                                 double(first.size)));
}

void TrackpadLaunchpadGestureService::triggerMainPanelFromTrackpad()
{
    later([this] {
        if (m_actions.toggleMainPanel)
            m_actions.toggleMainPanel();
    });
}

} // namespace quaymark
