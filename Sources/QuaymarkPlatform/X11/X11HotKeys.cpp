#include "X11/X11HotKeys.hpp"

#include "X11/X11KeyMapping.hpp"
#include "X11/X11SharedConnection.hpp"

#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// The XKB header names a member "explicit", a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace quaymark::platform {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

QString describe(const HotKeyShortcut& shortcut)
{
    return QStringLiteral("key code %1 with modifiers %2").arg(shortcut.carbonKeyCode).arg(shortcut.carbonModifiers);
}

// Asks the server to repeat a held key on this connection as presses alone, without the release
// it sends before each repeat otherwise. False where the server has no XKB.
bool enableDetectableAutoRepeat(xcb_connection_t* connection)
{
    const XcbReply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!use || !use->supported)
        return false;
    constexpr quint32 flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const XcbReply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
    return flags && (flags->value & flag);
}

} // namespace

std::unique_ptr<X11HotKeys> X11HotKeys::connect(const QByteArray& displayName, QObject* parent)
{
    std::shared_ptr<X11SharedConnection> shared = X11SharedConnection::open(displayName);
    if (!shared)
        return nullptr;
    return std::unique_ptr<X11HotKeys>(new X11HotKeys(std::move(shared), parent));
}

std::unique_ptr<X11HotKeys> X11HotKeys::connectApart(const QByteArray& displayName, QObject* parent)
{
    return connectApart(displayName, parent, Repeats::asPresses);
}

std::unique_ptr<X11HotKeys> X11HotKeys::connectApart(const QByteArray& displayName, QObject* parent, Repeats repeats)
{
    std::shared_ptr<X11SharedConnection> own = X11SharedConnection::openApart(displayName);
    if (!own)
        return nullptr;
    return std::unique_ptr<X11HotKeys>(new X11HotKeys(std::move(own), parent, repeats));
}

X11HotKeys::X11HotKeys(std::shared_ptr<X11SharedConnection> connection, QObject* parent, Repeats repeats)
    : HotKeys(parent),
      m_shared(std::move(connection)),
      m_connection(m_shared->raw()),
      m_root(m_shared->root()),
      m_keySymbols(xcb_key_symbols_alloc(m_connection))
{
    // Keys and keyboard mappings only: no property change.
    // Taken on a later turn of the loop, in the server's order: a change the same read brought
    // before a press (the window the user just brought to the front) is applied first, as the
    // desktop applies it on a queued call too, and the press acts on the state it followed.
    m_handler = m_shared->addHandler(
        [this](const xcb_generic_event_t& event) {
            const quint8 type = event.response_type & ~0x80;
            if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE && type != XCB_MAPPING_NOTIFY)
                return;
            QMetaObject::invokeMethod(this, [this, copy = event] { handleEvent(copy); }, Qt::QueuedConnection);
        },
        QList<quint32>{});
    // Without it the repeats still come, as release and press pairs that handleEvent skips.
    if (repeats == Repeats::asPresses)
        (void)enableDetectableAutoRepeat(m_connection);
}

X11HotKeys::~X11HotKeys()
{
    m_shared->removeHandler(m_handler);
    for (const GrabbedKey& key : std::as_const(m_grabbed))
        ungrab(key);
    xcb_flush(m_connection);
    xcb_key_symbols_free(m_keySymbols);
}

void X11HotKeys::setShortcut(const QString& name, std::optional<HotKeyShortcut> shortcut)
{
    const std::optional<HotKeyShortcut> previous = m_registry.shortcut(name);
    if (!m_registry.setShortcut(name, shortcut))
        return;
    if (previous)
        releaseIfUnused(*previous);
    if (shortcut && !grab(*shortcut))
        Q_EMIT registrationFailed(QStringLiteral("shortcut \"%1\" (%2) cannot be grabbed").arg(name, describe(*shortcut)));
    Q_EMIT shortcutChanged(name);
}

std::optional<HotKeyShortcut> X11HotKeys::shortcut(const QString& name) const
{
    return m_registry.shortcut(name);
}

void X11HotKeys::setKeyDownAction(const QString& name, QObject* context, std::function<void()> action)
{
    m_registry.setKeyDownAction(name, context, std::move(action));
}

bool X11HotKeys::registerHotKey(HotKeyID id, HotKeyShortcut shortcut, QObject* context, HotKeyHandler handler)
{
    if (!handler)
        return false;
    unregisterHotKey(id);
    if (!grab(shortcut)) {
        Q_EMIT registrationFailed(QStringLiteral("hot key %1/%2 (%3) cannot be grabbed")
                                      .arg(id.signature)
                                      .arg(id.number)
                                      .arg(describe(shortcut)));
        return false;
    }
    m_registry.addHotKey(id, shortcut, context, std::move(handler));
    // The key goes when its owner does.
    if (context)
        QObject::connect(context, &QObject::destroyed, this, [this, shortcut] { releaseIfUnused(shortcut); });
    return true;
}

void X11HotKeys::unregisterHotKey(HotKeyID id)
{
    if (const auto shortcut = m_registry.removeHotKey(id))
        releaseIfUnused(*shortcut);
}

bool X11HotKeys::isHotKeyRegistered(HotKeyID id) const
{
    return m_registry.containsHotKey(id);
}

int X11HotKeys::grabCount() const
{
    int count = 0;
    for (const GrabbedKey& key : m_grabbed)
        count += int(key.keycodes.size() * X11KeyMapping::lockCombinations().size());
    return count;
}

bool X11HotKeys::grab(const HotKeyShortcut& shortcut)
{
    for (const GrabbedKey& key : std::as_const(m_grabbed))
        if (key.shortcut == shortcut)
            return true;
    const auto mapped = X11KeyMapping::grab(shortcut);
    if (!mapped)
        return false;
    GrabbedKey key{shortcut, {}, mapped->modifiers};
    std::unique_ptr<xcb_keycode_t, FreeDeleter> keycodes(xcb_key_symbols_get_keycode(m_keySymbols, mapped->keysym));
    for (xcb_keycode_t* code = keycodes.get(); code && *code != XCB_NO_SYMBOL; ++code)
        if (!key.keycodes.contains(*code))
            key.keycodes.append(*code);
    if (key.keycodes.isEmpty())
        return false;

    QList<xcb_void_cookie_t> cookies;
    for (const quint8 code : std::as_const(key.keycodes))
        for (const quint16 locks : X11KeyMapping::lockCombinations())
            cookies.append(xcb_grab_key_checked(m_connection, 1, m_root, quint16(key.modifiers | locks), code,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool failed = false;
    for (const xcb_void_cookie_t& cookie : std::as_const(cookies))
        if (XcbReply<xcb_generic_error_t> error{xcb_request_check(m_connection, cookie)})
            failed = true;
    if (failed) {
        // Another client holds the key: none of our grabs for it stays.
        ungrab(key);
        xcb_flush(m_connection);
        return false;
    }
    m_grabbed.append(key);
    return true;
}

void X11HotKeys::ungrab(const GrabbedKey& key)
{
    for (const quint8 code : key.keycodes)
        for (const quint16 locks : X11KeyMapping::lockCombinations())
            xcb_ungrab_key(m_connection, code, m_root, quint16(key.modifiers | locks));
}

void X11HotKeys::releaseIfUnused(const HotKeyShortcut& shortcut)
{
    if (m_registry.uses(shortcut))
        return;
    for (qsizetype i = 0; i < m_grabbed.size(); ++i) {
        if (m_grabbed[i].shortcut != shortcut)
            continue;
        ungrab(m_grabbed[i]);
        m_grabbed.removeAt(i);
        // Waits until the server let the key go, so another program may take it at once.
        XcbReply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        return;
    }
}

void X11HotKeys::regrabAll()
{
    for (const GrabbedKey& key : std::as_const(m_grabbed))
        ungrab(key);
    m_grabbed.clear();
    for (const HotKeyShortcut& shortcut : m_registry.shortcutsInUse())
        if (!grab(shortcut))
            Q_EMIT registrationFailed(QStringLiteral("%1 cannot be grabbed again after a keyboard change").arg(describe(shortcut)));
    xcb_flush(m_connection);
}

void X11HotKeys::handleKey(quint8 keycode, quint16 state, bool pressed)
{
    if (!pressed) {
        // The release goes where the press went, even when a modifier was let go first.
        if (const auto held = m_heldKeys.find(keycode); held != m_heldKeys.end()) {
            const HotKeyShortcut shortcut = held.value();
            m_heldKeys.erase(held);
            m_registry.dispatch(shortcut, false);
        }
        return;
    }
    const quint16 modifiers = X11KeyMapping::withoutLocks(state);
    for (const GrabbedKey& key : std::as_const(m_grabbed)) {
        if (key.modifiers == modifiers && key.keycodes.contains(keycode)) {
            // A press of a key that is down already is the server repeating it.
            if (m_heldKeys.contains(keycode)) {
                ++m_skippedRepeats;
                return;
            }
            const HotKeyShortcut shortcut = key.shortcut;
            m_heldKeys.insert(keycode, shortcut);
            m_registry.dispatch(shortcut, true);
            return;
        }
    }
}

void X11HotKeys::readEvents()
{
    m_shared->takeEvents();
    takePendingRelease();
}

void X11HotKeys::takePendingRelease()
{
    if (const std::optional<PendingRelease> release = std::exchange(m_pendingRelease, std::nullopt))
        handleKey(release->keycode, release->state, false);
}

void X11HotKeys::handleEvent(const xcb_generic_event_t& generic)
{
    const quint8 type = generic.response_type & ~0x80;
    if (type == XCB_KEY_PRESS && m_pendingRelease) {
        // The server repeats a held key as a release and a press with the same time: one press,
        // one release reach the handlers.
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(generic);
        if (press.detail == m_pendingRelease->keycode && press.time == m_pendingRelease->time) {
            if (m_heldKeys.contains(press.detail))
                ++m_skippedRepeats;
            m_pendingRelease.reset();
            return;
        }
    }
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE || type == XCB_MAPPING_NOTIFY)
        takePendingRelease();
    switch (type) {
    case XCB_KEY_PRESS: {
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(generic);
        handleKey(press.detail, press.state, true);
        break;
    }
    case XCB_KEY_RELEASE: {
        // Held until the next event of the same read shows whether the press of a repeat follows.
        const auto& release = reinterpret_cast<const xcb_key_release_event_t&>(generic);
        m_pendingRelease = PendingRelease{release.detail, release.state, release.time};
        QTimer::singleShot(0, this, &X11HotKeys::takePendingRelease);
        break;
    }
    case XCB_MAPPING_NOTIFY: {
        auto mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(generic);
        if (xcb_refresh_keyboard_mapping(m_keySymbols, &mapping) == 1 || mapping.request == XCB_MAPPING_MODIFIER)
            regrabAll();
        xcb_flush(m_connection);
        break;
    }
    default:
        break;
    }
}

} // namespace quaymark::platform
