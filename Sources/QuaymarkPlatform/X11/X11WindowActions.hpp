#pragma once

#include "WindowManager/WindowManagerActions.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct xcb_connection_t;

namespace quaymark::platform {

class X11DesktopConnection;
class X11SharedConnection;
class X11WindowOwners;

using X11WindowFacts = ManagedWindowFacts;

// The window manager's actions on single windows (EWMH client messages as a pager sends them), on
// the program's shared connection: callable from any thread, each call a few requests and at most a round
// trip or two.
class X11WindowActions final : public WindowManagerActions {
public:
    // At most this many managed windows are looked at.
    static constexpr int maximumWindows = 2048;

    // nullptr when no X server answers. Empty display: $DISPLAY.
    static std::shared_ptr<X11WindowActions> connect(const QByteArray& displayName = {});
    ~X11WindowActions() override;
    X11WindowActions(const X11WindowActions&) = delete;
    X11WindowActions& operator=(const X11WindowActions&) = delete;

    // The managed windows of the process, bottom to top: those it owns by the listing's rule
    // (X11WindowOwners).
    QList<quint32> windowsOf(qint32 pid) const override;
    // The managed windows bottom to top (_NET_CLIENT_LIST_STACKING); empty when the window
    // manager keeps no such list. At most maximumWindows.
    QList<quint32> stackingOrder() const;
    std::optional<X11WindowFacts> facts(quint32 window) const override;
    // Every window's requests are sent before the first reply is taken: a round trip or two for
    // all of them.
    QList<std::optional<X11WindowFacts>> factsOf(const QList<quint32>& windows) const override;
    quint32 activeWindow() const override;
    // On the desktop connection's thread: its snapshot, which its events keep current.
    std::shared_ptr<const ManagedWindowsMoment> moment() const override;
    // The desktop whose snapshot read passes on its thread take.
    void followDesktop(const std::shared_ptr<X11DesktopConnection>& desktop);

    bool close(quint32 window) override;
    // Iconifies (WM_CHANGE_STATE), or brings an iconified window back by activating it.
    bool setMinimized(quint32 window, bool minimized) override;
    bool activate(quint32 window) override;
    bool setFullScreen(quint32 window, bool fullScreen) override;
    bool setMaximized(quint32 window, bool maximized) override;
    // Sticky and on every desktop (a mapped window: the window manager is asked).
    bool setOnEveryDesktop(quint32 window);
    // Places the window's outer frame (decorations included) at frame: _NET_MOVERESIZE_WINDOW when
    // the window manager supports it, else a ConfigureWindow request.
    bool setFrame(quint32 window, const QRect& frame);
    // Moves the outer frame's corner, or sizes the outer frame, or both; the rest stays. A size
    // counts the decorations the window manager announced (_NET_FRAME_EXTENTS) when asked.
    bool moveResize(quint32 window, std::optional<QPoint> origin, std::optional<QSize> size) override;
    // Waits, within the time-out, for the window manager to answer a request made when the frame
    // was `before`: until the frame shows what `settled` looks for, or changed and then held still
    // for a few looks. The frame last read; none when the window went. `timedOut`, when given,
    // tells whether the whole time-out passed without an answer.
    std::optional<QRect> waitForFrame(quint32 window, const QRect& before, const std::function<bool(const QRect&)>& settled,
                                      std::chrono::milliseconds timeout, bool* timedOut = nullptr) const override;

private:
    explicit X11WindowActions(std::shared_ptr<X11SharedConnection> connection);
    // Before the replies of this many requests are taken: through the desktop followed, which
    // lets the server answer them all first when they are many.
    void awaitAnswers(int requests) const;
    quint32 atom(const char* name) const;
    bool sendRootMessage(quint32 window, const char* type, quint32 d0, quint32 d1 = 0, quint32 d2 = 0, quint32 d3 = 0,
                         quint32 d4 = 0);
    bool supports(const char* name) const;
    bool finish(bool sent);

    std::shared_ptr<X11SharedConnection> m_shared;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    std::unique_ptr<X11WindowOwners> m_owners;
    mutable std::mutex m_atomsLock;
    mutable QHash<QByteArray, quint32> m_atoms; // a few dozen names
    std::weak_ptr<X11DesktopConnection> m_desktop; // set once at start-up, before other threads call
};

} // namespace quaymark::platform
