#pragma once

#include "Platform/Workspace/KeyEvents.hpp"
#include "X11/X11WindowActions.hpp"

#include <QByteArray>

#include <memory>
#include <mutex>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace quaymark::platform {

class X11SharedConnection;

// Keys for the applications of an X11 desktop, made through XTest on the program's shared connection: they
// reach the window with the keyboard focus, so a key for a process goes only when that process
// owns the active window (false otherwise). Command is Control, Option is Alt and Control is Super,
// as the shortcuts have it. Keys for any other process (the demo desktop's) go to the fallback.
class X11KeyEvents final : public KeyEvents {
    Q_OBJECT
public:
    // nullptr when no X server answers or it lacks XTest. Empty display: $DISPLAY.
    static std::shared_ptr<X11KeyEvents> connect(std::shared_ptr<X11WindowActions> actions, std::shared_ptr<KeyEvents> fallback,
                                                 const QByteArray& displayName = {});
    ~X11KeyEvents() override;

    bool post(const KeyEvent& event, std::optional<qint32> targetPid = std::nullopt) override;

    // The keysym of a virtual key, modifier keys included; nothing for one X has no key for.
    static std::optional<quint32> keysym(quint16 virtualKey);
    // The modifier keys' keysyms the flags hold down, in pressing order.
    static QList<quint32> modifierKeysyms(quint64 flags);

private:
    X11KeyEvents(std::shared_ptr<X11SharedConnection> connection, std::shared_ptr<X11WindowActions> actions,
                 std::shared_ptr<KeyEvents> fallback);
    bool isFront(qint32 pid) const;
    // The key code and whether Shift makes the keysym on it.
    std::optional<std::pair<quint8, bool>> keyFor(quint32 keysym) const;
    bool fake(quint8 keyCode, bool down);
    bool typeText(const QString& text);

    std::shared_ptr<X11SharedConnection> m_shared;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    _XCBKeySymbols* m_symbols = nullptr;
    std::shared_ptr<X11WindowActions> m_actions;
    std::shared_ptr<KeyEvents> m_fallback;
    std::mutex m_lock;
};

} // namespace quaymark::platform
