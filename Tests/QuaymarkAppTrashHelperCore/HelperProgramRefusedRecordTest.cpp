#include "HelperProgramHarness.hpp"

#include "AppTrashHelperConstants.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quaymark;
using quaymark::testing::HelperProgramHarness;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Step = HelperProgramHarness::Step;
using StepEnd = HelperProgramHarness::StepEnd;

Bytes encodedRequest(const AppTrashHelperRequest& request)
{
    return encodeAppTrashHelperRequest(request).value();
}

// A trash request for `path` whose bytes are changed by `change` after encoding.
template <typename Change>
Bytes alteredTrashRequest(const std::string& path, Change change)
{
    Bytes bytes = encodedRequest({5, AppTrashHelperOperation::trashItem, path});
    change(bytes);
    return bytes;
}

// A trash request carrying `pathBytes` as they stand, which the encoder would refuse.
Bytes rawTrashRequest(const std::string& pathBytes)
{
    Bytes bytes = encodedRequest({5, AppTrashHelperOperation::trashItem, "/"});
    bytes.resize(appTrashHelperMessageHeaderSize);
    for (std::size_t index = 0; index < 4; ++index)
        bytes.push_back(static_cast<std::uint8_t>(pathBytes.size() >> (8 * index)));
    bytes.insert(bytes.end(), pathBytes.begin(), pathBytes.end());
    return bytes;
}

struct RefusedRecord {
    std::string name;
    Bytes record;
    bool passDescriptor = false;
};

TEST(HelperProgramRefusedRecords, EachIsClosedUnansweredTouchesNothingAndTheHelperServesOn)
{
    HelperProgramHarness helper;
    ASSERT_TRUE(helper.isReady());
    const std::string victim = helper.home + "/.config/Victim";
    helper.makeFile(victim + "/settings.json", "{}");
    const AppTrashHelperRequest moveVictim{5, AppTrashHelperOperation::trashItem, victim};
    const Bytes valid = encodedRequest(moveVictim);

    const std::vector<RefusedRecord> rows = {
        {"8 KiB + 1", [&] { Bytes b = valid; b.resize(AppTrashHelperConstants::kMaxMessageBytes + 1, 'x'); return b; }()},
        {"64 KiB", [&] { Bytes b = valid; b.resize(64 * 1024, 'x'); return b; }()},
        {"a valid move passing a descriptor", valid, true},
        {"a health check passing a descriptor", encodedRequest({6, AppTrashHelperOperation::healthCheck, {}}), true},
        {"8 KiB + 1 passing a descriptor", [&] { Bytes b = valid; b.resize(AppTrashHelperConstants::kMaxMessageBytes + 1); return b; }(), true},
        {"short", Bytes(valid.begin(), valid.begin() + 8)},
        {"wrong magic", alteredTrashRequest(victim, [](Bytes& b) { b[0] ^= 0xFF; })},
        {"wrong version", alteredTrashRequest(victim, [](Bytes& b) { b[4] = 2; })},
        {"unknown kind", alteredTrashRequest(victim, [](Bytes& b) { b[6] = 9; })},
        {"length past the end", alteredTrashRequest(victim, [](Bytes& b) { ++b[16]; })},
        {"trailing bytes", alteredTrashRequest(victim, [](Bytes& b) { b.push_back(0); })},
        {"invalid UTF-8", rawTrashRequest(victim + "\xC3")},
        {"a NUL", rawTrashRequest(victim + std::string(1, '\0') + "x")},
        {"a path over 4,095 bytes", rawTrashRequest(victim + "/" + std::string(AppTrashHelperConstants::kMaxPathBytes, 'a'))},
    };
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();

    // Connection 0 stays open throughout, so the helper does not end between rows.
    std::vector<Step> steps{{0, AppTrashHelperRequest{1, AppTrashHelperOperation::healthCheck, {}}}};
    for (std::size_t index = 0; index < rows.size(); ++index) {
        Step refused{1, std::nullopt};
        refused.raw = rows[index].record;
        refused.passDescriptor = rows[index].passDescriptor;
        steps.push_back(refused);
        // A new connection's health check still answers 1.
        steps.push_back({2, AppTrashHelperRequest{100 + index, AppTrashHelperOperation::healthCheck, {}}});
        steps.push_back({2, std::nullopt});
    }
    const auto replies = helper.runAsServedUser(steps);
    ASSERT_EQ(replies.size(), 1 + 2 * rows.size()) << helper.journal();
    ASSERT_EQ(helper.lastStepEnds.size(), replies.size());
    ASSERT_TRUE(replies[0]);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(rows[index].name);
        const std::size_t refused = 1 + 2 * index;
        EXPECT_FALSE(replies[refused].has_value());
        EXPECT_EQ(helper.lastStepEnds[refused], StepEnd::closed) << helper.journal();
        const auto& health = replies[refused + 1];
        ASSERT_TRUE(health.has_value()) << helper.journal();
        EXPECT_EQ(health->operation, AppTrashHelperOperation::healthCheck);
        EXPECT_EQ(health->protocolVersion, 1);
        EXPECT_EQ(health->id, 100 + index);
    }
    // No file was touched, every passed descriptor was closed, and no move was ever tried.
    EXPECT_TRUE(helper.exists(victim + "/settings.json"));
    EXPECT_FALSE(helper.exists(helper.home + "/.local/share/Trash"));
    EXPECT_TRUE(helper.passedDescriptorClosed);
    EXPECT_EQ(helper.journal().find("operation=trashItem"), std::string::npos) << helper.journal();
    ASSERT_TRUE(helper.waitForExit());
    EXPECT_EQ(helper.exitCode(), 0);
}

TEST(HelperProgramRefusedRecords, TheSameMoveSentWellFormedDoesMoveTheFile)
{
    // The counterpart of the table above: the victim's move as a valid record does go through.
    HelperProgramHarness helper;
    ASSERT_TRUE(helper.isReady());
    const std::string victim = helper.home + "/.config/Victim";
    helper.makeFile(victim + "/settings.json", "{}");
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();
    const auto replies = helper.askAsServedUser({{5, AppTrashHelperOperation::trashItem, victim}});
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0]) << helper.journal();
    EXPECT_TRUE(replies[0]->ok) << replies[0]->message;
    EXPECT_FALSE(helper.exists(victim));
}

} // namespace
