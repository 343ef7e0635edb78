// libFuzzer target of the Claude app's session record, unread list and stored arrangement readers.

#include "Services/Conversations/Claude/ClaudeSessionService.hpp"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::ClaudeSessionService;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)ClaudeSessionService::Session::decode(bytes);
    (void)ClaudeSessionService::StoredUnreadState::decode(bytes);
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray());
    if (document.isObject()) {
        const QJsonObject prefs = document.object();
        (void)ClaudeSessionService::pinnedSessionIDs(prefs);
        (void)ClaudeSessionService::projectOrder(prefs);
        (void)ClaudeSessionService::customGroups(prefs);
    }
    return 0;
}
