#include "MprisMediaRemote.hpp"

#include "NowPlayingReader.hpp"
#include "ProbeTiming.hpp"

#include <dbus/dbus.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quaymark::probe {

namespace {

constexpr const char* playerNamePrefix = "org.mpris.MediaPlayer2.";
constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
// A player that does not answer within this is left out; the reader's own waits bound the rest.
constexpr int callTimeoutMilliseconds = 1000;

// A value read from a message, as far as the player properties need.
struct BusValue {
    enum class Kind { None, Text, Integer, Number, Boolean, TextList, Dictionary } kind = Kind::None;
    std::string text;
    std::int64_t integer = 0;
    double number = 0;
    bool boolean = false;
    std::vector<std::string> texts;
    std::map<std::string, BusValue> dictionary;
};
using BusDictionary = std::map<std::string, BusValue>;

BusValue readValue(DBusMessageIter* it);

BusDictionary readDictionary(DBusMessageIter* array)
{
    BusDictionary out;
    DBusMessageIter entries;
    dbus_message_iter_recurse(array, &entries);
    while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
            const char* key = nullptr;
            dbus_message_iter_get_basic(&entry, &key);
            dbus_message_iter_next(&entry);
            out[key ? key : ""] = readValue(&entry);
        }
        dbus_message_iter_next(&entries);
    }
    return out;
}

BusValue readValue(DBusMessageIter* it)
{
    BusValue value;
    switch (dbus_message_iter_get_arg_type(it)) {
    case DBUS_TYPE_VARIANT: {
        DBusMessageIter inner;
        dbus_message_iter_recurse(it, &inner);
        return readValue(&inner);
    }
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH: {
        const char* text = nullptr;
        dbus_message_iter_get_basic(it, &text);
        value.kind = BusValue::Kind::Text;
        value.text = text ? text : "";
        return value;
    }
    case DBUS_TYPE_BOOLEAN: {
        dbus_bool_t flag = FALSE;
        dbus_message_iter_get_basic(it, &flag);
        value.kind = BusValue::Kind::Boolean;
        value.boolean = flag;
        return value;
    }
    case DBUS_TYPE_DOUBLE: {
        double number = 0;
        dbus_message_iter_get_basic(it, &number);
        value.kind = BusValue::Kind::Number;
        value.number = number;
        return value;
    }
    case DBUS_TYPE_INT16:
    case DBUS_TYPE_UINT16:
    case DBUS_TYPE_INT32:
    case DBUS_TYPE_UINT32:
    case DBUS_TYPE_INT64:
    case DBUS_TYPE_UINT64:
    case DBUS_TYPE_BYTE: {
        DBusBasicValue basic{};
        const int type = dbus_message_iter_get_arg_type(it);
        dbus_message_iter_get_basic(it, &basic);
        value.kind = BusValue::Kind::Integer;
        switch (type) {
        case DBUS_TYPE_INT16: value.integer = basic.i16; break;
        case DBUS_TYPE_UINT16: value.integer = basic.u16; break;
        case DBUS_TYPE_INT32: value.integer = basic.i32; break;
        case DBUS_TYPE_UINT32: value.integer = basic.u32; break;
        case DBUS_TYPE_INT64: value.integer = basic.i64; break;
        case DBUS_TYPE_UINT64:
            value.integer = static_cast<std::int64_t>(std::min<dbus_uint64_t>(basic.u64, INT64_MAX));
            break;
        default: value.integer = basic.byt; break;
        }
        return value;
    }
    case DBUS_TYPE_ARRAY: {
        const int element = dbus_message_iter_get_element_type(it);
        if (element == DBUS_TYPE_DICT_ENTRY) {
            value.kind = BusValue::Kind::Dictionary;
            value.dictionary = readDictionary(it);
        } else if (element == DBUS_TYPE_STRING) {
            value.kind = BusValue::Kind::TextList;
            DBusMessageIter items;
            dbus_message_iter_recurse(it, &items);
            while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRING) {
                const char* text = nullptr;
                dbus_message_iter_get_basic(&items, &text);
                value.texts.emplace_back(text ? text : "");
                dbus_message_iter_next(&items);
            }
        }
        return value;
    }
    default: return value;
    }
}

std::optional<std::string> textOf(const BusDictionary& dictionary, const char* key)
{
    const auto it = dictionary.find(key);
    if (it == dictionary.end())
        return std::nullopt;
    if (it->second.kind == BusValue::Kind::Text)
        return it->second.text;
    if (it->second.kind == BusValue::Kind::TextList && !it->second.texts.empty()) {
        std::string joined;
        for (const std::string& part : it->second.texts) {
            if (part.empty())
                continue;
            if (!joined.empty())
                joined += ", ";
            joined += part;
        }
        return joined;
    }
    return std::nullopt;
}

std::optional<double> numberOf(const BusDictionary& dictionary, const char* key)
{
    const auto it = dictionary.find(key);
    if (it == dictionary.end())
        return std::nullopt;
    if (it->second.kind == BusValue::Kind::Integer)
        return static_cast<double>(it->second.integer);
    if (it->second.kind == BusValue::Kind::Number)
        return it->second.number;
    return std::nullopt;
}

std::optional<bool> booleanOf(const BusDictionary& dictionary, const char* key)
{
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second.kind != BusValue::Kind::Boolean)
        return std::nullopt;
    return it->second.boolean;
}

struct Message {
    DBusMessage* message = nullptr;
    explicit Message(DBusMessage* m = nullptr) : message(m) {}
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    ~Message()
    {
        if (message)
            dbus_message_unref(message);
    }
};

int percentDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> readArtworkFile(const std::string& fileUrl, std::size_t maximumBytes)
{
    std::string_view rest = fileUrl;
    if (rest.starts_with("file://localhost/"))
        rest.remove_prefix(16);
    else if (rest.starts_with("file:///"))
        rest.remove_prefix(7);
    else
        return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '?' || rest[i] == '#')
            break;
        if (rest[i] == '%') {
            const int high = i + 1 < rest.size() ? percentDigit(rest[i + 1]) : -1;
            const int low = i + 2 < rest.size() ? percentDigit(rest[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            path.push_back(static_cast<char>(high * 16 + low));
            i += 2;
            continue;
        }
        path.push_back(rest[i]);
    }
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    // Non-blocking, so that a named pipe given as artwork cannot hold the read up.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<std::string> bytes;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0
        && static_cast<std::uint64_t>(status.st_size) <= maximumBytes) {
        std::string content;
        char chunk[65536];
        bool failed = false;
        while (true) {
            const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                failed = true;
                break;
            }
            if (count == 0)
                break;
            content.append(chunk, static_cast<std::size_t>(count));
            if (content.size() > maximumBytes) {
                failed = true; // grew while read
                break;
            }
        }
        if (!failed)
            bytes = std::move(content);
    }
    ::close(descriptor);
    return bytes;
}

// The call connection, shared with the worker threads of the reads.
class MprisBus {
public:
    explicit MprisBus(DBusConnection* connection) : m_connection(connection) {}
    ~MprisBus()
    {
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
    }
    MprisBus(const MprisBus&) = delete;
    MprisBus& operator=(const MprisBus&) = delete;

    DBusMessage* call(DBusMessage* request)
    {
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply =
            dbus_connection_send_with_reply_and_block(m_connection, request, callTimeoutMilliseconds, &error);
        dbus_error_free(&error);
        return reply;
    }

    std::vector<std::string> playerNames()
    {
        Message request(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "ListNames"));
        if (!request.message)
            return {};
        Message reply(call(request.message));
        std::vector<std::string> names;
        DBusMessageIter it;
        if (!reply.message || !dbus_message_iter_init(reply.message, &it))
            return {};
        const BusValue list = readValue(&it);
        for (const std::string& name : list.texts) {
            if (name.starts_with(playerNamePrefix))
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    BusDictionary properties(const std::string& name, const char* interface)
    {
        Message request(dbus_message_new_method_call(name.c_str(), objectPath, propertiesInterface, "GetAll"));
        if (!request.message)
            return {};
        dbus_message_append_args(request.message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID);
        Message reply(call(request.message));
        DBusMessageIter it;
        if (!reply.message || dbus_message_get_type(reply.message) != DBUS_MESSAGE_TYPE_METHOD_RETURN
            || !dbus_message_iter_init(reply.message, &it))
            return {};
        BusValue value = readValue(&it);
        return std::move(value.dictionary);
    }

    std::int32_t processIdentifier(const std::string& name)
    {
        Message request(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "GetConnectionUnixProcessID"));
        if (!request.message)
            return 0;
        const char* text = name.c_str();
        dbus_message_append_args(request.message, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
        Message reply(call(request.message));
        DBusMessageIter it;
        if (!reply.message || !dbus_message_iter_init(reply.message, &it))
            return 0;
        const BusValue value = readValue(&it);
        return value.kind == BusValue::Kind::Integer ? static_cast<std::int32_t>(value.integer) : 0;
    }

    void setProperty(const std::string& name, const char* property, int type, const void* value)
    {
        Message request(dbus_message_new_method_call(name.c_str(), objectPath, propertiesInterface, "Set"));
        if (!request.message)
            return;
        DBusMessageIter it;
        dbus_message_iter_init_append(request.message, &it);
        const char* interface = playerInterface;
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &interface);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &property);
        const char signature[2] = {static_cast<char>(type), '\0'};
        DBusMessageIter variant;
        dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, signature, &variant);
        dbus_message_iter_append_basic(&variant, type, value);
        dbus_message_iter_close_container(&it, &variant);
        Message reply(call(request.message));
    }

    struct Player {
        std::string name;
        BusDictionary root;
        BusDictionary player;
    };

    // The player the primary item stands for.
    std::optional<Player> primaryPlayer()
    {
        std::optional<Player> paused;
        std::optional<Player> first;
        for (const std::string& name : playerNames()) {
            Player candidate{name, {}, properties(name, playerInterface)};
            const std::string status = textOf(candidate.player, "PlaybackStatus").value_or("");
            if (status == "Playing") {
                candidate.root = properties(name, rootInterface);
                return candidate;
            }
            if (status == "Paused" && !paused)
                paused = candidate;
            if (!first)
                first = candidate;
        }
        std::optional<Player> chosen = paused ? paused : first;
        if (chosen)
            chosen->root = properties(chosen->name, rootInterface);
        return chosen;
    }

private:
    DBusConnection* m_connection;
};

namespace {

InfoDictionary infoFrom(const BusDictionary& root, const BusDictionary& player, double now)
{
    InfoDictionary info;
    BusDictionary metadata;
    if (const auto it = player.find("Metadata"); it != player.end())
        metadata = it->second.dictionary;
    if (auto title = textOf(metadata, "xesam:title"))
        info[info_key::title] = InfoString{*title};
    if (auto artist = textOf(metadata, "xesam:artist"))
        info[info_key::artist] = InfoString{*artist};
    if (auto album = textOf(metadata, "xesam:album"))
        info[info_key::album] = InfoString{*album};
    if (auto length = numberOf(metadata, "mpris:length"))
        info[info_key::duration] = InfoNumber{*length / 1e6};
    if (auto url = textOf(metadata, "xesam:url"); url && !url->empty())
        info[info_key::assetUrl] = InfoString{*url};
    if (auto art = textOf(metadata, "mpris:artUrl")) {
        if (auto bytes = readArtworkFile(*art, maximumArtworkBytes))
            info[info_key::artworkData] = InfoData{std::move(*bytes)};
    }
    const bool playing = textOf(player, "PlaybackStatus").value_or("") == "Playing";
    const double rate = numberOf(player, "Rate").value_or(1.0);
    info[info_key::playbackRate] = InfoNumber{playing ? (rate > 0 ? rate : 1.0) : 0.0};
    if (auto position = numberOf(player, "Position")) {
        info[info_key::elapsedTime] = InfoNumber{*position / 1e6};
        info[info_key::timestamp] = InfoDate{now};
    }
    if (auto loop = textOf(player, "LoopStatus")) {
        const int mode = *loop == "Track" ? repeatModeOne : *loop == "Playlist" ? repeatModeAll : repeatModeOff;
        info[info_key::repeatMode] = InfoNumber{static_cast<double>(mode)};
    }
    if (auto shuffle = booleanOf(player, "Shuffle"))
        info[info_key::shuffleMode] = InfoNumber{static_cast<double>(*shuffle ? shuffleModeOn : shuffleModeOff)};
    if (auto identity = textOf(root, "Identity"); identity && !identity->empty())
        info[info_key::applicationDisplayName] = InfoString{*identity};
    return info;
}

// Runs a read on a thread of its own; the reader bounds how long it waits for the completion.
template <typename Work> void detach(Work work)
{
    std::thread(std::move(work)).detach();
}

} // namespace

std::unique_ptr<MprisMediaRemote> MprisMediaRemote::connect()
{
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!connection)
        return nullptr;
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    return std::unique_ptr<MprisMediaRemote>(new MprisMediaRemote(std::make_shared<MprisBus>(connection)));
}

MprisMediaRemote::MprisMediaRemote(std::shared_ptr<MprisBus> bus) : m_bus(std::move(bus)) {}

MprisMediaRemote::~MprisMediaRemote()
{
    m_stopping = true;
    if (m_listener.joinable())
        m_listener.join();
}

bool MprisMediaRemote::hasPlayers() const
{
    return !m_bus->playerNames().empty();
}

bool MprisMediaRemote::has(Function) const
{
    return true;
}

void MprisMediaRemote::registerForNowPlayingNotifications(NotificationObserver observer)
{
    if (m_listener.joinable())
        return;
    // Returns once the listener's rules are on the bus (or it could not connect): a change right
    // after this call is heard.
    std::promise<void> subscribed;
    std::future<void> done = subscribed.get_future();
    m_listener = std::thread([this, observer = std::move(observer), subscribed = std::move(subscribed)]() mutable {
        listen(observer, subscribed);
    });
    (void)done.wait_for(subscriptionBound);
}

void MprisMediaRemote::listen(NotificationObserver observer, std::promise<void>& subscribed)
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!connection) {
        subscribed.set_value();
        return;
    }
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    for (const char* rule : {"type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                             "path='/org/mpris/MediaPlayer2',arg0='org.mpris.MediaPlayer2.Player'",
                             "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                             "member='NameOwnerChanged',arg0namespace='org.mpris.MediaPlayer2'"}) {
        dbus_error_init(&error);
        dbus_bus_add_match(connection, rule, &error); // waits for the bus's reply
        dbus_error_free(&error);
    }
    dbus_connection_flush(connection);
    subscribed.set_value();
    while (!m_stopping && dbus_connection_get_is_connected(connection)) {
        dbus_connection_read_write(connection, 200);
        while (DBusMessage* raw = dbus_connection_pop_message(connection)) {
            Message message(raw);
            if (dbus_message_is_signal(raw, "org.freedesktop.DBus", "NameOwnerChanged")) {
                observer(notification_name::applicationDidChange);
            } else if (dbus_message_is_signal(raw, propertiesInterface, "PropertiesChanged")) {
                DBusMessageIter it;
                if (!dbus_message_iter_init(raw, &it))
                    continue;
                dbus_message_iter_next(&it); // the interface name
                const BusValue changed = readValue(&it);
                for (const auto& [property, value] : changed.dictionary) {
                    if (property == "Metadata")
                        observer(notification_name::infoDidChange);
                    else if (property == "PlaybackStatus")
                        observer(notification_name::isPlayingDidChange);
                    else
                        observer(notification_name::playerInfoDidChange);
                }
                dbus_message_iter_next(&it);
                if (changed.dictionary.empty() && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY)
                    observer(notification_name::playerInfoDidChange); // only invalidated properties
            }
        }
    }
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

void MprisMediaRemote::getNowPlayingClients(Completion<std::vector<NowPlayingClient>> completion)
{
    detach([bus = m_bus, owner = static_cast<const void*>(this), completion = std::move(completion)] {
        std::vector<NowPlayingClient> clients;
        for (const std::string& name : bus->playerNames()) {
            const BusDictionary root = bus->properties(name, rootInterface);
            auto record = std::make_shared<NowPlayingClientRecord>();
            record->key = name;
            if (auto entry = textOf(root, "DesktopEntry"); entry && !entry->empty())
                record->bundleIdentifier = *entry;
            if (auto identity = textOf(root, "Identity"); identity && !identity->empty())
                record->displayName = *identity;
            record->processIdentifier = bus->processIdentifier(name);
            record->owner = owner;
            clients.push_back(std::move(record));
        }
        completion(std::move(clients));
    });
}

void MprisMediaRemote::getNowPlayingInfoForClient(const NowPlayingClient& client, const MediaOrigin&, int,
                                                  Completion<std::optional<InfoDictionary>> completion)
{
    if (!client) {
        completion(std::nullopt);
        return;
    }
    detach([bus = m_bus, name = client->key, completion = std::move(completion)] {
        const BusDictionary player = bus->properties(name, playerInterface);
        if (player.empty()) {
            completion(std::nullopt);
            return;
        }
        completion(infoFrom(bus->properties(name, rootInterface), player, SystemProbeTiming().now()));
    });
}

void MprisMediaRemote::getNowPlayingInfo(Completion<std::optional<InfoDictionary>> completion)
{
    detach([bus = m_bus, completion = std::move(completion)] {
        const auto player = bus->primaryPlayer();
        if (!player || player->player.empty()) {
            completion(std::nullopt);
            return;
        }
        completion(infoFrom(player->root, player->player, SystemProbeTiming().now()));
    });
}

void MprisMediaRemote::getSupportedCommands(Completion<std::vector<CommandDescription>> completion)
{
    detach([bus = m_bus, completion = std::move(completion)] {
        std::vector<CommandDescription> commands;
        const auto player = bus->primaryPlayer();
        if (player && booleanOf(player->player, "CanControl").value_or(true)) {
            if (player->player.contains("LoopStatus"))
                commands.push_back({commandChangeRepeatMode, {repeatModeOff, repeatModeOne, repeatModeAll}, {}});
            if (player->player.contains("Shuffle"))
                commands.push_back({commandChangeShuffleMode, {}, {shuffleModeOff, shuffleModeOn}});
        }
        completion(std::move(commands));
    });
}

void MprisMediaRemote::getNowPlayingApplicationDisplayID(Completion<std::optional<std::string>> completion)
{
    detach([bus = m_bus, completion = std::move(completion)] {
        const auto player = bus->primaryPlayer();
        std::optional<std::string> entry = player ? textOf(player->root, "DesktopEntry") : std::nullopt;
        completion(entry && !entry->empty() ? entry : std::nullopt);
    });
}

void MprisMediaRemote::setRepeatMode(int mode)
{
    const auto player = m_bus->primaryPlayer();
    if (!player)
        return;
    const char* status = mode == repeatModeOne ? "Track" : mode == repeatModeAll ? "Playlist" : "None";
    m_bus->setProperty(player->name, "LoopStatus", DBUS_TYPE_STRING, &status);
}

void MprisMediaRemote::setShuffleMode(int mode)
{
    const auto player = m_bus->primaryPlayer();
    if (!player)
        return;
    const dbus_bool_t on = mode == shuffleModeOn ? TRUE : FALSE;
    m_bus->setProperty(player->name, "Shuffle", DBUS_TYPE_BOOLEAN, &on);
}

} // namespace quaymark::probe
