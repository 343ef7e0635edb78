#include "App/TabPreviews/BrowserTabPreviewRecorderWiring.hpp"

#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Foundation/SharedPoolJobs.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Services/Permissions/ScreenRecordingStatusCache.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "X11/X11DesktopPermissions.hpp"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>

using namespace quaymark;

namespace {

// Permissions read from the system each time, as a platform without a fixed answer does.
class SystemReadPermissions final : public platform::Permissions {
public:
    platform::PermissionStatus status(platform::PrivacyPermission) const override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offMainReads;
        return platform::PermissionStatus::Allowed;
    }
    platform::PermissionStatus automationStatus(const QString&) const override { return platform::PermissionStatus::Unknown; }

    mutable std::atomic<int> offMainReads{0};
};

struct RepeatedStartCase {
    const char* name;
    // The permissions the program's platform carries.
    std::function<std::shared_ptr<platform::Permissions>(const std::shared_ptr<platform::SimulatedDesktop>&)> permissions;
    bool effective;
    bool inPlace;
};

class BrowserTabPreviewRecorderWiring : public ::testing::TestWithParam<RepeatedStartCase> {
protected:
    void TearDown() override { ScreenRecordingSystemReader::statusCache().invalidate(); }

    // Lets the pool's reads and their answers on the main thread finish.
    static void settle()
    {
        EXPECT_TRUE(waitUntil([] { return SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(0)); }));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

// The refresh loop starts the recorder at every one-second tick, also while the panel is hidden;
// a started recorder only re-reads Screen Recording then. Where that answer is fixed (X11) or in
// the process's memory (the demo desktop), the re-read costs no job on the pool.
TEST_P(BrowserTabPreviewRecorderWiring, ARepeatedStartReadsAFixedScreenRecordingAnswerWithoutThePool)
{
    const RepeatedStartCase& c = GetParam();
    platform::SimulatedDesktopState state;
    state.permissions.screenRecording = platform::PermissionStatus::Denied;
    auto desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
    quaymark::BrowserTabPreviewRecorderWiring::Sources sources;
    sources.platform = desktop->platform();
    sources.platform.permissions = c.permissions(desktop);
    QtScheduler scheduler;
    sources.scheduler = &scheduler;
    const std::shared_ptr<BrowserTabPreviewRecorder> recorder = quaymark::BrowserTabPreviewRecorderWiring::make(sources);

    recorder->start();
    settle();
    ASSERT_TRUE(recorder->isRunning());
    EXPECT_EQ(recorder->isScreenRecordingEffective(), c.effective);

    for (int tick = 0; tick < 5; ++tick) {
        ScreenRecordingSystemReader::statusCache().invalidate(); // each tick a fresh reading
        const quint64 posted = SharedPoolJobs::posted();
        recorder->start();
        EXPECT_EQ(SharedPoolJobs::posted() - posted, c.inPlace ? 0u : 1u) << "tick " << tick;
        settle();
        EXPECT_EQ(recorder->isScreenRecordingEffective(), c.effective) << "tick " << tick;
    }
    if (auto* system = dynamic_cast<SystemReadPermissions*>(sources.platform.permissions.get())) {
        EXPECT_GE(system->offMainReads.load(), 1) << "read on the pool";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, BrowserTabPreviewRecorderWiring,
    ::testing::Values(
        RepeatedStartCase{"X11", [](const auto& desktop) {
                              return std::make_shared<platform::X11DesktopPermissions>(desktop->platform().permissions, QString());
                          }, true, true},
        RepeatedStartCase{"Demo", [](const auto& desktop) { return desktop->platform().permissions; }, false, true},
        RepeatedStartCase{"SystemRead", [](const auto&) { return std::make_shared<SystemReadPermissions>(); }, true, false}),
    [](const ::testing::TestParamInfo<RepeatedStartCase>& info) { return std::string(info.param.name); });

} // namespace
