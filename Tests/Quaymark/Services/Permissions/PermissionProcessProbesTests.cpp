#include "Services/Permissions/PermissionProcessProbes.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

PermissionStatusReader reading(TCCPermissionStatus status, int* calls = nullptr)
{
    return [status, calls] {
        if (calls)
            ++*calls;
        return status;
    };
}

TEST(PermissionProcessProbes, TextProbesAnswerOneWordWithoutLineEnd)
{
    const QStringList fullDisk{"Quaymark", "--quaymark-full-disk-access-status"};
    const QStringList screen{"Quaymark", "--quaymark-screen-recording-status"};
    const std::pair<TCCPermissionStatus, QByteArray> table[] = {
        {TCCPermissionStatus::allowed, "allowed"},
        {TCCPermissionStatus::denied, "denied"},
        {TCCPermissionStatus::notDetermined, "unknown"},
        {TCCPermissionStatus::unknown, "unknown"},
    };
    for (const auto& [status, text] : table) {
        EXPECT_EQ(FullDiskAccessProcessProbe::answer(fullDisk, reading(status)), (PermissionProbeAnswer{text, 0}));
        EXPECT_EQ(ScreenRecordingProcessProbe::answer(screen, reading(status)), (PermissionProbeAnswer{text, 0}));
    }
}

TEST(PermissionProcessProbes, AbsentSwitchReadsNothing)
{
    int calls = 0;
    const QStringList plain{"Quaymark", "--quaymark-full-disk-access-statusX", "-platform", "offscreen"};
    EXPECT_EQ(FullDiskAccessProcessProbe::answer(plain, reading(TCCPermissionStatus::allowed, &calls)), std::nullopt);
    EXPECT_EQ(ScreenRecordingProcessProbe::answer(plain, reading(TCCPermissionStatus::allowed, &calls)), std::nullopt);
    EXPECT_EQ(AutomationPermissionProcessProbe::answer(plain, [&](const QString&) {
                  ++calls;
                  return TCCPermissionStatus::allowed;
              }),
              std::nullopt);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(PermissionProcessProbes::isRequested(plain));
    EXPECT_TRUE(PermissionProcessProbes::isRequested({"Quaymark", "x", "--quaymark-automation-status"}));
}

TEST(PermissionProcessProbes, AutomationProbeAnswersByExitStatus)
{
    const std::pair<TCCPermissionStatus, int> table[] = {
        {TCCPermissionStatus::allowed, 0},
        {TCCPermissionStatus::denied, 1},
        {TCCPermissionStatus::notDetermined, 3},
        {TCCPermissionStatus::unknown, 2},
    };
    for (const auto& [status, exitStatus] : table) {
        QString asked;
        const auto reply = AutomationPermissionProcessProbe::answer(
            {"Quaymark", "--quaymark-automation-status", "com.google.Chrome", "ignored"}, [&](const QString& target) {
                asked = target;
                return status;
            });
        EXPECT_EQ(reply, (PermissionProbeAnswer{{}, exitStatus}));
        EXPECT_EQ(asked, QStringLiteral("com.google.Chrome"));
    }
    EXPECT_EQ(AutomationPermissionProcessProbe::answer({"Quaymark", "--quaymark-automation-status"},
                                                       [](const QString&) { return TCCPermissionStatus::allowed; }),
              (PermissionProbeAnswer{{}, 2}));
}

} // namespace
