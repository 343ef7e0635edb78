#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct wl_display;
struct wl_event_source;

namespace quaymark::testing {

// A small Wayland compositor of a test's own: one output, a seat and wlroots' foreign-toplevel
// list, on a thread of its own. Its toplevels change only when the test says so, and it notes every
// request a client makes of them ("set_minimized <title>", "activate <title>", ...).
class FakeToplevelCompositor {
public:
    // Without `listsToplevels` it offers no foreign-toplevel list, as GNOME's compositor does.
    explicit FakeToplevelCompositor(bool listsToplevels = true);
    ~FakeToplevelCompositor();
    FakeToplevelCompositor(const FakeToplevelCompositor&) = delete;
    FakeToplevelCompositor& operator=(const FakeToplevelCompositor&) = delete;

    // The socket's path; empty when the compositor did not come up.
    const QByteArray& socketPath() const { return m_socket; }

    // The protocol's state values: 0 maximised, 1 minimised, 2 activated, 3 full screen.
    void addToplevel(const QString& appId, const QString& title, const QList<quint32>& states = {});
    void setStates(const QString& title, const QList<quint32>& states);
    // The compositor's closed event for the toplevel and nothing else.
    void close(const QString& title);
    QStringList requests() const;
    // Whether a minimise or restore request changes the toplevel's state (on at first; sway
    // ignores them).
    void setActsOnMinimize(bool acts);

    struct State;

private:
    void post(std::function<void()> job);

    QTemporaryDir m_folder;
    QByteArray m_socket;
    std::unique_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace quaymark::testing
