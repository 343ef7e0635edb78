#include "Services/WindowPreviews/WindowPreviewEventMonitor.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Services/Accessibility/AccessibilityWindowIDResolver.hpp"

#include <QThread>

namespace quaymark {

namespace {

std::atomic<quint64> windowPreviewMonitorRegistrationIDs{0};

} // namespace

const QStringList& WindowPreviewEventMonitor::observedNotifications()
{
    static const QStringList names{platform::ax::kWindowCreated,
                                   QStringLiteral("AXUIElementDestroyed"),
                                   platform::ax::kWindowMiniaturized,
                                   platform::ax::kWindowDeminiaturized,
                                   platform::ax::kWindowMoved,
                                   platform::ax::kWindowResized,
                                   platform::ax::kFocusedWindowChanged,
                                   platform::ax::kMainWindowChanged,
                                   platform::ax::kApplicationHidden,
                                   platform::ax::kApplicationShown};
    return names;
}

WindowPreviewEventMonitor::WindowPreviewEventMonitor(std::shared_ptr<platform::Accessibility> accessibility,
                                                     std::shared_ptr<platform::WindowServer> windowServer, Scheduler& scheduler,
                                                     WindowPreviewBackground background, QObject* parent)
    : QObject(parent),
      m_accessibility(std::move(accessibility)),
      m_background(background),
      m_tap(std::move(windowServer), scheduler, background)
{
}

WindowPreviewEventMonitor::WindowPreviewEventMonitor(const platform::Platform& platform, Scheduler& scheduler,
                                                     WindowPreviewBackground background, QObject* parent)
    : WindowPreviewEventMonitor(platform.accessibility, platform.windowServer, scheduler, std::move(background), parent)
{
}

WindowPreviewEventMonitor::~WindowPreviewEventMonitor()
{
    stop();
}

bool WindowPreviewEventMonitor::needsWindowNumber(const QString& notification)
{
    return notification == platform::ax::kWindowCreated || notification == QLatin1String("AXUIElementDestroyed")
        || notification == platform::ax::kFocusedWindowChanged || notification == platform::ax::kMainWindowChanged;
}

WindowPreviewLifecycleEvent WindowPreviewEventMonitor::event(const QString& notification, std::optional<quint32> windowID)
{
    if (windowID && notification == platform::ax::kWindowCreated)
        return WindowPreviewLifecycleEvent::windowCreated(*windowID);
    if (windowID && (notification == platform::ax::kFocusedWindowChanged || notification == platform::ax::kMainWindowChanged))
        return WindowPreviewLifecycleEvent::windowFocused(*windowID);
    // A destroyed element's number is not used: the element may not have been a window.
    return WindowPreviewLifecycleEvent::inventoryChanged();
}

std::optional<quint32> WindowPreviewEventMonitor::eventWindowID(const platform::Accessibility& accessibility,
                                                                const platform::AccessibilityElement& element,
                                                                const QString& notification)
{
    if (const auto id = AccessibilityWindowIDResolver::id(accessibility, element))
        return id;
    if (notification != platform::ax::kFocusedWindowChanged && notification != platform::ax::kMainWindowChanged)
        return std::nullopt;
    const auto focused = accessibility.copyAttribute(element, platform::ax::kFocusedWindow);
    if (!focused)
        return std::nullopt;
    const auto window = focused->toElement();
    if (!window)
        return std::nullopt;
    return AccessibilityWindowIDResolver::id(accessibility, *window);
}

void WindowPreviewEventMonitor::observe(const QSet<qint32>& processIDs, Handler onEvent)
{
    stop();
    m_onEvent = onEvent;
    m_tap.observe(processIDs, std::move(onEvent));
    if (!m_accessibility || !m_accessibility->isProcessTrusted())
        return; // the window server alone reports
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_registrationTask = cancelled;
    const std::weak_ptr<int> alive = m_alive;
    const auto accessibility = m_accessibility;
    m_background([this, alive, accessibility, processIDs, cancelled] {
        auto registrations = makeRegistrations(accessibility, processIDs, cancelled);
        postToMainThread([this, alive, cancelled, registrations = std::move(registrations)]() mutable {
            if (alive.expired()) {
                // The monitor is gone: nothing else would remove these notifications.
                for (const auto& registration : std::as_const(registrations)) {
                    for (const auto& name : registration.notifications)
                        (void)registration.observer->removeNotification(registration.appElement, name);
                }
                return;
            }
            if (cancelled->load() || !m_onEvent) {
                removeInBackground(std::move(registrations));
                return;
            }
            if (m_registrationTask == cancelled)
                m_registrationTask.reset();
            install(std::move(registrations));
        });
    });
}

QList<WindowPreviewEventMonitor::Registration>
WindowPreviewEventMonitor::makeRegistrations(const std::shared_ptr<platform::Accessibility>& accessibility,
                                             const QSet<qint32>& processIDs, const CancelFlag& cancelled)
{
    QList<Registration> result;
    if (!accessibility)
        return result;
    for (const qint32 pid : processIDs) {
        if (cancelled->load())
            break;
        auto created = accessibility->createObserver(pid);
        if (!created || !*created)
            continue;
        std::shared_ptr<platform::AccessibilityObserver> observer(std::move(*created));
        const auto appElement = accessibility->applicationElement(pid);
        (void)accessibility->setMessagingTimeout(appElement, applicationMessagingTimeout);
        QStringList kept;
        for (const auto& name : observedNotifications()) {
            if (observer->addNotification(appElement, name))
                kept << name;
        }
        if (kept.isEmpty())
            continue;
        // The observer delivers on the main thread from now on.
        if (QCoreApplication::instance() && observer->thread() != QCoreApplication::instance()->thread())
            observer->moveToThread(QCoreApplication::instance()->thread());
        result.append(Registration{++windowPreviewMonitorRegistrationIDs, std::move(observer), appElement, kept});
    }
    return result;
}

void WindowPreviewEventMonitor::install(QList<Registration> registrations)
{
    for (const auto& registration : std::as_const(registrations)) {
        const quint64 id = registration.id;
        connect(
            registration.observer.get(), &platform::AccessibilityObserver::notified, this,
            [this, id](const platform::AccessibilityElement& element, const QString& notification) {
                callback(id, element, notification);
            },
            Qt::QueuedConnection);
    }
    m_registrations = std::move(registrations);
}

void WindowPreviewEventMonitor::removeInBackground(QList<Registration> registrations) const
{
    if (registrations.isEmpty())
        return;
    for (const auto& registration : std::as_const(registrations))
        registration.observer->disconnect(this);
    m_background([registrations = std::move(registrations)]() mutable {
        for (const auto& registration : std::as_const(registrations)) {
            for (const auto& name : registration.notifications)
                (void)registration.observer->removeNotification(registration.appElement, name);
        }
        // The observers live on the main thread: they are released there.
        postToMainThread([registrations = std::move(registrations)]() mutable { registrations.clear(); });
    });
}

void WindowPreviewEventMonitor::updateWindowIDs(const QSet<quint32>& windowIDs)
{
    m_tap.updateWindowIDs(windowIDs);
}

void WindowPreviewEventMonitor::stop()
{
    m_tap.stop();
    if (m_registrationTask) {
        m_registrationTask->store(true);
        m_registrationTask.reset();
    }
    removeInBackground(std::exchange(m_registrations, {}));
    m_onEvent = {};
}

QSet<qint32> WindowPreviewEventMonitor::observedProcessIDs() const
{
    QSet<qint32> result;
    for (const auto& registration : m_registrations)
        result.insert(registration.appElement.pid);
    return result;
}

void WindowPreviewEventMonitor::callback(quint64 registrationID, const platform::AccessibilityElement& element,
                                         const QString& notification)
{
    if (!needsWindowNumber(notification)) {
        receiveEvent(registrationID, event(notification, std::nullopt));
        return;
    }
    const std::weak_ptr<int> alive = m_alive;
    const auto accessibility = m_accessibility;
    m_background([this, alive, accessibility, registrationID, element, notification] {
        (void)accessibility->setMessagingTimeout(element, notifyingElementMessagingTimeout);
        const auto windowID = eventWindowID(*accessibility, element, notification);
        const auto lifecycleEvent = event(notification, windowID);
        postToMainThread([this, alive, registrationID, lifecycleEvent] {
            if (!alive.expired())
                receiveEvent(registrationID, lifecycleEvent);
        });
    });
}

void WindowPreviewEventMonitor::receiveEvent(quint64 registrationID, const WindowPreviewLifecycleEvent& lifecycleEvent)
{
    const bool registered = std::any_of(m_registrations.cbegin(), m_registrations.cend(),
                                        [registrationID](const Registration& r) { return r.id == registrationID; });
    if (!registered || !m_onEvent)
        return;
    const auto handler = m_onEvent;
    handler(lifecycleEvent);
}

} // namespace quaymark
