#include "AppTrashHelperTestFolder.hpp"
#include "HelperRequestDispatcher.hpp"

#include <gtest/gtest.h>

#include <filesystem>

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

// A set's one question names the entries that need an answer as the checks hold them, and counts
// once. After a yes each of those entries moves without another question, each still checked on
// its own: an entry put in one's place since is asked about anew. After a no they are refused
// without asking again.
TEST(HelperRequestDispatcher, ASetsOneQuestionCoversExactlyTheEntriesItNamed)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "the administrator says yes" : "the administrator says no");
        HelperTestFolder folder;
        folder.applications = {{"/usr/share/applications/app.desktop", "/opt/App/bin/app", "/opt/App/bin/app"}};
        std::vector<std::string> items;
        for (int index = 0; index < 8; ++index) {
            items.push_back("/opt/App/share/item" + std::to_string(index));
            folder.makeFile(items.back());
        }
        folder.makeFile("/home/u/.config/own");
        std::vector<HelperRequestDispatcher::Question> questions;
        const HelperRequestDispatcher dispatcher(
            folder.settings(),
            [&](const HelperPeer&, const HelperRequestDispatcher::Question& question) {
                questions.push_back(question);
                return yes;
            },
            [](const std::string&) {});
        HelperPeer peer;
        peer.uid = ::geteuid();
        const HelperConnectionView connection{peer, -1};

        AppTrashHelperRequest ask{1, AppTrashHelperOperation::askAboutItems, {}};
        ask.paths = items;
        ask.paths.push_back("/home/u/.config/own");
        const auto asked = dispatcher(encodeAppTrashHelperRequest(ask).value(), connection);
        ASSERT_TRUE(asked);
        const auto answer = decodeAppTrashHelperReply(*asked);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, AppTrashHelperOperation::askAboutItems);
        EXPECT_EQ(answer->ok, yes);
        ASSERT_EQ(questions.size(), 1u);
        std::string named = "8 items: ";
        for (const std::string& item : items)
            named += (item == items.front() ? "" : ", ") + item;
        EXPECT_EQ(questions[0].path, named) << "the user's own item needs no answer";
        EXPECT_NE(questions[0].owner.find("uid " + std::to_string(::geteuid())), std::string::npos) << questions[0].owner;
        for (const std::string& item : items)
            EXPECT_TRUE(folder.exists(item)) << "asking moves nothing";

        // The last one is replaced by another file since the question.
        folder.makeFile("/opt/App/share/other", "put in its place");
        std::filesystem::rename(folder.host("/opt/App/share/other"), folder.host(items.back()));
        for (std::size_t index = 0; index < items.size(); ++index) {
            const auto reply = dispatchedMove(dispatcher, connection, index + 2, items[index]);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->ok, yes) << items[index] << ": " << reply->message;
            EXPECT_EQ(folder.exists(items[index]), !yes) << items[index];
        }
        // Only the replaced entry was asked about again; a no refused the others unasked.
        ASSERT_EQ(questions.size(), 2u);
        EXPECT_EQ(questions.back().path, items.back());
    }
}
