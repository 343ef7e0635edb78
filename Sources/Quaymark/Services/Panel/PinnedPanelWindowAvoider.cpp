#include "Services/Panel/PinnedPanelWindowAvoider.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/Displays.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace quaymark {

using namespace AppKitRect;
using platform::AccessibilityElement;

namespace {

const QString kWindowResized = QStringLiteral("AXWindowResized");
const QString kWindowCreated = QStringLiteral("AXWindowCreated");
const QString kFocusedWindow = QStringLiteral("AXFocusedWindow");

} // namespace

PinnedPanelWindowAvoider::PinnedPanelWindowAvoider(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_engine(m_env.accessibility, m_env.windowServer)
{
}

PinnedPanelWindowAvoider::~PinnedPanelWindowAvoider()
{
    QObject::disconnect(m_activationObserver);
    releaseRegistration();
}

std::optional<QRectF> PinnedPanelWindowAvoider::avoidingFrame(const QRectF& w, const QRectF& v, const QRectF& p)
{
    const bool spans = minX(w) <= minX(v) + kInset && maxX(w) >= maxX(v) - kInset && w.height() >= v.height() - kInset;
    if (!spans || !w.intersects(p))
        return std::nullopt;
    const double x = maxX(p) + kInset;
    return QRectF(x, minY(v) + kInset, (maxX(v) - kInset) - x, v.height() - 2 * kInset);
}

qint32 PinnedPanelWindowAvoider::ownPID() const
{
    return m_env.ownPID != 0 ? m_env.ownPID : qint32(QCoreApplication::applicationPid());
}

void PinnedPanelWindowAvoider::setEnabled(bool enabled)
{
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    if (!enabled) {
        QObject::disconnect(m_activationObserver);
        m_activationObserver = {};
        stopObserving();
        return;
    }
    if (m_env.workspace) {
        // Handled on a later turn of the main loop, whichever thread announced the activation.
        m_activationObserver = connect(m_env.workspace.get(), &platform::Workspace::applicationActivated, this,
                                       [this] {
                                           QMetaObject::invokeMethod(this, [this] { observeFrontmostApp(); },
                                                                     Qt::QueuedConnection);
                                       },
                                       Qt::DirectConnection);
    }
    observeFrontmostApp();
}

void PinnedPanelWindowAvoider::observeFrontmostApp()
{
    const qint32 own = ownPID();
    if (!m_isEnabled || !m_env.accessibility || !m_env.workspace || !m_env.accessibility->isProcessTrusted())
        return;
    const auto frontmost = m_env.workspace->frontmostApplication();
    if (!frontmost)
        return;
    qint32 pid = frontmost->pid;
    if (pid == own) {
        // The panel itself was activated: the application whose window is in front.
        const QList<qint32> recent = m_engine.recentAppPIDs({own}, 1);
        if (recent.isEmpty())
            return;
        pid = recent.first();
    }
    if (m_observedPID == pid)
        return;
    stopObserving();
    m_observedPID = pid;
    registerApp(pid, 0);
}

void PinnedPanelWindowAvoider::stopObserving()
{
    m_observedPID.reset();
    releaseRegistration();
}

void PinnedPanelWindowAvoider::releaseRegistration()
{
    QObject::disconnect(m_registrationCallback);
    m_registrationCallback = {};
    if (m_registration)
        tearDown(*std::exchange(m_registration, std::nullopt));
}

void PinnedPanelWindowAvoider::tearDown(Registration registration)
{
    m_env.queue->async([registration = std::move(registration)] {
        (void)registration.observer->removeNotification(registration.appElement, kWindowResized);
        (void)registration.observer->removeNotification(registration.appElement, kWindowCreated);
    });
}

std::optional<PinnedPanelWindowAvoider::Registration> PinnedPanelWindowAvoider::makeRegistration(platform::Accessibility& ax,
                                                                                                 qint32 pid)
{
    auto created = ax.createObserver(pid);
    if (!created || !*created)
        return std::nullopt;
    Registration registration{std::shared_ptr<platform::AccessibilityObserver>(std::move(*created)),
                              ax.applicationElement(pid)};
    (void)ax.setMessagingTimeout(registration.appElement, kMessagingTimeout);
    // Fails while the application's accessibility is not ready yet; the retries wait that out.
    if (!registration.observer->addNotification(registration.appElement, kWindowResized))
        return std::nullopt;
    (void)registration.observer->addNotification(registration.appElement, kWindowCreated);
    return registration;
}

QCoro::Task<void> PinnedPanelWindowAvoider::registerApp(qint32 pid, int attempt)
{
    QPointer<PinnedPanelWindowAvoider> self(this);
    if (attempt > 0)
        co_await m_env.scheduler->delay(kRetryInterval);
    if (!self)
        co_return;
    std::shared_ptr<platform::Accessibility> ax = m_env.accessibility;
    QFuture<std::optional<Registration>> made = m_env.queue->submit([ax, pid] { return makeRegistration(*ax, pid); });
    std::optional<Registration> registration = co_await made;
    if (!self)
        co_return;
    const bool current = m_isEnabled && m_observedPID == pid;
    if (!registration) {
        if (current && attempt < kMaximumRetries)
            registerApp(pid, attempt + 1);
        co_return;
    }
    if (!current) {
        tearDown(std::move(*registration));
        co_return;
    }
    // Two attempt chains for one application overlapped: the older registration goes.
    releaseRegistration();
    m_registration = std::move(registration);
    m_registrationCallback = connect(
        m_registration->observer.get(), &platform::AccessibilityObserver::notified, this,
        [this](const AccessibilityElement& element, const QString&) { windowDidResize(element); },
        Qt::QueuedConnection);
    checkFocusedWindow(m_registration->appElement);
}

QCoro::Task<void> PinnedPanelWindowAvoider::checkFocusedWindow(AccessibilityElement appElement)
{
    QPointer<PinnedPanelWindowAvoider> self(this);
    std::shared_ptr<platform::Accessibility> ax = m_env.accessibility;
    QFuture<std::optional<AccessibilityElement>> read = m_env.queue->submit([ax, appElement] {
        const auto value = ax->copyAttribute(appElement, kFocusedWindow);
        return value ? value->toElement() : std::nullopt;
    });
    const std::optional<AccessibilityElement> window = co_await read;
    if (self && window)
        windowDidResize(*window);
}

void PinnedPanelWindowAvoider::windowDidResize(const AccessibilityElement& window)
{
    if (!m_isEnabled || !m_observedPID || !m_env.panel)
        return;
    const qint32 pid = *m_observedPID;
    PanelController& panel = *m_env.panel;
    if (!panel.isShown())
        return;
    const QRectF panelFrame = panel.restingFrame();
    const QList<platform::Display> screens = panel.displays().displays();
    if (screens.isEmpty())
        return;
    const platform::Display* screen = nullptr;
    for (const auto& candidate : screens) {
        if (candidate.frame.intersects(panelFrame)) {
            screen = &candidate;
            break;
        }
    }
    if (!screen)
        return;
    const QRectF primaryFrame = screens.first().frame;
    const QRectF visible = screen->visibleFrame;
    const AccessibilityElement appElement =
        m_registration ? m_registration->appElement : m_env.accessibility->applicationElement(pid);

    std::shared_ptr<platform::Accessibility> ax = m_env.accessibility;
    const WindowFrameEngine engine = m_engine;
    m_env.queue->async([ax, engine, pid, appElement, window, primaryFrame, visible, panelFrame] {
        (void)ax->setMessagingTimeout(window, kMessagingTimeout);
        const auto frame = engine.frame(window);
        if (!frame)
            return;
        const auto target = avoidingFrame(platform::ScreenGeometry::toAppKit(*frame, primaryFrame), visible, panelFrame);
        if (!target)
            return;
        const WindowFrameEngine::Target move{pid, appElement, window, *frame, std::nullopt};
        // First a little lower and shorter with the same top edge, then the frame itself.
        const QRectF lifted(target->x(), target->y() + kFirstStepLift, target->width(), target->height() - kFirstStepLift);
        (void)engine.move(move, lifted, primaryFrame, true);
        (void)engine.move(move, *target, primaryFrame, true);
    });
}

} // namespace quaymark
