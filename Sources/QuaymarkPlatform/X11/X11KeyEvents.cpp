#include "X11/X11KeyEvents.hpp"
#include "X11/X11KeyMapping.hpp"
#include "X11/X11Properties.hpp"
#include "X11/X11SharedConnection.hpp"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace quaymark::platform {

namespace {

constexpr quint32 kX11ShiftKeysym = 0xFFE1;   // Shift_L
constexpr quint32 kX11ControlKeysym = 0xFFE3; // Control_L
constexpr quint32 kX11AltKeysym = 0xFFE9;     // Alt_L
constexpr quint32 kX11SuperKeysym = 0xFFEB;   // Super_L
// Unicode characters past Latin-1 have keysyms at this offset.
constexpr quint32 kX11UnicodeKeysyms = 0x01000000;
// The longest text typed in one event.
constexpr qsizetype kX11MaximumTypedText = 4096;

} // namespace

std::shared_ptr<X11KeyEvents> X11KeyEvents::connect(std::shared_ptr<X11WindowActions> actions, std::shared_ptr<KeyEvents> fallback,
                                                    const QByteArray& displayName)
{
    std::shared_ptr<X11SharedConnection> shared = X11SharedConnection::open(displayName);
    if (!shared)
        return nullptr;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(shared->raw(), &xcb_test_id);
    if (!extension || !extension->present || !actions)
        return nullptr;
    return std::shared_ptr<X11KeyEvents>(new X11KeyEvents(std::move(shared), std::move(actions), std::move(fallback)));
}

X11KeyEvents::X11KeyEvents(std::shared_ptr<X11SharedConnection> connection, std::shared_ptr<X11WindowActions> actions,
                           std::shared_ptr<KeyEvents> fallback)
    : m_shared(std::move(connection)),
      m_connection(m_shared->raw()),
      m_root(m_shared->root()),
      m_symbols(xcb_key_symbols_alloc(m_connection)),
      m_actions(std::move(actions)),
      m_fallback(std::move(fallback))
{
}

X11KeyEvents::~X11KeyEvents()
{
    xcb_key_symbols_free(m_symbols);
}

std::optional<quint32> X11KeyEvents::keysym(quint16 virtualKey)
{
    switch (virtualKey) {
    case VirtualKey::Shift: return kX11ShiftKeysym;
    case VirtualKey::Control: return kX11SuperKeysym;
    case 55: return kX11ControlKeysym; // Command
    case 58: return kX11AltKeysym;     // Option
    default: return X11KeyMapping::keysym(virtualKey);
    }
}

QList<quint32> X11KeyEvents::modifierKeysyms(quint64 flags)
{
    QList<quint32> keysyms;
    if (flags & quint64(KeyModifier::Command))
        keysyms << kX11ControlKeysym;
    if (flags & quint64(KeyModifier::Shift))
        keysyms << kX11ShiftKeysym;
    if (flags & quint64(KeyModifier::Option))
        keysyms << kX11AltKeysym;
    if (flags & quint64(KeyModifier::Control))
        keysyms << kX11SuperKeysym;
    return keysyms;
}

bool X11KeyEvents::isFront(qint32 pid) const
{
    const quint32 active = m_actions->activeWindow();
    const auto facts = active ? m_actions->facts(active) : std::nullopt;
    return facts && facts->pid == pid;
}

std::optional<std::pair<quint8, bool>> X11KeyEvents::keyFor(quint32 keysym) const
{
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(m_symbols, keysym), &std::free);
    if (!codes)
        return std::nullopt;
    for (const xcb_keycode_t* code = codes.get(); *code != XCB_NO_SYMBOL; ++code) {
        if (xcb_key_symbols_get_keysym(m_symbols, *code, 0) == keysym)
            return std::pair{quint8(*code), false};
        if (xcb_key_symbols_get_keysym(m_symbols, *code, 1) == keysym)
            return std::pair{quint8(*code), true};
    }
    return std::nullopt;
}

bool X11KeyEvents::fake(quint8 keyCode, bool down)
{
    const auto cookie = xcb_test_fake_input_checked(m_connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keyCode,
                                                    XCB_CURRENT_TIME, m_root, 0, 0, 0);
    X11Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie), &std::free);
    return !error;
}

bool X11KeyEvents::typeText(const QString& text)
{
    if (text.size() > kX11MaximumTypedText)
        return false;
    QList<std::pair<quint8, bool>> keys;
    for (const char32_t character : text.toUcs4()) {
        const quint32 symbol = character < 0x100 ? quint32(character) : kX11UnicodeKeysyms | quint32(character);
        const auto key = keyFor(symbol);
        if (!key)
            return false; // the keyboard map has no key for it: nothing is typed
        keys.append(*key);
    }
    const auto shift = keyFor(kX11ShiftKeysym);
    bool sent = true;
    for (const auto& [code, shifted] : keys) {
        if (shifted && !shift)
            return false;
        if (shifted)
            sent &= fake(shift->first, true);
        sent &= fake(code, true) && fake(code, false);
        if (shifted)
            sent &= fake(shift->first, false);
    }
    return sent;
}

bool X11KeyEvents::post(const KeyEvent& event, std::optional<qint32> targetPid)
{
    const X11RoundTrips trips(*m_shared);
    if (targetPid && m_actions->windowsOf(*targetPid).isEmpty())
        return m_fallback && m_fallback->post(event, targetPid);
    // XTest keys go where the keyboard focus is: only to the process in front.
    if (targetPid && !isFront(*targetPid))
        return false;
    const std::lock_guard lock(m_lock);
    if (!event.unicodeText.isEmpty())
        return !event.isKeyDown || typeText(event.unicodeText);
    const auto symbol = keysym(event.virtualKey);
    const auto key = symbol ? keyFor(*symbol) : std::nullopt;
    if (!key)
        return false;
    QList<quint8> modifiers;
    for (const quint32 modifier : modifierKeysyms(event.flags)) {
        const auto modifierKey = keyFor(modifier);
        if (!modifierKey)
            return false;
        modifiers.append(modifierKey->first);
    }
    bool sent = true;
    if (event.isKeyDown) {
        for (const quint8 modifier : modifiers)
            sent &= fake(modifier, true);
        sent &= fake(key->first, true);
    } else {
        sent &= fake(key->first, false);
        for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
            sent &= fake(*it, false);
    }
    return sent;
}

} // namespace quaymark::platform
