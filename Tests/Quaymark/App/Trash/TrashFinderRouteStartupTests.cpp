#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Support/OwnTrashFolder.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/Trash/TrashService.hpp"

#include <QDir>
#include <QFile>

// The program started on the demo desktop without Full Disk Access: the Trash summary is the
// simulated Finder's answer over the user's Trash folder while Finder may be scripted, and
// unavailable (not failed, not stale) once it may not.

using namespace quaymark;
using namespace std::chrono_literals;

namespace trash_finder_route_startup_test {

class TrashFinderRouteStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        trashFiles = TrashService::userTrashDirectory();
        ASSERT_TRUE(QDir::cleanPath(trashFiles).startsWith(QDir::cleanPath(QDir::tempPath())));
        for (const auto& [name, size] : {std::pair{"minutes.txt", 300}, std::pair{"album/cover.png", 1200}}) {
            QDir().mkpath(QFileInfo(trashFiles + "/" + name).path());
            QFile file(trashFiles + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, 'x'));
        }
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
        desktop->setAutomationPermission(platform::fileManagerBundleIdentifier, platform::PermissionStatus::Allowed);
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        quaymark::testing::removeOwnTrash(trashFiles);
    }
    bool settleUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 200 && !condition(); ++i) {
            waitUntil(condition, 20);
            QCoreApplication::processEvents();
            scheduler.advance(100ms);
            QCoreApplication::processEvents();
        }
        return condition();
    }

    AppState* state = nullptr;
    QString trashFiles;
};

TEST_F(TrashFinderRouteStartup, TheSummaryIsFindersAnswerWhileItMayBeScripted)
{
    ASSERT_TRUE(platform.fileManagerScripting);
    ASSERT_TRUE(settleUntil([&] { return state->trashInfo().itemCount == 2; })) << state->trashInfo().itemCount;
    EXPECT_EQ(state->trashInfo().totalBytes, 1500);
    EXPECT_FALSE(state->isTrashInfoUnavailable());

    desktop->setAutomationPermission(platform::fileManagerBundleIdentifier, platform::PermissionStatus::Denied);
    state->refreshTrashInfo();
    EXPECT_TRUE(settleUntil([&] { return state->isTrashInfoUnavailable(); }));
}

TEST_F(TrashFinderRouteStartup, TheDrawersListingAsksTheProgramsFinderOffTheMainThread)
{
    TrashService::ReadSources sources;
    sources.userTrash = trashFiles;
    sources.permissions = platform.permissions.get();
    sources.finder = platform.fileManagerScripting.get();
    const TrashItemsReadResult listed
        = offMainThread([&] { return TrashService::items(FullDiskAccessSnapshot::unavailable(), sources); });
    ASSERT_TRUE(listed.list());
    ASSERT_EQ(listed.list()->size(), 2);
    EXPECT_EQ(listed.list()->at(0).name, "album");
    EXPECT_TRUE(listed.list()->at(0).isDirectory);
    EXPECT_EQ(listed.list()->at(0).bytes, std::nullopt) << "Finder gives no size for a folder";
    EXPECT_EQ(listed.list()->at(1).name, "minutes.txt");
    EXPECT_EQ(listed.list()->at(1).bytes, 300);

    desktop->setAutomationPermission(platform::fileManagerBundleIdentifier, platform::PermissionStatus::NotDetermined);
    EXPECT_TRUE(offMainThread([&] { return TrashService::items(FullDiskAccessSnapshot::unavailable(), sources); }).isUnavailable());
}

} // namespace trash_finder_route_startup_test
