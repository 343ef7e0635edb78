#include "AppTrashHelperTestFolder.hpp"
#include "HelperRequestDispatcher.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::helper;
using quaymark::testing::HelperTestFolder;

namespace {

// The reply the dispatcher gives one move on the connection.
std::optional<AppTrashHelperReply> dispatchedMove(const HelperRequestDispatcher& dispatcher, const HelperConnectionView& connection,
                                                  std::uint64_t id, const std::string& path)
{
    const auto record = encodeAppTrashHelperRequest({id, AppTrashHelperOperation::trashItem, path});
    if (!record)
        return std::nullopt;
    const auto reply = dispatcher(*record, connection);
    if (!reply)
        return std::nullopt;
    const auto decoded = decodeAppTrashHelperReply(*reply);
    return decoded ? std::optional<AppTrashHelperReply>(*decoded) : std::nullopt;
}

} // namespace

// The requester's user entry is looked up on a connection's first move and kept for the others
// of that connection; another connection looks it up again, and a failed lookup is not kept.
TEST(HelperRequestDispatcher, TheRequestersUserEntryIsLookedUpOncePerConnection)
{
    HelperTestFolder folder;
    for (const char* name : {"a", "b", "c", "d"})
        folder.makeFile(std::string("/home/u/.config/") + name);
    auto settings = folder.settings();
    int lookups = 0;
    bool known = false;
    settings.lookUpUser = [&lookups, &known, inner = settings.lookUpUser](uid_t uid) -> std::optional<AppTrashHelperUser> {
        ++lookups;
        return known ? inner(uid) : std::nullopt;
    };
    const HelperRequestDispatcher dispatcher(settings, [](const HelperPeer&, const HelperRequestDispatcher::Question&) { return false; }, [](const std::string&) {});
    HelperPeer peer;
    peer.uid = ::geteuid();
    const HelperConnectionView first{peer, -1};
    const auto unknown = dispatchedMove(dispatcher, first, 1, "/home/u/.config/a");
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->ok);
    known = true;
    for (const auto& [id, path] : {std::pair{2u, "/home/u/.config/a"}, std::pair{3u, "/home/u/.config/b"}}) {
        const auto reply = dispatchedMove(dispatcher, first, id, path);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->ok) << reply->message;
    }
    EXPECT_EQ(lookups, 2);
    const HelperConnectionView second{peer, -1};
    const auto other = dispatchedMove(dispatcher, second, 4, "/home/u/.config/c");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->ok) << other->message;
    EXPECT_EQ(lookups, 3);
}
