#include "HelperRequestDispatcher.hpp"

#include "AppTrashHelperErrorCode.hpp"

#include "AppTrashHelperFileDescriptor.hpp"
#include "AppTrashHelperRecordFields.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <mutex>

#include <array>

namespace quaymark::helper {

// The entries the administrator said yes to in a set's one question on this connection; each is
// taken by the one move of that very entry. Shared with moves whose threads may outlive a request.
struct HelperAnsweredEntries {
    std::mutex lock;
    std::vector<AppTrashHelperHeldEntry> entries;
    bool yes = false;
};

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

// What the handler keeps of a connection.
struct ConnectionState {
    ConnectionUser user;
    std::shared_ptr<HelperAnsweredEntries> answered = std::make_shared<HelperAnsweredEntries>();
};

// The entries of a set's one question, told from the moves' threads.
struct CollectedEntries {
    std::mutex lock;
    std::vector<AppTrashHelperHeldEntry> entries;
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

bool HelperRequestDispatcher::askOnce(const HelperConnectionView& connection, const Question& question) const
{
    const std::string who = "uid=" + std::to_string(connection.peer.uid) + " pid=" + std::to_string(connection.peer.pid);
    if (connection.enterAdministratorWait && !connection.enterAdministratorWait()) {
        m_journal("not asking the administrator about " + appTrashHelperJournalQuoted(question.path) + " for " + who
                  + ": a request of this uid already waits for an answer, or every place for one is taken");
        return false;
    }
    if (!takeQuestion(connection.peer.uid)) {
        if (connection.leaveAdministratorWait)
            connection.leaveAdministratorWait();
        m_journal("not asking the administrator about " + appTrashHelperJournalQuoted(question.path) + " for " + who + ": "
                  + std::to_string(questionsPerUidAndMinute) + " questions for this uid in the last minute");
        return false;
    }
    const bool yes = m_authorizer(connection.peer, question);
    if (connection.leaveAdministratorWait)
        connection.leaveAdministratorWait();
    return yes && !connection.clientHasHungUp();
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
    const bool moves = request->operation != AppTrashHelperOperation::healthCheck;
    AppTrashHelperServiceSettings settings = m_settings;
    if (moves && m_loadPackageFiles) {
        std::call_once(m_packageFilesLoaded, [this] { m_packageFiles = m_loadPackageFiles(); });
        settings.packageFiles = m_packageFiles;
    }
    if (moves && m_loadApplications) {
        std::call_once(m_applicationsLoaded, [this] { m_applications = m_loadApplications(); });
        settings.applications = m_applications;
    }
    auto state = std::static_pointer_cast<ConnectionState>(connection.handlerState);
    if (!state) {
        state = std::make_shared<ConnectionState>();
        connection.handlerState = state;
    }
    if (moves && m_settings.lookUpUser) {
        const std::shared_ptr<ConnectionUser> kept(state, &state->user);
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
    settings.authorize = [this, &connection](std::string_view path, std::optional<uid_t> owner) {
        return askOnce(connection, Question{std::string(path), ownerNamed(owner)});
    };
    settings.answeredBefore = [answered = state->answered](const AppTrashHelperHeldEntry& entry) -> std::optional<bool> {
        std::lock_guard lock(answered->lock);
        const auto found = std::ranges::find(answered->entries, entry);
        if (found == answered->entries.end())
            return std::nullopt;
        answered->entries.erase(found);
        return answered->yes;
    };
    settings.journal = [this, &pid](std::string_view line) { m_journal(std::string(line) + pid); };
    if (request->operation == AppTrashHelperOperation::askAboutItems)
        return encodedReply(askAboutItems(*request, std::move(settings), connection, *state->answered));
    AppTrashHelperService service(connection.peer.uid, std::move(settings));
    return encodedReply(service.handle(*request));
}

AppTrashHelperReply HelperRequestDispatcher::askAboutItems(const AppTrashHelperRequest& request, AppTrashHelperServiceSettings settings,
                                                       const HelperConnectionView& connection, HelperAnsweredEntries& answered) const
{
    // Each item checked as its move would be, up to the question; nothing moves.
    const auto collected = std::make_shared<CollectedEntries>();
    settings.collectQuestion = [collected](const AppTrashHelperHeldEntry& entry) {
        std::lock_guard lock(collected->lock);
        collected->entries.push_back(entry);
    };
    settings.authorize = nullptr;
    settings.answeredBefore = nullptr;
    const auto journal = settings.journal;
    settings.journal = nullptr;
    AppTrashHelperService service(connection.peer.uid, std::move(settings));
    for (const std::string& path : request.paths)
        (void)service.moveToTrash(path);
    std::vector<AppTrashHelperHeldEntry> entries;
    {
        std::lock_guard lock(collected->lock);
        entries = collected->entries;
    }
    const std::string line = "request=" + std::to_string(request.id) + " uid=" + std::to_string(connection.peer.uid) + " operation=askAboutItems items="
        + std::to_string(request.paths.size()) + " asking about " + std::to_string(entries.size());
    const auto answer = [&](AppTrashHelperErrorCode code, std::string_view why) {
        if (journal)
            journal(line + " result=" + std::string(appTrashHelperErrorCodeName(code)) + (why.empty() ? "" : ": " + std::string(why)));
        if (code == AppTrashHelperErrorCode::none) {
            AppTrashHelperReply reply{request.id, true, {}, AppTrashHelperErrorCode::none, {}};
            reply.operation = AppTrashHelperOperation::askAboutItems;
            return reply;
        }
        AppTrashHelperReply reply = appTrashHelperFailureReply(request.id, code, "移动这些项目需要管理员授权。");
        reply.operation = AppTrashHelperOperation::askAboutItems;
        return reply;
    };
    if (entries.empty())
        return answer(AppTrashHelperErrorCode::none, "no item needs an answer");
    // One question for them all, named as the checks hold them.
    Question question;
    std::vector<std::string> owners;
    for (const AppTrashHelperHeldEntry& entry : entries) {
        question.path += (question.path.empty() ? "" : ", ") + entry.path;
        const std::string owner = ownerNamed(entry.owner);
        if (std::ranges::find(owners, owner) == owners.end())
            owners.push_back(owner);
    }
    if (entries.size() > 1)
        question.path = std::to_string(entries.size()) + " items: " + question.path;
    for (const std::string& owner : owners)
        question.owner += (question.owner.empty() ? "" : ", ") + owner;
    const bool yes = askOnce(connection, question);
    {
        // A no is kept too: the moves of these entries are refused without asking again.
        std::lock_guard lock(answered.lock);
        answered.entries = std::move(entries);
        answered.yes = yes;
    }
    return yes ? answer(AppTrashHelperErrorCode::none, {}) : answer(AppTrashHelperErrorCode::permissionDenied, "not authorised");
}

} // namespace quaymark::helper
