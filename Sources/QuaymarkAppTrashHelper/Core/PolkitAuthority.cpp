#include "PolkitAuthority.hpp"

#include <dbus/dbus.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace quaymark::helper {

namespace {

struct ConnectionCloser {
    void operator()(DBusConnection* connection) const
    {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
struct MessageReleaser {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using PolkitConnection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using PolkitMessage = std::unique_ptr<DBusMessage, MessageReleaser>;

class PolkitError {
public:
    PolkitError() { dbus_error_init(&m_error); }
    ~PolkitError() { dbus_error_free(&m_error); }
    PolkitError(const PolkitError&) = delete;
    PolkitError& operator=(const PolkitError&) = delete;
    DBusError* get() { return &m_error; }

private:
    DBusError m_error;
};

// A private connection of this check alone: nothing is shared between the peers' threads.
PolkitConnection openBus(const std::string& address)
{
    static std::once_flag threads;
    std::call_once(threads, [] { dbus_threads_init_default(); });
    PolkitError error;
    DBusConnection* connection = address.empty() ? dbus_bus_get_private(DBUS_BUS_SYSTEM, error.get())
                                                 : dbus_connection_open_private(address.c_str(), error.get());
    if (!connection)
        return nullptr;
    PolkitConnection owned(connection);
    dbus_connection_set_exit_on_disconnect(connection, false);
    if (!address.empty() && !dbus_bus_register(connection, error.get()))
        return nullptr;
    return owned;
}

bool appendEntry(DBusMessageIter* dictionary, const char* key, int type, const void* value, const char* signature)
{
    DBusMessageIter entry;
    DBusMessageIter variant;
    return dbus_message_iter_open_container(dictionary, DBUS_TYPE_DICT_ENTRY, nullptr, &entry)
        && dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key)
        && dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant)
        && dbus_message_iter_append_basic(&variant, type, value)
        && dbus_message_iter_close_container(&entry, &variant)
        && dbus_message_iter_close_container(dictionary, &entry);
}

// The question's details, as valid UTF-8: in a value that is not, each byte past ASCII becomes U+FFFD.
bool appendDetails(DBusMessageIter* dictionary, const std::vector<std::pair<std::string, std::string>>& given)
{
    for (const auto& [key, value] : given) {
        std::string text;
        if (value.find('\0') == std::string::npos && dbus_validate_utf8(value.c_str(), nullptr)) {
            text = value;
        } else {
            for (const char character : value) {
                const auto byte = static_cast<unsigned char>(character);
                if (byte >= 0x80 || byte == 0)
                    text += "\xEF\xBF\xBD";
                else
                    text += character;
            }
        }
        DBusMessageIter entry;
        const char* keyText = key.c_str();
        const char* valueText = text.c_str();
        if (!dbus_message_iter_open_container(dictionary, DBUS_TYPE_DICT_ENTRY, nullptr, &entry)
            || !dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &keyText)
            || !dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &valueText)
            || !dbus_message_iter_close_container(dictionary, &entry))
            return false;
    }
    return true;
}

// CheckAuthorization(subject (sa{sv}), action_id s, details a{ss}, flags u, cancellation_id s)
PolkitMessage checkMessage(const HelperPeer& peer, const std::string& action, const std::vector<std::pair<std::string, std::string>>& given)
{
    PolkitMessage message(dbus_message_new_method_call("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                                                       "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization"));
    if (!message)
        return nullptr;
    DBusMessageIter arguments;
    dbus_message_iter_init_append(message.get(), &arguments);
    DBusMessageIter subject;
    DBusMessageIter details;
    DBusMessageIter emptyDetails;
    const char* kind = "unix-process";
    const char* actionID = action.c_str();
    const char* cancellation = "";
    const dbus_uint32_t pid = static_cast<dbus_uint32_t>(peer.pid);
    const dbus_uint64_t startTime = peer.startTime;
    const dbus_int32_t uid = static_cast<dbus_int32_t>(peer.uid);
    const dbus_uint32_t flags = PolkitAuthority::allowUserInteraction;
    const bool built = dbus_message_iter_open_container(&arguments, DBUS_TYPE_STRUCT, nullptr, &subject)
        && dbus_message_iter_append_basic(&subject, DBUS_TYPE_STRING, &kind)
        && dbus_message_iter_open_container(&subject, DBUS_TYPE_ARRAY, "{sv}", &details)
        && appendEntry(&details, "pid", DBUS_TYPE_UINT32, &pid, "u")
        && appendEntry(&details, "start-time", DBUS_TYPE_UINT64, &startTime, "t")
        && appendEntry(&details, "uid", DBUS_TYPE_INT32, &uid, "i")
        && dbus_message_iter_close_container(&subject, &details)
        && dbus_message_iter_close_container(&arguments, &subject)
        && dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &actionID)
        && dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{ss}", &emptyDetails)
        && appendDetails(&emptyDetails, given)
        && dbus_message_iter_close_container(&arguments, &emptyDetails)
        && dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &flags)
        && dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &cancellation);
    return built ? std::move(message) : nullptr;
}

// The reply's first field: (is_authorized b, is_challenge b, details a{ss}).
bool readAuthorized(DBusMessage* reply)
{
    if (!dbus_message_has_signature(reply, "(bba{ss})"))
        return false;
    DBusMessageIter iter;
    DBusMessageIter result;
    if (!dbus_message_iter_init(reply, &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRUCT)
        return false;
    dbus_message_iter_recurse(&iter, &result);
    if (dbus_message_iter_get_arg_type(&result) != DBUS_TYPE_BOOLEAN)
        return false;
    dbus_bool_t authorized = false;
    dbus_message_iter_get_basic(&result, &authorized);
    return authorized;
}

} // namespace

PolkitAuthority::PolkitAuthority(std::string busAddress, std::chrono::milliseconds timeout)
    : m_busAddress(std::move(busAddress)), m_timeout(timeout)
{
}

bool PolkitAuthority::isAuthorized(const HelperPeer& peer, const std::string& action,
                                   const std::vector<std::pair<std::string, std::string>>& details) const
{
    PolkitConnection connection = openBus(m_busAddress);
    if (!connection)
        return false;
    PolkitMessage message = checkMessage(peer, action, details);
    if (!message)
        return false;
    PolkitError error;
    PolkitMessage reply(dbus_connection_send_with_reply_and_block(connection.get(), message.get(), static_cast<int>(m_timeout.count()), error.get()));
    return reply && readAuthorized(reply.get());
}

} // namespace quaymark::helper
