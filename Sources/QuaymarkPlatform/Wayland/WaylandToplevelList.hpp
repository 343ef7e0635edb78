#pragma once

#include "Wayland/WaylandToplevelEvents.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>

#include <memory>
#include <mutex>
#include <optional>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_output;
struct wl_array;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;
struct org_kde_plasma_window_management;
struct org_kde_plasma_window;
struct org_kde_plasma_virtual_desktop_management;
struct org_kde_plasma_virtual_desktop;
class QSocketNotifier;

namespace quaymark::platform {

// One toplevel of another client, as the compositor's list tells it.
struct WaylandToplevel {
    // Ours, never an X11 window's: X11 ids keep their top three bits clear.
    quint32 number = 0;
    WaylandToplevelRecord record;
    bool operator==(const WaylandToplevel& other) const = default;
};

// One output (monitor) of the compositor: its place in the global space, in logical pixels.
struct WaylandOutput {
    quint32 name = 0; // the registry's name
    QRect geometry;
    bool operator==(const WaylandOutput& other) const = default;
};

// One virtual desktop of KDE Plasma, as its virtual desktop list tells it.
struct WaylandVirtualDesktop {
    QString id; // the compositor's
    QString name;
    quint32 position = 0;
    bool active = false;
    bool operator==(const WaylandVirtualDesktop& other) const = default;
};

// One connection to a Wayland compositor with a list of other clients' toplevels: wlroots'
// zwlr_foreign_toplevel_manager_v1 or KDE Plasma's org_kde_plasma_window_management (chosen when
// offered; with it Plasma's virtual desktops), both filling the same records. The toplevels it
// lists, their changes and the requests a task bar makes. Lives on the thread that made it, whose
// event loop reads the display's socket (prepare_read, read_events, dispatch_pending, flush);
// nothing polls. The list and the requests may be used from any thread.
class WaylandToplevelList final : public QObject {
    Q_OBJECT
public:
    // At most this many toplevels are kept; the rest are ignored until some close.
    static constexpr int maximumToplevels = 2048;
    static constexpr int maximumOutputs = 16;
    // The first number handed out; numbers keep this bit.
    static constexpr quint32 numberBit = 0x80000000u;
    static constexpr int maximumDesktops = 64;

    // Which list of toplevels the compositor gave.
    enum class Protocol { none, wlroots, plasma };

    // nullptr when no compositor answers. Empty display: $WAYLAND_DISPLAY.
    static std::shared_ptr<WaylandToplevelList> connect(const QByteArray& displayName = {});
    ~WaylandToplevelList() override;
    WaylandToplevelList(const WaylandToplevelList&) = delete;
    WaylandToplevelList& operator=(const WaylandToplevelList&) = delete;

    // Whether the compositor offers the toplevel list (wlroots compositors do; GNOME does not).
    bool hasToplevelManager() const { return m_manager != nullptr || m_plasma != nullptr; }
    Protocol protocol() const;
    // Whether activation can be asked (the compositor has a seat).
    bool hasSeat() const { return m_seat != nullptr; }
    bool isConnected() const;

    // The toplevels with a complete record, in the order they appeared. Any thread.
    QList<WaylandToplevel> toplevels() const;
    std::optional<WaylandToplevel> toplevel(quint32 number) const;
    QList<WaylandOutput> outputs() const;
    // KDE Plasma's virtual desktops by position; empty elsewhere. Any thread.
    QList<WaylandVirtualDesktop> virtualDesktops() const;

    // Requests of the compositor; false when no such toplevel is listed (or activation has no
    // seat). From any thread: sent on the list's own thread.
    bool activate(quint32 number);
    bool setMinimized(quint32 number, bool minimized);
    bool setMaximized(quint32 number, bool maximized);
    bool setFullScreen(quint32 number, bool fullScreen);
    bool close(quint32 number);

    // Waits for the compositor to answer everything asked so far (tests; start-up).
    bool roundTrip();

Q_SIGNALS:
    // The list or a record changed; on the list's own thread.
    void changed();

private:
    friend struct WaylandPlasmaProtocol;
    friend struct WaylandPlasmaEvents;
    struct Output;
    struct Desktop;
    struct Handle {
        WaylandToplevelList* list = nullptr;
        zwlr_foreign_toplevel_handle_v1* proxy = nullptr; // wlroots
        org_kde_plasma_window* plasma = nullptr;          // KDE Plasma
        quint32 plasmaId = 0;                             // Plasma's own number of it; 0: none
        bool initialState = false;                        // Plasma: changes apply at once after it
        quint32 number = 0;
        WaylandToplevelChanges changes;
    };
    struct Global {
        quint32 name = 0;
        quint32 version = 0;
    };
    explicit WaylandToplevelList(wl_display* display);

    static void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void registryGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void managerToplevel(void* data, zwlr_foreign_toplevel_manager_v1* manager, zwlr_foreign_toplevel_handle_v1* handle);
    static void managerFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager);
    static void handleTitle(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title);
    static void handleAppId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId);
    static void handleOutputEnter(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_output* output);
    static void handleOutputLeave(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_output* output);
    static void handleState(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* state);
    static void handleDone(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    static void handleClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    static void handleParent(void* data, zwlr_foreign_toplevel_handle_v1* handle, zwlr_foreign_toplevel_handle_v1* parent);
    static void outputGeometry(void* data, wl_output* output, int32_t x, int32_t y, int32_t physicalWidth, int32_t physicalHeight,
                               int32_t subpixel, const char* make, const char* model, int32_t transform);
    static void outputMode(void* data, wl_output* output, uint32_t flags, int32_t width, int32_t height, int32_t refresh);
    static void outputDone(void* data, wl_output* output);
    static void outputScale(void* data, wl_output* output, int32_t factor);
    static void outputName(void* data, wl_output* output, const char* name);
    static void outputDescription(void* data, wl_output* output, const char* description);

    // Binds the toplevel list the compositor offers, Plasma's first.
    void bindToplevels();
    void bindWlroots();
    void destroyHandle(Handle* handle);
    void readEvents();
    void flush();
    void lost();
    // Runs the request on the list's thread; false when the toplevel is not listed.
    bool request(quint32 number, void (*send)(WaylandToplevelList&, Handle&));
    Handle* handleOf(quint32 number) const;
    quint32 outputNameOf(wl_output* output) const;
    void publish();
    quint32 nextNumber();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    org_kde_plasma_window_management* m_plasma = nullptr;
    org_kde_plasma_virtual_desktop_management* m_desktopManager = nullptr;
    Global m_wlrootsGlobal;
    Global m_plasmaGlobal;
    bool m_started = false; // the first globals are in
    QList<Desktop*> m_desktops; // at most maximumDesktops
    wl_seat* m_seat = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    // By number, in the list's thread only: at most maximumToplevels.
    QHash<quint32, Handle*> m_handles;
    QList<quint32> m_order;
    QList<Output*> m_outputs; // at most maximumOutputs
    quint32 m_lastNumber = 0;
    bool m_publishQueued = false;

    // What other threads read.
    mutable std::mutex m_lock;
    QList<WaylandToplevel> m_published;
    QList<WaylandOutput> m_publishedOutputs;
    QList<WaylandVirtualDesktop> m_publishedDesktops;
    bool m_lost = false;
};

} // namespace quaymark::platform
