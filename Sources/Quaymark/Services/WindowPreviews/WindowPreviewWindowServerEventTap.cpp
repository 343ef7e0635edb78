#include "Services/WindowPreviews/WindowPreviewWindowServerEventTap.hpp"

#include "Platform/Workspace/WindowServer.hpp"

#include <QtEndian>

#include <algorithm>

namespace quaymark {

namespace {

using WindowServerTapEvent = WindowPreviewWindowServerEventTap::Event;

quint32 windowServerTapWord(QByteArrayView payload, qsizetype index)
{
    const qsizetype offset = index * 4;
    if (payload.size() < offset + 4)
        return 0;
    return qFromLittleEndian<quint32>(payload.data() + offset);
}

} // namespace

const QList<WindowServerTapEvent>& WindowPreviewWindowServerEventTap::events()
{
    static const QList<Event> all{Event::windowDestroyed,        Event::windowFocused,       Event::windowCreated,
                                  Event::windowOrderedIn,        Event::windowOrderedOut,    Event::windowAddedToSpace,
                                  Event::windowRemovedFromSpace, Event::spaceCurrentChanged, Event::activeSpaceChanged,
                                  Event::windowTitleChanged};
    return all;
}

std::optional<WindowServerTapEvent> WindowPreviewWindowServerEventTap::eventFromCode(quint32 code)
{
    const auto& all = events();
    const auto it = std::find_if(all.cbegin(), all.cend(), [code](Event e) { return quint32(e) == code; });
    if (it == all.cend())
        return std::nullopt;
    return *it;
}

WindowServerTapEvent WindowPreviewWindowServerEventTap::event(platform::WindowServerEventKind kind)
{
    using Kind = platform::WindowServerEventKind;
    switch (kind) {
    case Kind::windowDestroyed: return Event::windowDestroyed;
    case Kind::windowFocused: return Event::windowFocused;
    case Kind::windowCreated: return Event::windowCreated;
    case Kind::windowOrderedIn: return Event::windowOrderedIn;
    case Kind::windowOrderedOut: return Event::windowOrderedOut;
    case Kind::windowAddedToSpace: return Event::windowAddedToSpace;
    case Kind::windowRemovedFromSpace: return Event::windowRemovedFromSpace;
    case Kind::spaceCurrentChanged: return Event::spaceCurrentChanged;
    case Kind::activeSpaceChanged: return Event::activeSpaceChanged;
    case Kind::windowTitleChanged: return Event::windowTitleChanged;
    }
    return Event::windowCreated;
}

std::optional<WindowPreviewWindowServerEventTap::Notification> WindowPreviewWindowServerEventTap::parse(quint32 code,
                                                                                                     QByteArrayView payload)
{
    const auto event = eventFromCode(code);
    if (!event)
        return std::nullopt;
    const bool spaceMembership = *event == Event::windowAddedToSpace || *event == Event::windowRemovedFromSpace;
    return Notification{*event, windowServerTapWord(payload, spaceMembership ? 2 : 0)};
}

const FixedSchedule& WindowPreviewWindowServerEventTap::ownerLookupRetryDelays()
{
    static const FixedSchedule delays{seconds(0.02), seconds(0.05), seconds(0.1), seconds(0.2)};
    return delays;
}

WindowPreviewWindowServerEventTap::WindowPreviewWindowServerEventTap(std::shared_ptr<platform::WindowServer> windowServer,
                                                                     Scheduler& scheduler, WindowPreviewBackground background,
                                                                     QObject* parent)
    : QObject(parent), m_windowServer(std::move(windowServer)), m_scheduler(scheduler), m_background(std::move(background))
{
}

WindowPreviewWindowServerEventTap::~WindowPreviewWindowServerEventTap() = default;

void WindowPreviewWindowServerEventTap::observe(const QSet<qint32>& processIDs, WindowPreviewEventSource::Handler onEvent)
{
    ++m_generation;
    m_processIDs = processIDs;
    m_onEvent = std::move(onEvent);
    registerIfNeeded();
}

void WindowPreviewWindowServerEventTap::registerIfNeeded()
{
    if (m_isRegistered || !m_windowServer)
        return;
    // Delivered on the window server's thread; the queued connection hops to the main thread.
    connect(
        m_windowServer.get(), &platform::WindowServer::windowServerEvent, this,
        [this](const platform::WindowServerEvent& e) { receive(event(e.kind), e.windowNumber); }, Qt::QueuedConnection);
    m_isRegistered = true;
}

void WindowPreviewWindowServerEventTap::updateWindowIDs(const QSet<quint32>& windowIDs)
{
    m_windowIDs = windowIDs;
    requestCurrentWindowNotifications();
}

void WindowPreviewWindowServerEventTap::requestCurrentWindowNotifications()
{
    if (m_isRegistered && m_windowServer)
        m_windowServer->requestWindowNotifications(m_windowIDs);
}

void WindowPreviewWindowServerEventTap::stop()
{
    ++m_generation;
    m_processIDs.clear();
    m_windowIDs.clear();
    m_onEvent = {};
    requestCurrentWindowNotifications();
}

void WindowPreviewWindowServerEventTap::deliver(const WindowPreviewLifecycleEvent& event) const
{
    const auto handler = m_onEvent; // the handler may replace itself
    if (handler)
        handler(event);
}

void WindowPreviewWindowServerEventTap::receive(Event event, quint32 windowID)
{
    if (!m_onEvent)
        return;
    const bool observed = m_windowIDs.contains(windowID);
    switch (event) {
    case Event::windowDestroyed:
        if (observed)
            deliver(WindowPreviewLifecycleEvent::windowDestroyed(windowID));
        return;
    case Event::windowFocused:
        if (observed)
            deliver(WindowPreviewLifecycleEvent::windowFocused(windowID));
        return;
    case Event::windowTitleChanged:
        // The server's own record of the window, read where its events are: one window, not a scan.
        if (observed && m_windowServer)
            if (const auto window = m_windowServer->window(windowID); window && window->title && !window->title->isEmpty())
                deliver(WindowPreviewLifecycleEvent::windowRetitled(windowID, *window->title));
        return;
    case Event::windowCreated: {
        const Duration delay = std::max(Duration(0), m_spaceTransitionUntil - uptime());
        const quint64 generation = m_generation;
        if (delay == Duration(0)) {
            resolveCreatedWindow(windowID, 0, generation);
        } else {
            m_scheduler.after(delay, this, [this, windowID, generation] {
                if (generation == m_generation)
                    resolveCreatedWindow(windowID, 0, generation);
            });
        }
        return;
    }
    case Event::windowOrderedIn:
    case Event::windowAddedToSpace:
    case Event::windowRemovedFromSpace:
        if (observed)
            deliver(WindowPreviewLifecycleEvent::inventoryChanged());
        return;
    case Event::windowOrderedOut:
        if (observed)
            deliver(WindowPreviewLifecycleEvent::windowOrderedOut(windowID, uptime() < m_spaceTransitionUntil));
        return;
    case Event::spaceCurrentChanged:
    case Event::activeSpaceChanged:
        m_spaceTransitionUntil = uptime() + spaceTransitionWindow;
        deliver(WindowPreviewLifecycleEvent::spaceTransition());
        return;
    }
}

void WindowPreviewWindowServerEventTap::resolveCreatedWindow(quint32 windowID, int attempt, quint64 requestGeneration)
{
    const QSet<qint32> processIDs = m_processIDs;
    const std::weak_ptr<int> alive = m_alive;
    std::shared_ptr<const platform::WindowServer> windowServer = m_windowServer;
    m_background([this, alive, windowServer, windowID, attempt, requestGeneration, processIDs] {
        std::optional<qint32> owner;
        if (windowServer) {
            if (const auto window = windowServer->window(windowID))
                owner = window->ownerPid;
        }
        postToMainThread([this, alive, windowID, attempt, requestGeneration, processIDs, owner] {
            if (alive.expired() || requestGeneration != m_generation || !m_onEvent)
                return;
            if (!owner) {
                const auto& retries = ownerLookupRetryDelays();
                if (attempt < retries.size()) {
                    m_scheduler.after(retries.at(attempt), this, [this, windowID, attempt, requestGeneration] {
                        resolveCreatedWindow(windowID, attempt + 1, requestGeneration);
                    });
                }
                return;
            }
            if (processIDs.contains(*owner))
                deliver(WindowPreviewLifecycleEvent::windowCreated(windowID));
        });
    });
}

} // namespace quaymark
