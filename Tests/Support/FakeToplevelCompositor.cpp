#include "Support/FakeToplevelCompositor.hpp"

#include <QFile>

#include <wayland-server.h>

#include "wlr-foreign-toplevel-management-unstable-v1-server.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <list>

namespace quaymark::testing {

namespace {

struct FakeToplevel {
    QString appId;
    QString title;
    QList<quint32> states;
    QList<wl_resource*> handles;
    bool closed = false;
};

} // namespace

struct FakeToplevelCompositor::State {
    wl_display* display = nullptr;
    int wake = -1;
    bool stop = false;
    bool actsOnMinimize = true;
    std::list<FakeToplevel> toplevels; // never shrinks: a closed one's handles may still be there
    QList<wl_resource*> managers;
    mutable std::mutex lock;
    std::vector<std::function<void()>> jobs;
    QStringList requests;

    void note(wl_resource* handle, const char* request)
    {
        const auto* toplevel = static_cast<FakeToplevel*>(wl_resource_get_user_data(handle));
        const std::lock_guard held(lock);
        requests << QStringLiteral("%1 %2").arg(QLatin1String(request), toplevel ? toplevel->title : QString());
    }
    FakeToplevel* named(const QString& title)
    {
        for (FakeToplevel& toplevel : toplevels)
            if (!toplevel.closed && toplevel.title == title)
                return &toplevel;
        return nullptr;
    }
    static void sendStates(wl_resource* handle, const QList<quint32>& states)
    {
        wl_array array;
        wl_array_init(&array);
        for (const quint32 value : states)
            *static_cast<uint32_t*>(wl_array_add(&array, sizeof(uint32_t))) = value;
        zwlr_foreign_toplevel_handle_v1_send_state(handle, &array);
        wl_array_release(&array);
    }
    void announce(wl_resource* manager, FakeToplevel& toplevel);
};

namespace {

FakeToplevelCompositor::State* stateOf(wl_resource* resource)
{
    return static_cast<FakeToplevelCompositor::State*>(wl_resource_get_user_data(resource));
}

// Handles carry their toplevel; the compositor's state is reached through the client's display.
FakeToplevelCompositor::State* g_handleState = nullptr;

void noteRequest(wl_resource* handle, const char* request)
{
    if (g_handleState)
        g_handleState->note(handle, request);
}

// Noted; where the compositor acts on it, the toplevel's minimised state changes and is told.
void minimizeRequest(wl_resource* handle, bool minimized)
{
    noteRequest(handle, minimized ? "set_minimized" : "unset_minimized");
    auto* toplevel = static_cast<FakeToplevel*>(wl_resource_get_user_data(handle));
    if (!g_handleState || !g_handleState->actsOnMinimize || !toplevel || toplevel->closed)
        return;
    toplevel->states.removeAll(1u);
    if (minimized)
        toplevel->states.append(1u);
    for (wl_resource* each : std::as_const(toplevel->handles)) {
        FakeToplevelCompositor::State::sendStates(each, toplevel->states);
        zwlr_foreign_toplevel_handle_v1_send_done(each);
    }
}

const struct zwlr_foreign_toplevel_handle_v1_interface kHandleImplementation = {
    [](wl_client*, wl_resource* r) { noteRequest(r, "set_maximized"); },
    [](wl_client*, wl_resource* r) { noteRequest(r, "unset_maximized"); },
    [](wl_client*, wl_resource* r) { minimizeRequest(r, true); },
    [](wl_client*, wl_resource* r) { minimizeRequest(r, false); },
    [](wl_client*, wl_resource* r, wl_resource*) { noteRequest(r, "activate"); },
    [](wl_client*, wl_resource* r) { noteRequest(r, "close"); },
    [](wl_client*, wl_resource*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
    [](wl_client*, wl_resource* r, wl_resource*) { noteRequest(r, "set_fullscreen"); },
    [](wl_client*, wl_resource* r) { noteRequest(r, "unset_fullscreen"); },
};

void handleGone(wl_resource* handle)
{
    if (auto* toplevel = static_cast<FakeToplevel*>(wl_resource_get_user_data(handle)))
        toplevel->handles.removeAll(handle);
}

const struct zwlr_foreign_toplevel_manager_v1_interface kManagerImplementation = {
    [](wl_client*, wl_resource* manager) {
        zwlr_foreign_toplevel_manager_v1_send_finished(manager);
        wl_resource_destroy(manager);
    },
};

void managerGone(wl_resource* manager)
{
    stateOf(manager)->managers.removeAll(manager);
}

const struct wl_output_interface kOutputImplementation = {
    [](wl_client*, wl_resource* output) { wl_resource_destroy(output); },
};

} // namespace

void FakeToplevelCompositor::State::announce(wl_resource* manager, FakeToplevel& toplevel)
{
    wl_resource* handle = wl_resource_create(wl_resource_get_client(manager), &zwlr_foreign_toplevel_handle_v1_interface,
                                             wl_resource_get_version(manager), 0);
    if (!handle)
        return;
    wl_resource_set_implementation(handle, &kHandleImplementation, &toplevel, handleGone);
    toplevel.handles.append(handle);
    zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
    zwlr_foreign_toplevel_handle_v1_send_title(handle, toplevel.title.toUtf8().constData());
    zwlr_foreign_toplevel_handle_v1_send_app_id(handle, toplevel.appId.toUtf8().constData());
    sendStates(handle, toplevel.states);
    zwlr_foreign_toplevel_handle_v1_send_done(handle);
}

FakeToplevelCompositor::FakeToplevelCompositor(bool listsToplevels) : m_state(std::make_unique<State>())
{
    if (!m_folder.isValid())
        return;
    State* state = m_state.get();
    state->display = wl_display_create();
    state->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const QByteArray path = QFile::encodeName(m_folder.filePath(QStringLiteral("wayland-fake")));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!state->display || state->wake < 0 || listening < 0 || std::size_t(path.size()) >= sizeof(address.sun_path))
        return;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listening, 8) != 0
        || wl_display_add_socket_fd(state->display, listening) != 0) {
        ::close(listening);
        return;
    }
    g_handleState = state;

    wl_global_create(state->display, &wl_seat_interface, 1, state, [](wl_client* client, void*, uint32_t version, uint32_t id) {
        wl_resource_create(client, &wl_seat_interface, int(version), id);
    });
    wl_global_create(state->display, &wl_output_interface, 3, state, [](wl_client* client, void*, uint32_t version, uint32_t id) {
        wl_resource* output = wl_resource_create(client, &wl_output_interface, int(version), id);
        wl_resource_set_implementation(output, &kOutputImplementation, nullptr, nullptr);
        wl_output_send_geometry(output, 0, 0, 340, 210, WL_OUTPUT_SUBPIXEL_UNKNOWN, "Test", "Fake", WL_OUTPUT_TRANSFORM_NORMAL);
        wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, 1280, 800, 60000);
        if (version >= 2) {
            wl_output_send_scale(output, 1);
            wl_output_send_done(output);
        }
    });
    if (listsToplevels)
        wl_global_create(state->display, &zwlr_foreign_toplevel_manager_v1_interface, 3, state,
                     [](wl_client* client, void* data, uint32_t version, uint32_t id) {
                         auto* self = static_cast<State*>(data);
                         wl_resource* manager = wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface, int(version), id);
                         wl_resource_set_implementation(manager, &kManagerImplementation, self, managerGone);
                         self->managers.append(manager);
                         for (FakeToplevel& toplevel : self->toplevels)
                             if (!toplevel.closed)
                                 self->announce(manager, toplevel);
                     });
    wl_event_loop_add_fd(wl_display_get_event_loop(state->display), state->wake, WL_EVENT_READABLE,
                         [](int fd, uint32_t, void* data) {
                             auto* self = static_cast<State*>(data);
                             uint64_t count = 0;
                             if (::read(fd, &count, sizeof(count)) < 0)
                                 count = 0;
                             std::vector<std::function<void()>> jobs;
                             {
                                 const std::lock_guard held(self->lock);
                                 jobs.swap(self->jobs);
                             }
                             for (const auto& job : jobs)
                                 job();
                             return 0;
                         },
                         state);
    m_socket = path;
    m_thread = std::thread([state] {
        wl_event_loop* loop = wl_display_get_event_loop(state->display);
        while (!state->stop) {
            wl_display_flush_clients(state->display);
            wl_event_loop_dispatch(loop, -1);
        }
    });
}

FakeToplevelCompositor::~FakeToplevelCompositor()
{
    if (m_thread.joinable()) {
        post([state = m_state.get()] { state->stop = true; });
        m_thread.join();
    }
    if (m_state->display)
        wl_display_destroy(m_state->display);
    if (m_state->wake >= 0)
        ::close(m_state->wake);
    if (g_handleState == m_state.get())
        g_handleState = nullptr;
}

void FakeToplevelCompositor::post(std::function<void()> job)
{
    {
        const std::lock_guard held(m_state->lock);
        m_state->jobs.push_back(std::move(job));
    }
    const uint64_t one = 1;
    if (::write(m_state->wake, &one, sizeof(one)) < 0)
        return; // the loop ends with the test
}

void FakeToplevelCompositor::addToplevel(const QString& appId, const QString& title, const QList<quint32>& states)
{
    post([state = m_state.get(), appId, title, states] {
        state->toplevels.push_back(FakeToplevel{appId, title, states, {}, false});
        for (wl_resource* manager : std::as_const(state->managers))
            state->announce(manager, state->toplevels.back());
    });
}

void FakeToplevelCompositor::setStates(const QString& title, const QList<quint32>& states)
{
    post([state = m_state.get(), title, states] {
        if (FakeToplevel* toplevel = state->named(title)) {
            toplevel->states = states;
            for (wl_resource* handle : std::as_const(toplevel->handles)) {
                State::sendStates(handle, states);
                zwlr_foreign_toplevel_handle_v1_send_done(handle);
            }
        }
    });
}

void FakeToplevelCompositor::close(const QString& title)
{
    post([state = m_state.get(), title] {
        if (FakeToplevel* toplevel = state->named(title)) {
            toplevel->closed = true;
            for (wl_resource* handle : std::as_const(toplevel->handles))
                zwlr_foreign_toplevel_handle_v1_send_closed(handle);
        }
    });
}

void FakeToplevelCompositor::setActsOnMinimize(bool acts)
{
    post([state = m_state.get(), acts] { state->actsOnMinimize = acts; });
}

QStringList FakeToplevelCompositor::requests() const
{
    const std::lock_guard held(m_state->lock);
    return m_state->requests;
}

} // namespace quaymark::testing
