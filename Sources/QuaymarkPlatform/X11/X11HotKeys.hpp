#pragma once

#include "Platform/Workspace/HotKeyRegistry.hpp"
#include "Platform/Workspace/HotKeys.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>

#include <optional>

#include <xcb/xcb.h>

struct _XCBKeySymbols;

namespace quaymark::platform {

class X11SharedConnection;

// System-wide shortcuts on an X11 server: each shortcut in use is grabbed on the root window,
// once for every lock state, and the presses are read from the program's shared connection.
//
// The program's own connection, read on the main thread, rather than a native event filter on
// Qt's: the grabs and their errors (BadAccess when another client holds the key) are checked on it
// without Qt's error handler printing them, and the backend works whatever Qt platform the
// windows use.
//
// A grabbed key goes to us alone, so a press a handler declines is lost to the other program:
// owners register keys only while they can act on them.
//
// A held key reaches the handlers as one press and one release: the server is asked to repeat it
// as presses alone (XKB's detectable auto-repeat), and a press of a key already down is a repeat.
// Where the server lacks that, a repeat comes as a release and a press with the same time, and
// the pair is skipped.
class X11HotKeys final : public HotKeys {
    Q_OBJECT
public:
    // Nothing when no X server answers at the display (empty: $DISPLAY).
    static std::unique_ptr<X11HotKeys> connect(const QByteArray& displayName = {}, QObject* parent = nullptr);
    // The same as a client of its own, as another program's keys are: the server refuses it the
    // keys the program holds, and the program the keys it holds.
    static std::unique_ptr<X11HotKeys> connectApart(const QByteArray& displayName = {}, QObject* parent = nullptr);
    // How the server is asked to repeat a held key: as presses alone (where it has XKB), or as it
    // does by itself, a release and a press of one time for each repeat (as a server without XKB).
    enum class Repeats { asPresses, asReleaseAndPress };
    static std::unique_ptr<X11HotKeys> connectApart(const QByteArray& displayName, QObject* parent, Repeats repeats);
    ~X11HotKeys() override;

    void setShortcut(const QString& name, std::optional<HotKeyShortcut> shortcut) override;
    std::optional<HotKeyShortcut> shortcut(const QString& name) const override;
    void setKeyDownAction(const QString& name, QObject* context, std::function<void()> action) override;
    bool registerHotKey(HotKeyID id, HotKeyShortcut shortcut, QObject* context, HotKeyHandler handler) override;
    void unregisterHotKey(HotKeyID id) override;
    bool isHotKeyRegistered(HotKeyID id) const override;

    // The passive grabs in place: one per key code and lock state of every grabbed shortcut.
    int grabCount() const;
    // Presses of a held key that reached no handler (auto-repeat).
    int skippedRepeatCount() const { return m_skippedRepeats; }
    // Hands out what the server sent (the shared connection's reader does it; tests may too).
    void readEvents();

private:
    X11HotKeys(std::shared_ptr<X11SharedConnection> connection, QObject* parent, Repeats repeats = Repeats::asPresses);
    void handleEvent(const xcb_generic_event_t& event);
    // A release not followed by a press of the same time (a repeat) reaches the handlers.
    void takePendingRelease();

    struct GrabbedKey {
        HotKeyShortcut shortcut;
        QList<quint8> keycodes;
        quint16 modifiers = 0;
    };
    // Grabs the shortcut's key when something uses it and it is not grabbed; false when it cannot
    // be grabbed.
    bool grab(const HotKeyShortcut& shortcut);
    // Lets the key go when nothing uses it any more.
    void releaseIfUnused(const HotKeyShortcut& shortcut);
    void ungrab(const GrabbedKey& key);
    void regrabAll();
    void handleKey(quint8 keycode, quint16 state, bool pressed);

    std::shared_ptr<X11SharedConnection> m_shared; // the program's shared connection
    xcb_connection_t* m_connection;
    quint32 m_root;
    _XCBKeySymbols* m_keySymbols;
    int m_handler = 0;
    struct PendingRelease {
        quint8 keycode = 0;
        quint16 state = 0;
        quint32 time = 0;
    };
    std::optional<PendingRelease> m_pendingRelease;
    HotKeyRegistry m_registry;
    QList<GrabbedKey> m_grabbed;
    // The grabbed keys now down, by key code, with the shortcut their press went to (its release
    // goes there too, whatever modifier was let go first). An X key code is 8 bits: at most 256.
    QHash<quint8, HotKeyShortcut> m_heldKeys;
    int m_skippedRepeats = 0;
};

} // namespace quaymark::platform
