#include "SessionFileMediaRemote.hpp"

#include "JsonText.hpp"
#include "ProbeTiming.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::probe {

namespace {

std::optional<std::string> readSmallFile(const std::string& path, std::size_t maximumBytes)
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return std::nullopt;
    std::optional<std::string> content;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)
        && static_cast<std::uint64_t>(status.st_size) <= maximumBytes) {
        std::string bytes;
        char chunk[16384];
        while (true) {
            const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                if (count == 0 && bytes.size() <= maximumBytes)
                    content = std::move(bytes);
                break;
            }
            bytes.append(chunk, static_cast<std::size_t>(count));
            if (bytes.size() > maximumBytes)
                break;
        }
    }
    ::close(descriptor);
    return content;
}

std::string textField(const JsonObject& object, std::string_view key)
{
    const auto it = object.find(key);
    const std::string* text = it == object.end() ? nullptr : it->second.string();
    return text ? *text : std::string();
}

std::optional<double> numberField(const JsonObject& object, std::string_view key)
{
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : it->second.number();
}

std::optional<bool> booleanField(const JsonObject& object, std::string_view key)
{
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : it->second.boolean();
}

} // namespace

std::optional<std::vector<FileMediaSession>> parseMediaSessions(std::string_view text, double now)
{
    const std::optional<JsonValue> document = parseJson(text);
    const JsonObject* root = document ? document->object() : nullptr;
    if (!root)
        return std::nullopt;
    std::vector<FileMediaSession> sessions;
    const auto list = root->find("mediaSessions");
    if (list == root->end())
        return sessions;
    const JsonArray* entries = list->second.array();
    if (!entries)
        return std::nullopt;
    // Names and process ids of the desktop's applications, for sessions that give none.
    std::map<std::string, std::pair<std::string, double>, std::less<>> applications;
    if (const auto apps = root->find("applications"); apps != root->end() && apps->second.array()) {
        for (const JsonValue& app : *apps->second.array()) {
            if (const JsonObject* object = app.object()) {
                if (std::string bundle = textField(*object, "bundleIdentifier"); !bundle.empty())
                    applications.try_emplace(std::move(bundle), textField(*object, "name"),
                                             numberField(*object, "pid").value_or(0));
            }
        }
    }
    for (const JsonValue& entry : *entries) {
        const JsonObject* object = entry.object();
        if (!object)
            continue;
        FileMediaSession session;
        session.bundleIdentifier = textField(*object, "bundleIdentifier");
        const auto app = applications.find(session.bundleIdentifier);
        session.name = textField(*object, "name");
        if (session.name.empty() && app != applications.end())
            session.name = app->second.first;
        const std::optional<double> pid = numberField(*object, "pid");
        session.processIdentifier =
            static_cast<std::int32_t>(pid ? *pid : app != applications.end() ? app->second.second : 0);
        InfoDictionary& info = session.info;
        for (const auto& [key, infoKey] : {std::pair{"title", info_key::title}, std::pair{"artist", info_key::artist},
                                           std::pair{"album", info_key::album}, std::pair{"url", info_key::assetUrl}}) {
            if (std::string value = textField(*object, key); !value.empty())
                info[infoKey] = InfoString{std::move(value)};
        }
        if (auto duration = numberField(*object, "duration"))
            info[info_key::duration] = InfoNumber{*duration};
        if (auto elapsed = numberField(*object, "elapsed")) {
            info[info_key::elapsedTime] = InfoNumber{*elapsed};
            info[info_key::timestamp] = InfoDate{now};
        }
        info[info_key::playbackRate] = InfoNumber{booleanField(*object, "playing").value_or(false) ? 1.0 : 0.0};
        if (!session.name.empty())
            info[info_key::applicationDisplayName] = InfoString{session.name};
        // "mode" is the session's playback mode; "listLoop" and "listShuffle" say which it offers.
        const std::string mode = textField(*object, "mode");
        session.canLoop = !mode.empty() || booleanField(*object, "listLoop").value_or(false);
        session.canShuffle = mode == "listShuffle" || booleanField(*object, "listShuffle").value_or(false);
        if (session.canLoop) {
            const int repeat = mode == "singleLoop" ? repeatModeOne : mode == "listLoop" ? repeatModeAll : repeatModeOff;
            info[info_key::repeatMode] = InfoNumber{static_cast<double>(repeat)};
        }
        if (session.canShuffle)
            info[info_key::shuffleMode] = InfoNumber{static_cast<double>(mode == "listShuffle" ? shuffleModeOn : shuffleModeOff)};
        sessions.push_back(std::move(session));
    }
    return sessions;
}

SessionFileMediaRemote::SessionFileMediaRemote(std::string path, std::function<double()> now)
    : m_path(std::move(path)), m_now(now ? std::move(now) : [] { return SystemProbeTiming().now(); })
{
}

bool SessionFileMediaRemote::has(Function function) const
{
    return function != Function::RegisterForNowPlayingNotifications;
}

std::vector<FileMediaSession> SessionFileMediaRemote::sessions() const
{
    const std::optional<std::string> text = readSmallFile(m_path, maximumSessionFileBytes);
    const double now = m_now();
    std::vector<FileMediaSession> sessions =
        text ? parseMediaSessions(*text, now).value_or(std::vector<FileMediaSession>{}) : std::vector<FileMediaSession>{};
    std::lock_guard guard(m_mutex);
    for (FileMediaSession& session : sessions) {
        if (session.info.contains(info_key::timestamp)) {
            const auto title = session.info.find(info_key::title);
            const std::string track = session.bundleIdentifier + '\n'
                                      + (title == session.info.end() ? std::string() : std::get<InfoString>(title->second).text);
            session.info[info_key::timestamp] = InfoDate{m_firstSeen.try_emplace(track, now).first->second};
        }
        const auto it = m_modes.find(session.bundleIdentifier);
        if (it == m_modes.end())
            continue;
        if (it->second.first && session.canLoop)
            session.info[info_key::repeatMode] = InfoNumber{static_cast<double>(*it->second.first)};
        if (it->second.second && session.canShuffle)
            session.info[info_key::shuffleMode] = InfoNumber{static_cast<double>(*it->second.second)};
    }
    return sessions;
}

std::optional<FileMediaSession> SessionFileMediaRemote::primary() const
{
    std::vector<FileMediaSession> all = sessions();
    for (FileMediaSession& session : all) {
        const auto rate = session.info.find(info_key::playbackRate);
        if (rate != session.info.end() && std::get<InfoNumber>(rate->second).value > 0)
            return std::move(session);
    }
    if (all.empty())
        return std::nullopt;
    return std::move(all.front());
}

void SessionFileMediaRemote::getNowPlayingClients(Completion<std::vector<NowPlayingClient>> completion)
{
    std::vector<NowPlayingClient> clients;
    const std::vector<FileMediaSession> all = sessions();
    for (std::size_t index = 0; index < all.size(); ++index) {
        auto record = std::make_shared<NowPlayingClientRecord>();
        record->key = std::to_string(index);
        if (!all[index].bundleIdentifier.empty())
            record->bundleIdentifier = all[index].bundleIdentifier;
        if (!all[index].name.empty())
            record->displayName = all[index].name;
        record->processIdentifier = all[index].processIdentifier;
        record->owner = this;
        clients.push_back(std::move(record));
    }
    completion(std::move(clients));
}

void SessionFileMediaRemote::getNowPlayingInfoForClient(const NowPlayingClient& client, const MediaOrigin&, int,
                                                        Completion<std::optional<InfoDictionary>> completion)
{
    std::vector<FileMediaSession> all = sessions();
    const std::size_t index = client ? static_cast<std::size_t>(std::strtoul(client->key.c_str(), nullptr, 10)) : 0;
    // The file may have changed since the list was read: the entry must still be the same player.
    if (!client || index >= all.size() || all[index].bundleIdentifier != client->bundleIdentifier.value_or("")) {
        completion(std::nullopt);
        return;
    }
    completion(std::move(all[index].info));
}

void SessionFileMediaRemote::getNowPlayingInfo(Completion<std::optional<InfoDictionary>> completion)
{
    std::optional<FileMediaSession> session = primary();
    completion(session ? std::optional<InfoDictionary>(std::move(session->info)) : std::nullopt);
}

void SessionFileMediaRemote::getSupportedCommands(Completion<std::vector<CommandDescription>> completion)
{
    std::vector<CommandDescription> commands;
    if (const auto session = primary()) {
        if (session->canLoop)
            commands.push_back({commandChangeRepeatMode, {repeatModeOff, repeatModeOne, repeatModeAll}, {}});
        if (session->canShuffle)
            commands.push_back({commandChangeShuffleMode, {}, {shuffleModeOff, shuffleModeOn}});
    }
    completion(std::move(commands));
}

void SessionFileMediaRemote::getNowPlayingApplicationDisplayID(Completion<std::optional<std::string>> completion)
{
    const auto session = primary();
    completion(session && !session->bundleIdentifier.empty() ? std::optional(session->bundleIdentifier)
                                                             : std::nullopt);
}

void SessionFileMediaRemote::setRepeatMode(int mode)
{
    if (const auto session = primary()) {
        std::lock_guard guard(m_mutex);
        m_modes[session->bundleIdentifier].first = mode;
    }
}

void SessionFileMediaRemote::setShuffleMode(int mode)
{
    if (const auto session = primary()) {
        std::lock_guard guard(m_mutex);
        m_modes[session->bundleIdentifier].second = mode;
    }
}

} // namespace quaymark::probe
