#include "Services/Permissions/PermissionProbeAnswer.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(PermissionProbeAnswers, OnlyTheExactWordsOfAChildCount)
{
    const std::pair<QByteArray, TCCPermissionStatus> table[] = {
        {"allowed", TCCPermissionStatus::allowed},
        {"denied", TCCPermissionStatus::denied},
        {"unknown", TCCPermissionStatus::unknown},
        {"", TCCPermissionStatus::unknown},
        {"allowed\n", TCCPermissionStatus::unknown},
        {" denied", TCCPermissionStatus::unknown},
        {"Allowed", TCCPermissionStatus::unknown},
        {"allowedallowed", TCCPermissionStatus::unknown},
        {QByteArray("allowed\0", 8), TCCPermissionStatus::unknown},
        {"notDetermined", TCCPermissionStatus::unknown},
    };
    for (const auto& [text, expected] : table) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(PermissionProbeAnswers::statusFromText(text), expected);
    }
}

TEST(PermissionProbeAnswers, ExitStatusesMapOnlyWhenTheChildExited)
{
    struct Row {
        bool exited;
        int status;
        TCCPermissionStatus expected;
    };
    const Row table[] = {
        {true, 0, TCCPermissionStatus::allowed},       {true, 1, TCCPermissionStatus::denied},
        {true, 2, TCCPermissionStatus::unknown},       {true, 3, TCCPermissionStatus::notDetermined},
        {true, 4, TCCPermissionStatus::unknown},       {true, -1, TCCPermissionStatus::unknown},
        {true, 255, TCCPermissionStatus::unknown},     {false, 0, TCCPermissionStatus::unknown},
        {false, 1, TCCPermissionStatus::unknown},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(PermissionProbeAnswers::statusFromExit(row.exited, row.status), row.expected);
    }
}

} // namespace
