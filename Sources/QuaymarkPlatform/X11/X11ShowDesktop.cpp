#include "X11/X11ShowDesktop.hpp"

#include <cstdlib>
#include <cstring>

#if QUAYMARK_HAS_XCB
#include "X11/X11Properties.hpp"
#include "X11/X11SharedConnection.hpp"
#include <xcb/xcb.h>
#endif

namespace quaymark::platform {

namespace {
constexpr std::uint8_t kClientMessage = 33;
constexpr std::uint8_t kFormat32 = 32;
constexpr std::uint32_t kAtomAtom = 4;
constexpr std::uint32_t kCardinalAtom = 6;
} // namespace

X11ShowDesktop::X11ShowDesktop(QByteArray displayName) : m_displayName(std::move(displayName)) {}

X11ShowDesktop::~X11ShowDesktop() = default;

std::array<std::uint8_t, 32> X11ShowDesktop::clientMessage(std::uint32_t root, std::uint32_t showingDesktopAtom, bool showing)
{
    // response_type, format, sequence, window, type, then five 32-bit data words.
    std::array<std::uint8_t, 32> bytes{};
    bytes[0] = kClientMessage;
    bytes[1] = kFormat32;
    std::memcpy(bytes.data() + 4, &root, 4);
    std::memcpy(bytes.data() + 8, &showingDesktopAtom, 4);
    const std::uint32_t flag = showing ? 1 : 0;
    std::memcpy(bytes.data() + 12, &flag, 4);
    return bytes;
}

#if QUAYMARK_HAS_XCB

bool X11ShowDesktop::connectLocked() const
{
    if (m_connection)
        return true;
    if (m_failed)
        return false;
    m_shared = X11SharedConnection::open(m_displayName);
    if (!m_shared) {
        m_failed = true;
        return false;
    }
    m_root = m_shared->root();
    m_connection = m_shared->raw();
    return true;
}

std::uint32_t X11ShowDesktop::atomLocked(const char* name) const
{
    const auto cookie = xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr),
                                                                         &std::free);
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

bool X11ShowDesktop::windowManagerSupportsLocked(std::uint32_t atom) const
{
    const std::uint32_t supported = atomLocked("_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE)
        return false;
    const auto reply = x11TakeProperty(m_connection, xcb_get_property(m_connection, 0, m_root, supported, kAtomAtom, 0, 4096));
    return x11Words(reply.get(), 4096).contains(atom);
}

bool X11ShowDesktop::isAvailable() const
{
    const std::lock_guard guard(m_lock);
    return connectLocked();
}

bool X11ShowDesktop::isShowingDesktop() const
{
    const std::lock_guard guard(m_lock);
    if (!connectLocked())
        return false;
    const X11RoundTrips trips(*m_shared);
    const std::uint32_t atom = atomLocked("_NET_SHOWING_DESKTOP");
    if (atom == XCB_ATOM_NONE)
        return false;
    const auto reply = x11TakeProperty(m_connection, xcb_get_property(m_connection, 0, m_root, atom, kCardinalAtom, 0, 1));
    return x11Word(reply.get()).value_or(0) != 0;
}

std::expected<void, QString> X11ShowDesktop::setShowingDesktop(bool showing)
{
    const std::lock_guard guard(m_lock);
    if (!connectLocked())
        return std::unexpected(QStringLiteral("no X server"));
    const X11RoundTrips trips(*m_shared);
    const std::uint32_t atom = atomLocked("_NET_SHOWING_DESKTOP");
    if (atom == XCB_ATOM_NONE || !windowManagerSupportsLocked(atom))
        return std::unexpected(QStringLiteral("the window manager has no show-desktop mode"));
    const auto message = clientMessage(m_root, atom, showing);
    const auto cookie =
        xcb_send_event_checked(m_connection, 0, m_root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                               reinterpret_cast<const char*>(message.data()));
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
        const int code = error->error_code;
        std::free(error);
        return std::unexpected(QStringLiteral("the X server refused the request (error %1)").arg(code));
    }
    return {};
}

#else

bool X11ShowDesktop::connectLocked() const
{
    return false;
}

std::uint32_t X11ShowDesktop::atomLocked(const char*) const
{
    return 0;
}

bool X11ShowDesktop::windowManagerSupportsLocked(std::uint32_t) const
{
    return false;
}

bool X11ShowDesktop::isAvailable() const
{
    return false;
}

bool X11ShowDesktop::isShowingDesktop() const
{
    return false;
}

std::expected<void, QString> X11ShowDesktop::setShowingDesktop(bool)
{
    return std::unexpected(QStringLiteral("built without X11 support"));
}

#endif

} // namespace quaymark::platform
