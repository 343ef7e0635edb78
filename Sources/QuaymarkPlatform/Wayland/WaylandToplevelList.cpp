#include "Wayland/WaylandToplevelList.hpp"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>

#include <wayland-client.h>

#include "Wayland/WaylandPlasmaProtocol.hpp"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <algorithm>
#include <cerrno>

namespace quaymark::platform {

namespace {

// The versions this client speaks.
constexpr uint32_t kToplevelManagerVersion = 3;
constexpr uint32_t kSeatVersion = 1;
constexpr uint32_t kToplevelOutputVersion = 4;
constexpr uint32_t kFullScreenSince = 2;
// Output modes and positions beyond this are no real monitor's.
constexpr qint64 kMaximumOutputSide = 1 << 16;

} // namespace

struct WaylandToplevelList::Output {
    WaylandToplevelList* list = nullptr;
    wl_output* proxy = nullptr;
    quint32 name = 0;
    QPoint position;
    QSize mode;
    int scale = 1;
    QRect geometry;
};

std::shared_ptr<WaylandToplevelList> WaylandToplevelList::connect(const QByteArray& displayName)
{
    if (displayName.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    wl_display* display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return nullptr;
    std::shared_ptr<WaylandToplevelList> list(new WaylandToplevelList(display));
    // The globals, then what the bound ones tell at once (the toplevels, the outputs; Plasma's
    // windows then tell their states).
    if (!list->roundTrip())
        return nullptr;
    list->m_started = true;
    list->bindToplevels();
    if (!list->roundTrip() || !list->roundTrip())
        return nullptr;
    return list;
}

WaylandToplevelList::WaylandToplevelList(wl_display* display) : m_display(display)
{
    static const wl_registry_listener registryListener{&WaylandToplevelList::registryGlobal,
                                                       &WaylandToplevelList::registryGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, &WaylandToplevelList::readEvents);
}

WaylandToplevelList::~WaylandToplevelList()
{
    delete m_notifier;
    for (Handle* handle : std::as_const(m_handles))
        destroyHandle(handle);
    WaylandPlasmaProtocol::destroy(*this);
    for (Output* output : std::as_const(m_outputs)) {
        wl_output_destroy(output->proxy);
        delete output;
    }
    if (m_manager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

bool WaylandToplevelList::isConnected() const
{
    const std::lock_guard held(m_lock);
    return !m_lost;
}

void WaylandToplevelList::registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* self = static_cast<WaylandToplevelList*>(data);
    const QByteArrayView named(interface);
    if (named == QByteArrayView(zwlr_foreign_toplevel_manager_v1_interface.name)) {
        self->m_wlrootsGlobal = {name, version};
        if (self->m_started)
            self->bindToplevels();
    } else if (WaylandPlasmaProtocol::isWindowManagement(named)) {
        self->m_plasmaGlobal = {name, version};
        if (self->m_started)
            self->bindToplevels();
    } else if (WaylandPlasmaProtocol::isVirtualDesktopManagement(named)) {
        WaylandPlasmaProtocol::bindVirtualDesktops(*self, name, version);
    } else if (named == QByteArrayView(wl_seat_interface.name) && !self->m_seat) {
        self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, kSeatVersion));
    } else if (named == QByteArrayView(wl_output_interface.name) && self->m_outputs.size() < maximumOutputs) {
        static const wl_output_listener outputListener{&WaylandToplevelList::outputGeometry, &WaylandToplevelList::outputMode,
                                                       &WaylandToplevelList::outputDone,     &WaylandToplevelList::outputScale,
                                                       &WaylandToplevelList::outputName,     &WaylandToplevelList::outputDescription};
        auto* output = new Output;
        output->list = self;
        output->name = name;
        output->proxy = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, kToplevelOutputVersion)));
        wl_output_add_listener(output->proxy, &outputListener, output);
        self->m_outputs.append(output);
    }
}

void WaylandToplevelList::bindToplevels()
{
    if (m_manager || m_plasma)
        return;
    if (m_plasmaGlobal.name != 0)
        WaylandPlasmaProtocol::bindWindowManagement(*this, m_plasmaGlobal.name, m_plasmaGlobal.version);
    else if (m_wlrootsGlobal.name != 0)
        bindWlroots();
}

void WaylandToplevelList::bindWlroots()
{
    static const zwlr_foreign_toplevel_manager_v1_listener managerListener{&WaylandToplevelList::managerToplevel,
                                                                           &WaylandToplevelList::managerFinished};
    m_manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        m_registry, m_wlrootsGlobal.name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(m_wlrootsGlobal.version, kToplevelManagerVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &managerListener, this);
}

void WaylandToplevelList::destroyHandle(Handle* handle)
{
    if (handle->proxy)
        zwlr_foreign_toplevel_handle_v1_destroy(handle->proxy);
    if (handle->plasma)
        WaylandPlasmaProtocol::destroyWindow(handle->plasma);
    delete handle;
}

WaylandToplevelList::Protocol WaylandToplevelList::protocol() const
{
    return m_plasma ? Protocol::plasma : m_manager ? Protocol::wlroots : Protocol::none;
}

void WaylandToplevelList::registryGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto* self = static_cast<WaylandToplevelList*>(data);
    for (qsizetype i = 0; i < self->m_outputs.size(); ++i) {
        Output* output = self->m_outputs.at(i);
        if (output->name != name)
            continue;
        wl_output_destroy(output->proxy);
        delete output;
        self->m_outputs.removeAt(i);
        self->m_publishQueued = true;
        return;
    }
}

void WaylandToplevelList::managerToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* proxy)
{
    auto* self = static_cast<WaylandToplevelList*>(data);
    if (self->m_handles.size() >= maximumToplevels) {
        zwlr_foreign_toplevel_handle_v1_destroy(proxy);
        return;
    }
    static const zwlr_foreign_toplevel_handle_v1_listener handleListener{
        &WaylandToplevelList::handleTitle, &WaylandToplevelList::handleAppId, &WaylandToplevelList::handleOutputEnter,
        &WaylandToplevelList::handleOutputLeave, &WaylandToplevelList::handleState, &WaylandToplevelList::handleDone,
        &WaylandToplevelList::handleClosed, &WaylandToplevelList::handleParent};
    auto* handle = new Handle;
    handle->list = self;
    handle->proxy = proxy;
    handle->number = self->nextNumber();
    zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &handleListener, handle);
    self->m_handles.insert(handle->number, handle);
    self->m_order.append(handle->number);
}

void WaylandToplevelList::managerFinished(void* data, zwlr_foreign_toplevel_manager_v1*)
{
    auto* self = static_cast<WaylandToplevelList*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(self->m_manager);
    self->m_manager = nullptr;
}

quint32 WaylandToplevelList::nextNumber()
{
    // Numbers wrap within their range and skip those in use (at most maximumToplevels are).
    do {
        m_lastNumber = (m_lastNumber + 1) & ~numberBit;
    } while (m_lastNumber == 0 || m_handles.contains(m_lastNumber | numberBit));
    return m_lastNumber | numberBit;
}

void WaylandToplevelList::handleTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title)
{
    static_cast<Handle*>(data)->changes.title(title);
}

void WaylandToplevelList::handleAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId)
{
    static_cast<Handle*>(data)->changes.appId(appId);
}

void WaylandToplevelList::handleOutputEnter(void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output)
{
    auto* handle = static_cast<Handle*>(data);
    if (const quint32 name = handle->list->outputNameOf(output))
        handle->changes.enterOutput(name);
}

void WaylandToplevelList::handleOutputLeave(void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output)
{
    auto* handle = static_cast<Handle*>(data);
    if (const quint32 name = handle->list->outputNameOf(output))
        handle->changes.leaveOutput(name);
}

void WaylandToplevelList::handleState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* state)
{
    if (state)
        (void)static_cast<Handle*>(data)->changes.states(state->data, state->size);
}

void WaylandToplevelList::handleDone(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    auto* handle = static_cast<Handle*>(data);
    if (handle->changes.done())
        handle->list->m_publishQueued = true;
}

void WaylandToplevelList::handleClosed(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    auto* handle = static_cast<Handle*>(data);
    WaylandToplevelList* self = handle->list;
    self->m_handles.remove(handle->number);
    self->m_order.removeOne(handle->number);
    self->destroyHandle(handle);
    self->m_publishQueued = true;
}

void WaylandToplevelList::handleParent(void* data, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1* parent)
{
    auto* handle = static_cast<Handle*>(data);
    quint32 number = 0;
    // Only a handle of this list names a parent.
    if (parent)
        for (const Handle* known : std::as_const(handle->list->m_handles))
            if (known->proxy == parent)
                number = known->number;
    handle->changes.parent(number);
}

void WaylandToplevelList::outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                                         const char*, int32_t)
{
    auto* output = static_cast<Output*>(data);
    if (std::abs(qint64(x)) <= kMaximumOutputSide && std::abs(qint64(y)) <= kMaximumOutputSide)
        output->position = QPoint(x, y);
}

void WaylandToplevelList::outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    auto* output = static_cast<Output*>(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) && width > 0 && height > 0 && width <= kMaximumOutputSide && height <= kMaximumOutputSide)
        output->mode = QSize(width, height);
}

void WaylandToplevelList::outputScale(void* data, wl_output*, int32_t factor)
{
    if (factor >= 1 && factor <= 16)
        static_cast<Output*>(data)->scale = factor;
}

void WaylandToplevelList::outputDone(void* data, wl_output*)
{
    auto* output = static_cast<Output*>(data);
    output->geometry = QRect(output->position, output->mode / output->scale);
    output->list->m_publishQueued = true;
}

void WaylandToplevelList::outputName(void*, wl_output*, const char*) {}

void WaylandToplevelList::outputDescription(void*, wl_output*, const char*) {}

quint32 WaylandToplevelList::outputNameOf(wl_output* proxy) const
{
    for (const Output* output : m_outputs)
        if (output->proxy == proxy)
            return output->name;
    return 0;
}

void WaylandToplevelList::readEvents()
{
    if (wl_display_prepare_read(m_display) == 0) {
        // The socket said it is readable: this read does not wait.
        if (wl_display_read_events(m_display) == -1 && errno != EAGAIN) {
            lost();
            return;
        }
    }
    if (wl_display_dispatch_pending(m_display) == -1) {
        lost();
        return;
    }
    flush();
    publish();
}

void WaylandToplevelList::flush()
{
    if (wl_display_flush(m_display) == -1 && errno != EAGAIN)
        lost();
}

void WaylandToplevelList::lost()
{
    m_notifier->setEnabled(false);
    {
        const std::lock_guard held(m_lock);
        if (m_lost)
            return;
        m_lost = true;
        m_published.clear();
    }
    Q_EMIT changed();
}

bool WaylandToplevelList::roundTrip()
{
    if (wl_display_roundtrip(m_display) == -1) {
        lost();
        return false;
    }
    publish();
    return true;
}

void WaylandToplevelList::publish()
{
    if (!m_publishQueued)
        return;
    m_publishQueued = false;
    QList<WaylandToplevel> toplevels;
    toplevels.reserve(m_order.size());
    for (const quint32 number : std::as_const(m_order)) {
        const Handle* handle = m_handles.value(number);
        if (handle && handle->changes.hasBeenDone())
            toplevels.append({number, handle->changes.current()});
    }
    QList<WaylandOutput> outputs;
    for (const Output* output : std::as_const(m_outputs))
        if (output->geometry.isValid())
            outputs.append({output->name, output->geometry});
    QList<WaylandVirtualDesktop> desktops = WaylandPlasmaProtocol::desktops(*this);
    {
        const std::lock_guard held(m_lock);
        if (m_lost || (toplevels == m_published && outputs == m_publishedOutputs && desktops == m_publishedDesktops))
            return;
        m_published = std::move(toplevels);
        m_publishedOutputs = std::move(outputs);
        m_publishedDesktops = std::move(desktops);
    }
    Q_EMIT changed();
}

QList<WaylandToplevel> WaylandToplevelList::toplevels() const
{
    const std::lock_guard held(m_lock);
    return m_published;
}

std::optional<WaylandToplevel> WaylandToplevelList::toplevel(quint32 number) const
{
    const std::lock_guard held(m_lock);
    for (const WaylandToplevel& toplevel : m_published)
        if (toplevel.number == number)
            return toplevel;
    return std::nullopt;
}

QList<WaylandOutput> WaylandToplevelList::outputs() const
{
    const std::lock_guard held(m_lock);
    return m_publishedOutputs;
}

QList<WaylandVirtualDesktop> WaylandToplevelList::virtualDesktops() const
{
    const std::lock_guard held(m_lock);
    return m_publishedDesktops;
}

WaylandToplevelList::Handle* WaylandToplevelList::handleOf(quint32 number) const
{
    return m_handles.value(number);
}

bool WaylandToplevelList::request(quint32 number, void (*send)(WaylandToplevelList&, Handle&))
{
    if (!toplevel(number))
        return false;
    if (QThread::currentThread() == thread()) {
        Handle* handle = handleOf(number);
        if (!handle)
            return false;
        send(*this, *handle);
        flush();
        return true;
    }
    QMetaObject::invokeMethod(this, [this, number, send] {
        if (Handle* handle = handleOf(number)) {
            send(*this, *handle);
            flush();
        }
    }, Qt::QueuedConnection);
    return true;
}

bool WaylandToplevelList::activate(quint32 number)
{
    if (m_plasma)
        return request(number, [](WaylandToplevelList&, Handle& handle) {
            WaylandPlasmaProtocol::setState(handle, plasma_window_events::activeBit, true);
        });
    if (!m_seat)
        return false;
    return request(number, [](WaylandToplevelList& list, Handle& handle) {
        zwlr_foreign_toplevel_handle_v1_activate(handle.proxy, list.m_seat);
    });
}

bool WaylandToplevelList::setMinimized(quint32 number, bool minimized)
{
    if (m_plasma)
        return minimized ? request(number, [](WaylandToplevelList&, Handle& handle) {
            WaylandPlasmaProtocol::setState(handle, plasma_window_events::minimizedBit, true);
        })
                         : request(number, [](WaylandToplevelList&, Handle& handle) {
                               WaylandPlasmaProtocol::setState(handle, plasma_window_events::minimizedBit, false);
                           });
    return minimized ? request(number, [](WaylandToplevelList&, Handle& handle) { zwlr_foreign_toplevel_handle_v1_set_minimized(handle.proxy); })
                     : request(number, [](WaylandToplevelList&, Handle& handle) { zwlr_foreign_toplevel_handle_v1_unset_minimized(handle.proxy); });
}

bool WaylandToplevelList::setMaximized(quint32 number, bool maximized)
{
    if (m_plasma)
        return maximized ? request(number, [](WaylandToplevelList&, Handle& handle) {
            WaylandPlasmaProtocol::setState(handle, plasma_window_events::maximizedBit, true);
        })
                         : request(number, [](WaylandToplevelList&, Handle& handle) {
                               WaylandPlasmaProtocol::setState(handle, plasma_window_events::maximizedBit, false);
                           });
    return maximized ? request(number, [](WaylandToplevelList&, Handle& handle) { zwlr_foreign_toplevel_handle_v1_set_maximized(handle.proxy); })
                     : request(number, [](WaylandToplevelList&, Handle& handle) { zwlr_foreign_toplevel_handle_v1_unset_maximized(handle.proxy); });
}

bool WaylandToplevelList::setFullScreen(quint32 number, bool fullScreen)
{
    if (m_plasma)
        return fullScreen ? request(number, [](WaylandToplevelList&, Handle& handle) {
            WaylandPlasmaProtocol::setState(handle, plasma_window_events::fullScreenBit, true);
        })
                          : request(number, [](WaylandToplevelList&, Handle& handle) {
                                WaylandPlasmaProtocol::setState(handle, plasma_window_events::fullScreenBit, false);
                            });
    if (!m_manager || zwlr_foreign_toplevel_manager_v1_get_version(m_manager) < kFullScreenSince)
        return false;
    return fullScreen
               ? request(number, [](WaylandToplevelList&, Handle& handle) { zwlr_foreign_toplevel_handle_v1_set_fullscreen(handle.proxy, nullptr); })
               : request(number, [](WaylandToplevelList&, Handle& handle) { zwlr_foreign_toplevel_handle_v1_unset_fullscreen(handle.proxy); });
}

bool WaylandToplevelList::close(quint32 number)
{
    return request(number, [](WaylandToplevelList&, Handle& handle) {
        if (handle.plasma)
            WaylandPlasmaProtocol::close(handle);
        else
            zwlr_foreign_toplevel_handle_v1_close(handle.proxy);
    });
}

} // namespace quaymark::platform
