#include "HelperRequestDispatcher.hpp"

#include "AppTrashHelperErrorCode.hpp"

#include "AppTrashHelperFileDescriptor.hpp"
#include "AppTrashHelperRecordFields.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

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

namespace {

constexpr const char* questionsFileName = "questions.kept";
constexpr std::string_view questionsHeader = "quaymark questions 1\n";
constexpr std::int64_t minuteNs = 60'000'000'000;
constexpr std::size_t maximumQuestionUids = 4096;

std::int64_t sinceBootNs()
{
    struct timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

void HelperRequestDispatcher::keepQuestionsIn(int folderFd)
{
    std::lock_guard lock(m_questionsLock);
    m_questionsFolder = folderFd;
    const AppTrashHelperFileDescriptor file(::openat(folderFd, questionsFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status{};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || status.st_size > 1 << 20)
        return;
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    if (::read(file.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || !bytes.starts_with(questionsHeader))
        return;
    std::string_view in(bytes);
    in.remove_prefix(questionsHeader.size());
    const std::int64_t now = sinceBootNs();
    std::size_t uids = 0;
    if (!appTrashHelperTakeNumber(in, uids) || uids > maximumQuestionUids)
        return;
    std::map<uid_t, std::deque<std::int64_t>> read;
    for (std::size_t index = 0; index < uids; ++index) {
        uid_t uid = 0;
        std::size_t count = 0;
        if (!appTrashHelperTakeNumber(in, uid) || !appTrashHelperTakeNumber(in, count) || count > questionsPerUidAndMinute)
            return;
        auto& asked = read[uid];
        for (std::size_t question = 0; question < count; ++question) {
            std::int64_t at = 0;
            if (!appTrashHelperTakeNumber(in, at))
                return;
            // A time still within the minute (one from before a reboot lies ahead of the clock).
            if (at <= now && now - at < minuteNs)
                asked.push_back(at);
        }
    }
    if (in.empty())
        m_questions = std::move(read);
}

void HelperRequestDispatcher::keepQuestionsLocked() const
{
    if (m_questionsFolder < 0)
        return;
    std::string out(questionsHeader);
    appTrashHelperAppendField(out, std::to_string(m_questions.size()));
    for (const auto& [uid, asked] : m_questions) {
        appTrashHelperAppendField(out, std::to_string(uid));
        appTrashHelperAppendField(out, std::to_string(asked.size()));
        for (const std::int64_t at : asked)
            appTrashHelperAppendField(out, std::to_string(at));
    }
    const std::string pending = std::string(questionsFileName) + ".pending";
    ::unlinkat(m_questionsFolder, pending.c_str(), 0);
    const AppTrashHelperFileDescriptor file(::openat(m_questionsFolder, pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen() || ::write(file.get(), out.data(), out.size()) != static_cast<ssize_t>(out.size())
        || ::renameat(m_questionsFolder, pending.c_str(), m_questionsFolder, questionsFileName) != 0)
        ::unlinkat(m_questionsFolder, pending.c_str(), 0);
}

bool HelperRequestDispatcher::takeQuestion(uid_t uid) const
{
    std::lock_guard lock(m_questionsLock);
    const std::int64_t now = sinceBootNs();
    auto& asked = m_questions[uid];
    while (!asked.empty() && now - asked.front() >= minuteNs)
        asked.pop_front();
    // A bounded table: uids not asked about this minute go first.
    if (m_questions.size() > maximumQuestionUids)
        std::erase_if(m_questions, [&](const auto& entry) { return entry.first != uid && (entry.second.empty() || now - entry.second.back() >= minuteNs); });
    if (asked.size() >= questionsPerUidAndMinute)
        return false;
    asked.push_back(now);
    keepQuestionsLocked();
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
