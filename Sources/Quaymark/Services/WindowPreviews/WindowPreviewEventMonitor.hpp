#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"
#include "Services/WindowPreviews/WindowPreviewBackground.hpp"
#include "Services/WindowPreviews/WindowPreviewEventSource.hpp"
#include "Services/WindowPreviews/WindowPreviewWindowServerEventTap.hpp"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace quaymark {

class Scheduler;

namespace platform {
class Accessibility;
class AccessibilityObserver;
class WindowServer;
struct Platform;
} // namespace platform

// Window events of the previewed application, from accessibility observers on each of its
// processes and from the window server, in one vocabulary and on the main thread. Observers are
// built and torn down off the main thread; their late events are dropped.
class WindowPreviewEventMonitor final : public QObject, public WindowPreviewEventSource {
    Q_OBJECT
public:
    // Registered on each application element, in this order.
    static const QStringList& observedNotifications();
    static constexpr Duration applicationMessagingTimeout = seconds(0.2);
    static constexpr Duration notifyingElementMessagingTimeout = seconds(0.05);

    WindowPreviewEventMonitor(std::shared_ptr<platform::Accessibility> accessibility,
                              std::shared_ptr<platform::WindowServer> windowServer, Scheduler& scheduler,
                              WindowPreviewBackground background = windowPreviewThreadPool(), QObject* parent = nullptr);
    WindowPreviewEventMonitor(const platform::Platform& platform, Scheduler& scheduler,
                              WindowPreviewBackground background = windowPreviewThreadPool(), QObject* parent = nullptr);
    ~WindowPreviewEventMonitor() override;

    void observe(const QSet<qint32>& processIDs, Handler onEvent) override;
    void updateWindowIDs(const QSet<quint32>& windowIDs) override;
    void stop() override;

    WindowPreviewWindowServerEventTap& tap() { return m_tap; }
    // The processes with installed observers.
    QSet<qint32> observedProcessIDs() const;
    bool isBuildingRegistrations() const { return m_registrationTask != nullptr; }

    // Whether a notification's event needs the notifying element's window number.
    static bool needsWindowNumber(const QString& notification);
    // What a notification means, given the window number read for it (none: unreadable).
    static WindowPreviewLifecycleEvent event(const QString& notification, std::optional<quint32> windowID);
    // The element's window number; for a focus change raised on the application, its focused window's.
    static std::optional<quint32> eventWindowID(const platform::Accessibility& accessibility,
                                                const platform::AccessibilityElement& element,
                                                const QString& notification);

private:
    struct Registration {
        quint64 id = 0;
        std::shared_ptr<platform::AccessibilityObserver> observer;
        platform::AccessibilityElement appElement;
        QStringList notifications;
    };
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    static QList<Registration> makeRegistrations(const std::shared_ptr<platform::Accessibility>& accessibility,
                                                 const QSet<qint32>& processIDs, const CancelFlag& cancelled);
    void install(QList<Registration> registrations);
    void removeInBackground(QList<Registration> registrations) const;
    void callback(quint64 registrationID, const platform::AccessibilityElement& element, const QString& notification);
    void receiveEvent(quint64 registrationID, const WindowPreviewLifecycleEvent& event);

    std::shared_ptr<platform::Accessibility> m_accessibility;
    WindowPreviewBackground m_background;
    WindowPreviewWindowServerEventTap m_tap;
    QList<Registration> m_registrations;
    CancelFlag m_registrationTask; // set while registrations are being built
    Handler m_onEvent;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace quaymark
