#include "HelperRequestDispatcher.hpp"

#include "AppTrashHelperErrorCode.hpp"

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

} // namespace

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
        settings.lookUpUser = [kept, lookUp = m_settings.lookUpUser](uid_t uid) -> std::optional<AppTrashHelperUser> {
            if (kept->user && kept->uid == uid)
                return kept->user;
            auto user = lookUp(uid);
            if (user) {
                kept->uid = uid;
                kept->user = user;
            }
            return user;
        };
    }
    settings.authorize = [this, &connection](std::string_view) {
        return m_authorizer(connection.peer) && !connection.clientHasHungUp();
    };
    settings.journal = [this, &pid](std::string_view line) { m_journal(std::string(line) + pid); };
    AppTrashHelperService service(connection.peer.uid, std::move(settings));
    return encodedReply(service.handle(*request));
}

} // namespace quaymark::helper
