#include "HelperRequestDispatcher.hpp"

#include "AppTrashHelperErrorCode.hpp"

#include <pwd.h>

#include <array>

namespace quaymark::helper {

namespace {

std::vector<std::uint8_t> encodedReply(const AppTrashHelperReply& reply)
{
    auto bytes = encodeAppTrashHelperReply(reply);
    if (bytes)
        return std::move(*bytes);
    auto fallback = encodeAppTrashHelperReply(appTrashHelperFailureReply(reply.id, AppTrashHelperErrorCode::io, {}));
    return fallback ? std::move(*fallback) : std::vector<std::uint8_t>{};
}

// The requester's user entry, looked up on the connection's first move and kept while it lives
// (a bounded time, as its process keeps the groups it started with): each lookup asks every
// source of the user database, most of a move's own cost.
struct ConnectionUser {
    uid_t uid = 0;
    std::optional<AppTrashHelperUser> user;
};

// "name (uid N)", or "uid N" without a name in the user database.
std::string ownerNamed(std::optional<uid_t> owner)
{
    if (!owner)
        return "an unknown owner";
    struct passwd entry{};
    struct passwd* found = nullptr;
    std::array<char, 16384> buffer{};
    if (::getpwuid_r(*owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name && found->pw_name[0])
        return std::string(found->pw_name) + " (uid " + std::to_string(*owner) + ")";
    return "uid " + std::to_string(*owner);
}

} // namespace

bool HelperRequestDispatcher::takeQuestion(uid_t uid) const
{
    std::lock_guard lock(m_questionsLock);
    const auto now = std::chrono::steady_clock::now();
    auto& asked = m_questions[uid];
    while (!asked.empty() && now - asked.front() >= std::chrono::minutes(1))
        asked.pop_front();
    // A bounded table: uids not asked about this minute go first.
    if (m_questions.size() > 4096)
        std::erase_if(m_questions, [&](const auto& entry) { return entry.first != uid && (entry.second.empty() || now - entry.second.back() >= std::chrono::minutes(1)); });
    if (asked.size() >= questionsPerUidAndMinute)
        return false;
    asked.push_back(now);
    return true;
}

HelperRequestDispatcher::HelperRequestDispatcher(AppTrashHelperServiceSettings settings, Authorizer authorizer, HelperJournal journal,
                                                 PackageFilesLoader packageFiles, ApplicationsLoader applications)
    : m_settings(std::move(settings)),
      m_authorizer(std::move(authorizer)),
      m_journal(std::move(journal)),
      m_loadPackageFiles(std::move(packageFiles)),
      m_loadApplications(std::move(applications))
{
}

std::optional<std::vector<std::uint8_t>> HelperRequestDispatcher::operator()(std::span<const std::uint8_t> record,
                                                                            const HelperConnectionView& connection) const
{
    const std::string pid = " pid=" + std::to_string(connection.peer.pid);
    const std::expected<AppTrashHelperRequest, AppTrashHelperMessageError> request = decodeAppTrashHelperRequest(record);
    if (!request) {
        m_journal("record refused uid=" + std::to_string(connection.peer.uid) + pid
                  + " message=" + std::string(appTrashHelperMessageErrorName(request.error())) + "; the connection is closed");
        return std::nullopt;
    }
    if (request->operation == AppTrashHelperOperation::trashItem && connection.clientHasHungUp()) {
        m_journal("request=" + std::to_string(request->id) + " uid=" + std::to_string(connection.peer.uid) + pid + " not carried out: the client hung up");
        return std::vector<std::uint8_t>{};
    }
    AppTrashHelperServiceSettings settings = m_settings;
    if (request->operation == AppTrashHelperOperation::trashItem && m_loadPackageFiles) {
        std::call_once(m_packageFilesLoaded, [this] { m_packageFiles = m_loadPackageFiles(); });
        settings.packageFiles = m_packageFiles;
    }
    if (request->operation == AppTrashHelperOperation::trashItem && m_loadApplications) {
        std::call_once(m_applicationsLoaded, [this] { m_applications = m_loadApplications(); });
        settings.applications = m_applications;
    }
    if (request->operation == AppTrashHelperOperation::trashItem && m_settings.lookUpUser) {
        auto kept = std::static_pointer_cast<ConnectionUser>(connection.handlerState);
        if (!kept) {
            kept = std::make_shared<ConnectionUser>();
            connection.handlerState = kept;
        }
        // The home is the user database's; the groups are the process's, as the kernel holds them.
        settings.lookUpUser = [kept, lookUp = m_settings.lookUpUser, groups = connection.peer.groups](uid_t uid) -> std::optional<AppTrashHelperUser> {
            std::optional<AppTrashHelperUser> user;
            if (kept->user && kept->uid == uid) {
                user = kept->user;
            } else {
                user = lookUp(uid);
                if (user) {
                    kept->uid = uid;
                    kept->user = user;
                }
            }
            if (user && groups && groups->known) {
                user->gid = groups->fsgid;
                user->groups = groups->groups;
            }
            return user;
        };
    }
    settings.authorize = [this, &connection, &pid](std::string_view path, std::optional<uid_t> owner) {
        const std::string who = "uid=" + std::to_string(connection.peer.uid) + pid;
        if (connection.enterAdministratorWait && !connection.enterAdministratorWait()) {
            m_journal("not asking the administrator about " + appTrashHelperJournalQuoted(path) + " for " + who
                      + ": a request of this uid already waits for an answer, or every place for one is taken");
            return false;
        }
        if (!takeQuestion(connection.peer.uid)) {
            if (connection.leaveAdministratorWait)
                connection.leaveAdministratorWait();
            m_journal("not asking the administrator about " + appTrashHelperJournalQuoted(path) + " for " + who + ": "
                      + std::to_string(questionsPerUidAndMinute) + " questions for this uid in the last minute");
            return false;
        }
        const bool yes = m_authorizer(connection.peer, Question{std::string(path), ownerNamed(owner)});
        if (connection.leaveAdministratorWait)
            connection.leaveAdministratorWait();
        return yes && !connection.clientHasHungUp();
    };
    settings.journal = [this, &pid](std::string_view line) { m_journal(std::string(line) + pid); };
    AppTrashHelperService service(connection.peer.uid, std::move(settings));
    return encodedReply(service.handle(*request));
}

} // namespace quaymark::helper
