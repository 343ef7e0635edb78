#pragma once

#include "Foundation/FixedSchedule.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Workspace/WindowServerEvent.hpp"
#include "Services/WindowPreviews/WindowPreviewBackground.hpp"
#include "Services/WindowPreviews/WindowPreviewEventSource.hpp"

#include <QByteArrayView>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class WindowServer;
}

// The window server's own events about the previewed application's windows: creation (filtered by
// owner process), destruction, focus, ordering and Space membership (filtered by the window numbers
// the session shows) and Space changes. Main thread, except for the owner lookups.
class WindowPreviewWindowServerEventTap final : public QObject {
    Q_OBJECT
public:
    // The window server's event codes, in registration order.
    enum class Event : quint32 {
        windowDestroyed = 804,
        windowFocused = 808,
        windowCreated = 811,
        windowOrderedIn = 815,
        windowOrderedOut = 816,
        windowAddedToSpace = 1325,
        windowRemovedFromSpace = 1326,
        spaceCurrentChanged = 1329,
        activeSpaceChanged = 1401,
        // The desktop's own: a window's title changed.
        windowTitleChanged = 2001,
    };
    static const QList<Event>& events();
    static std::optional<Event> eventFromCode(quint32 code);
    static Event event(platform::WindowServerEventKind kind);

    struct Notification {
        Event event = Event::windowCreated;
        quint32 windowID = 0;
        bool operator==(const Notification&) const = default;
    };
    // A raw notification as the window server delivers it: the code and a payload of little-endian
    // 32-bit words. The window is word 2 for the Space-membership codes, word 0 otherwise; a word
    // the payload is too short for reads as 0. Nothing for an unknown code.
    static std::optional<Notification> parse(quint32 code, QByteArrayView payload);

    // A window ordered out this soon after a Space change is part of the transition; windows
    // created within it are looked up once it has passed.
    static constexpr Duration spaceTransitionWindow = seconds(0.6);
    // Pauses before the owner lookups of a created window after the first (five lookups in all).
    static const FixedSchedule& ownerLookupRetryDelays();

    WindowPreviewWindowServerEventTap(std::shared_ptr<platform::WindowServer> windowServer, Scheduler& scheduler,
                                      WindowPreviewBackground background = windowPreviewThreadPool(),
                                      QObject* parent = nullptr);
    ~WindowPreviewWindowServerEventTap() override;

    // Starts a new generation that reports to the handler for these processes.
    void observe(const QSet<qint32>& processIDs, WindowPreviewEventSource::Handler onEvent);
    void updateWindowIDs(const QSet<quint32>& windowIDs);
    void stop();

    // One event, as the window server reported it (main thread).
    void receive(Event event, quint32 windowID);

    bool isRegistered() const { return m_isRegistered; }
    quint64 generation() const { return m_generation; }
    const QSet<quint32>& windowIDs() const { return m_windowIDs; }

private:
    void registerIfNeeded();
    void requestCurrentWindowNotifications();
    void resolveCreatedWindow(quint32 windowID, int attempt, quint64 requestGeneration);
    void deliver(const WindowPreviewLifecycleEvent& event) const;
    Duration uptime() const { return m_scheduler.clock().monotonic(); }

    std::shared_ptr<platform::WindowServer> m_windowServer;
    Scheduler& m_scheduler;
    WindowPreviewBackground m_background;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // weakly held by the work sent off the main thread
    bool m_isRegistered = false;
    quint64 m_generation = 0;
    QSet<qint32> m_processIDs;
    QSet<quint32> m_windowIDs;
    WindowPreviewEventSource::Handler m_onEvent;
    Duration m_spaceTransitionUntil{0};
};

} // namespace quaymark
