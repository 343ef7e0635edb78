#include "Wayland/WaylandPlasmaProtocol.hpp"

#include <wayland-client.h>

#include "plasma-virtual-desktop-client.h"
#include "plasma-window-management-client.h"

#include <algorithm>

namespace quaymark::platform {

namespace {

// The versions this client speaks.
constexpr uint32_t kWindowManagementVersion = 16;
constexpr uint32_t kVirtualDesktopVersion = 2;
constexpr uint32_t kWindowDestroySince = 4;

} // namespace

// One virtual desktop: its events gather, done makes them current.
struct WaylandToplevelList::Desktop {
    WaylandToplevelList* list = nullptr;
    org_kde_plasma_virtual_desktop* proxy = nullptr;
    QString id;
    WaylandVirtualDesktop pending;
    WaylandVirtualDesktop current;
    bool done = false;
};

// Reached through the friend: the handles and the list's state are private.
struct WaylandPlasmaEvents {
    using Handle = WaylandToplevelList::Handle;

    // After the initial state every event is a whole change.
    static void changed(Handle& handle)
    {
        if (handle.initialState && handle.changes.done())
            handle.list->m_publishQueued = true;
    }

    static Handle* handleFromData(void* data)
    {
        return static_cast<Handle*>(data);
    }

    static void windowTitle(void* data, org_kde_plasma_window*, const char* title)
    {
        handleFromData(data)->changes.title(title);
        changed(*handleFromData(data));
    }

    static void windowAppId(void* data, org_kde_plasma_window*, const char* appId)
    {
        handleFromData(data)->changes.appId(appId);
        changed(*handleFromData(data));
    }

    static void windowState(void* data, org_kde_plasma_window*, uint32_t flags)
    {
        handleFromData(data)->changes.plasmaStates(flags);
        changed(*handleFromData(data));
    }

    // The desktop's number (before ids; desktops are told by id below).
    static void windowDesktopNumber(void*, org_kde_plasma_window*, int32_t) {}

    static void windowIconName(void* data, org_kde_plasma_window*, const char* name)
    {
        handleFromData(data)->changes.iconName(name);
        changed(*handleFromData(data));
    }

    static void windowInitialState(void* data, org_kde_plasma_window*)
    {
        Handle* handle = handleFromData(data);
        if (handle->initialState)
            return;
        handle->initialState = true;
        (void)handle->changes.done();
        handle->list->m_publishQueued = true;
    }

    static void windowGeometry(void* data, org_kde_plasma_window*, int32_t x, int32_t y, uint32_t width, uint32_t height)
    {
        handleFromData(data)->changes.geometry(x, y, width, height);
        changed(*handleFromData(data));
    }

    static void windowIconChanged(void*, org_kde_plasma_window*) {}

    static void windowPid(void* data, org_kde_plasma_window*, uint32_t pid)
    {
        handleFromData(data)->changes.pid(pid);
        changed(*handleFromData(data));
    }

    static void windowDesktopEntered(void* data, org_kde_plasma_window*, const char* id)
    {
        handleFromData(data)->changes.enterDesktop(id);
        changed(*handleFromData(data));
    }

    static void windowDesktopLeft(void* data, org_kde_plasma_window*, const char* id)
    {
        handleFromData(data)->changes.leaveDesktop(id);
        changed(*handleFromData(data));
    }

    static void windowApplicationMenu(void*, org_kde_plasma_window*, const char*, const char*) {}
    static void windowActivity(void*, org_kde_plasma_window*, const char*) {}

    static void windowResourceName(void* data, org_kde_plasma_window*, const char* name)
    {
        handleFromData(data)->changes.resourceName(name);
        changed(*handleFromData(data));
    }


    static void unmapped(void* data, org_kde_plasma_window*)
    {
        Handle* handle = handleFromData(data);
        WaylandToplevelList* list = handle->list;
        list->m_handles.remove(handle->number);
        list->m_order.removeOne(handle->number);
        list->destroyHandle(handle);
        list->m_publishQueued = true;
    }

    static void parent(void* data, org_kde_plasma_window*, org_kde_plasma_window* parent)
    {
        Handle* handle = handleFromData(data);
        quint32 number = 0;
        // Only a window of this list names a parent.
        if (parent)
            for (const Handle* known : std::as_const(handle->list->m_handles))
                if (known->plasma == parent)
                    number = known->number;
        handle->changes.parent(number);
        changed(*handle);
    }

    static Handle* create(WaylandToplevelList& list, org_kde_plasma_window* proxy, quint32 plasmaId)
    {
        static const org_kde_plasma_window_listener listener{
            &WaylandPlasmaEvents::windowTitle,          &WaylandPlasmaEvents::windowAppId,         &WaylandPlasmaEvents::windowState,        &WaylandPlasmaEvents::windowDesktopNumber,   &WaylandPlasmaEvents::windowIconName,
            &WaylandPlasmaEvents::unmapped, &WaylandPlasmaEvents::windowInitialState, &WaylandPlasmaEvents::parent, &WaylandPlasmaEvents::windowGeometry,
            &WaylandPlasmaEvents::windowIconChanged,    &WaylandPlasmaEvents::windowPid,           &WaylandPlasmaEvents::windowDesktopEntered, &WaylandPlasmaEvents::windowDesktopLeft,   &WaylandPlasmaEvents::windowApplicationMenu,
            &WaylandPlasmaEvents::windowActivity,       &WaylandPlasmaEvents::windowActivity,      &WaylandPlasmaEvents::windowResourceName};
        auto* handle = new Handle;
        handle->list = &list;
        handle->plasma = proxy;
        handle->plasmaId = plasmaId;
        handle->number = list.nextNumber();
        org_kde_plasma_window_add_listener(proxy, &listener, handle);
        list.m_handles.insert(handle->number, handle);
        list.m_order.append(handle->number);
        return handle;
    }

    static Handle* byPlasmaId(WaylandToplevelList& list, quint32 plasmaId)
    {
        if (plasmaId != 0)
            for (Handle* handle : std::as_const(list.m_handles))
                if (handle->plasma && handle->plasmaId == plasmaId)
                    return handle;
        return nullptr;
    }

    // Before version 13 a window is told by number only.
    static void window(void* data, org_kde_plasma_window_management* manager, uint32_t id)
    {
        auto& list = *static_cast<WaylandToplevelList*>(data);
        if (id == 0 || list.m_handles.size() >= WaylandToplevelList::maximumToplevels || byPlasmaId(list, id))
            return;
        create(list, org_kde_plasma_window_management_get_window(manager, id), id);
    }

    static void windowWithUuid(void* data, org_kde_plasma_window_management* manager, uint32_t id, const char* uuid)
    {
        auto& list = *static_cast<WaylandToplevelList*>(data);
        Handle* handle = byPlasmaId(list, id);
        if (!handle) {
            if (!uuid || list.m_handles.size() >= WaylandToplevelList::maximumToplevels)
                return;
            handle = create(list, org_kde_plasma_window_management_get_window_by_uuid(manager, uuid), id);
        }
        handle->changes.uuid(uuid);
        changed(*handle);
    }

    static void showDesktop(void*, org_kde_plasma_window_management*, uint32_t) {}
    static void stackingOrder(void*, org_kde_plasma_window_management*, wl_array*) {}
    static void stackingOrderUuids(void*, org_kde_plasma_window_management*, const char*) {}

    static WaylandToplevelList::Desktop* desktopFromData(void* data) { return static_cast<WaylandToplevelList::Desktop*>(data); }

    // KWin sends no done after a desktop's first properties: each event is a whole change, the
    // desktop listed from its id on.
    static void desktopChanged(WaylandToplevelList::Desktop* desktop)
    {
        if (!desktop->done || desktop->current == desktop->pending)
            return;
        desktop->current = desktop->pending;
        desktop->list->m_publishQueued = true;
    }

    static void desktopId(void* data, org_kde_plasma_virtual_desktop*, const char*)
    {
        auto* desktop = desktopFromData(data);
        desktop->current = desktop->pending;
        desktop->done = true;
        desktop->list->m_publishQueued = true;
    }

    static void desktopName(void* data, org_kde_plasma_virtual_desktop*, const char* name)
    {
        desktopFromData(data)->pending.name = wayland_toplevel_events::text(name, wayland_toplevel_events::maximumTitleBytes);
        desktopChanged(desktopFromData(data));
    }

    static void desktopActivated(void* data, org_kde_plasma_virtual_desktop*)
    {
        desktopFromData(data)->pending.active = true;
        desktopChanged(desktopFromData(data));
    }

    static void desktopDeactivated(void* data, org_kde_plasma_virtual_desktop*)
    {
        desktopFromData(data)->pending.active = false;
        desktopChanged(desktopFromData(data));
    }

    static void desktopDone(void* data, org_kde_plasma_virtual_desktop*)
    {
        auto* desktop = desktopFromData(data);
        desktop->done = true;
        desktopChanged(desktop);
        desktop->list->m_publishQueued = true;
    }

    static void desktopRemoved(void* data, org_kde_plasma_virtual_desktop*)
    {
        auto* desktop = desktopFromData(data);
        WaylandToplevelList* list = desktop->list;
        list->m_desktops.removeOne(desktop);
        org_kde_plasma_virtual_desktop_destroy(desktop->proxy);
        delete desktop;
        list->m_publishQueued = true;
    }

    static void desktopCreated(void* data, org_kde_plasma_virtual_desktop_management* manager, const char* id, uint32_t position)
    {
        static const org_kde_plasma_virtual_desktop_listener listener{&desktopId,          &desktopName, &desktopActivated,
                                                                      &desktopDeactivated, &desktopDone, &desktopRemoved};
        auto& list = *static_cast<WaylandToplevelList*>(data);
        const QString decoded = wayland_toplevel_events::text(id, plasma_window_events::maximumDesktopIdBytes);
        if (decoded.isEmpty() || list.m_desktops.size() >= WaylandToplevelList::maximumDesktops)
            return;
        for (WaylandToplevelList::Desktop* known : std::as_const(list.m_desktops))
            if (known->id == decoded)
                return;
        auto* desktop = new WaylandToplevelList::Desktop;
        desktop->list = &list;
        desktop->id = decoded;
        desktop->pending.id = decoded;
        desktop->pending.position = std::min<quint32>(position, WaylandToplevelList::maximumDesktops);
        // The desktop is asked for by the bytes the compositor named it with.
        desktop->proxy = org_kde_plasma_virtual_desktop_management_get_virtual_desktop(manager, id);
        org_kde_plasma_virtual_desktop_add_listener(desktop->proxy, &listener, desktop);
        list.m_desktops.append(desktop);
    }

    static void desktopGone(void* data, org_kde_plasma_virtual_desktop_management*, const char* id)
    {
        auto& list = *static_cast<WaylandToplevelList*>(data);
        const QString decoded = wayland_toplevel_events::text(id, plasma_window_events::maximumDesktopIdBytes);
        for (WaylandToplevelList::Desktop* desktop : std::as_const(list.m_desktops))
            if (desktop->id == decoded) {
                desktopRemoved(desktop, desktop->proxy);
                return;
            }
    }

    static void desktopsDone(void*, org_kde_plasma_virtual_desktop_management*) {}
    static void desktopRows(void*, org_kde_plasma_virtual_desktop_management*, uint32_t) {}
};

bool WaylandPlasmaProtocol::isWindowManagement(QByteArrayView interface)
{
    return interface == QByteArrayView(org_kde_plasma_window_management_interface.name);
}

bool WaylandPlasmaProtocol::isVirtualDesktopManagement(QByteArrayView interface)
{
    return interface == QByteArrayView(org_kde_plasma_virtual_desktop_management_interface.name);
}

void WaylandPlasmaProtocol::bindWindowManagement(WaylandToplevelList& list, quint32 name, quint32 version)
{
    static const org_kde_plasma_window_management_listener listener{
        &WaylandPlasmaEvents::showDesktop, &WaylandPlasmaEvents::window, &WaylandPlasmaEvents::stackingOrder,
        &WaylandPlasmaEvents::stackingOrderUuids, &WaylandPlasmaEvents::windowWithUuid};
    list.m_plasma = static_cast<org_kde_plasma_window_management*>(
        wl_registry_bind(list.m_registry, name, &org_kde_plasma_window_management_interface, std::min(version, kWindowManagementVersion)));
    org_kde_plasma_window_management_add_listener(list.m_plasma, &listener, &list);
}

void WaylandPlasmaProtocol::bindVirtualDesktops(WaylandToplevelList& list, quint32 name, quint32 version)
{
    if (list.m_desktopManager)
        return;
    static const org_kde_plasma_virtual_desktop_management_listener listener{
        &WaylandPlasmaEvents::desktopCreated, &WaylandPlasmaEvents::desktopGone, &WaylandPlasmaEvents::desktopsDone,
        &WaylandPlasmaEvents::desktopRows};
    list.m_desktopManager = static_cast<org_kde_plasma_virtual_desktop_management*>(wl_registry_bind(
        list.m_registry, name, &org_kde_plasma_virtual_desktop_management_interface, std::min(version, kVirtualDesktopVersion)));
    org_kde_plasma_virtual_desktop_management_add_listener(list.m_desktopManager, &listener, &list);
}

void WaylandPlasmaProtocol::destroy(WaylandToplevelList& list)
{
    for (WaylandToplevelList::Desktop* desktop : std::as_const(list.m_desktops)) {
        org_kde_plasma_virtual_desktop_destroy(desktop->proxy);
        delete desktop;
    }
    list.m_desktops.clear();
    if (list.m_desktopManager)
        org_kde_plasma_virtual_desktop_management_destroy(list.m_desktopManager);
    list.m_desktopManager = nullptr;
    if (list.m_plasma)
        org_kde_plasma_window_management_destroy(list.m_plasma);
    list.m_plasma = nullptr;
}

void WaylandPlasmaProtocol::destroyWindow(org_kde_plasma_window* window)
{
    // The destroy request came with version 4; before it the proxy is only let go.
    if (org_kde_plasma_window_get_version(window) >= kWindowDestroySince)
        org_kde_plasma_window_destroy(window);
    else
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(window));
}

void WaylandPlasmaProtocol::setState(WaylandToplevelList::Handle& handle, quint32 bit, bool on)
{
    if (handle.plasma)
        org_kde_plasma_window_set_state(handle.plasma, bit, on ? bit : 0);
}

void WaylandPlasmaProtocol::close(WaylandToplevelList::Handle& handle)
{
    if (handle.plasma)
        org_kde_plasma_window_close(handle.plasma);
}

QList<WaylandVirtualDesktop> WaylandPlasmaProtocol::desktops(const WaylandToplevelList& list)
{
    QList<WaylandVirtualDesktop> result;
    for (const WaylandToplevelList::Desktop* desktop : list.m_desktops)
        if (desktop->done)
            result.append(desktop->current);
    std::stable_sort(result.begin(), result.end(),
                     [](const WaylandVirtualDesktop& a, const WaylandVirtualDesktop& b) { return a.position < b.position; });
    return result;
}

} // namespace quaymark::platform
