#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/BackgroundReads.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Simulated/SimulatedVolumes.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Support/OwnTrashFolder.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

// The Trash, the volumes and pinned shortcuts in the program started on the demo desktop: the
// summary counts the user's real Trash folder, emptying deletes only what it holds, a volume is
// ejected and mounted again, the Trash shortcut opens the Trash drawer and a web shortcut whose
// page is open selects that tab instead of opening another.

using namespace quaymark;
using namespace std::chrono_literals;

namespace trash_startup_test {

void write(const QString& path, qsizetype bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

class TrashAndVolumesStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // The test run's own data folder (set by the test main), never the user's.
        const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        ASSERT_FALSE(dataHome.isEmpty());
        ASSERT_TRUE(QDir::cleanPath(dataHome).startsWith(QDir::cleanPath(QDir::tempPath())));
        trashFiles = TrashService::userTrashDirectory();
        ASSERT_TRUE(trashFiles.startsWith(QDir::cleanPath(dataHome)));
        const QString trash = QFileInfo(trashFiles).absolutePath();
        for (const auto& [name, size] : {std::pair{"notes.txt", 100}, std::pair{"photo.jpg", 2000}, std::pair{"draft.md", 30}}) {
            write(trashFiles + "/" + name, size);
            write(trash + "/info/" + name + ".trashinfo", 10);
        }
        outside = dataHome + "/keep-me/data.txt";
        write(outside, 5);

        // As on a machine with no browser installed, whatever this one has: no association list or
        // application folder of the system's names one, so no default browser is known and a web
        // shortcut's page is looked for in every browser of the demo. The type database stays.
        ASSERT_TRUE(systemFolders.isValid());
        const QString systemData = systemFolders.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(systemData));
        for (const QString& folder : qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(u':', Qt::SkipEmptyParts)) {
            if (QFileInfo(folder + QStringLiteral("/mime")).isDir()) {
                ASSERT_TRUE(QFile::link(folder + QStringLiteral("/mime"), systemData + QStringLiteral("/mime")));
                break;
            }
        }
        systemConfigDirs.emplace("XDG_CONFIG_DIRS", QFile::encodeName(systemFolders.filePath(QStringLiteral("config"))));
        systemDataDirs.emplace("XDG_DATA_DIRS", QFile::encodeName(systemData));

        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        for (int i = 0; i < 3; ++i) {
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            settle(1s);
        }
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        quaymark::testing::removeOwnTrash(trashFiles);
        QFile::remove(outside);
        systemDataDirs.reset();
        systemConfigDirs.reset();
    }
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    // Runs the event loop and the clock until the condition holds (a bounded number of rounds).
    bool settleUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 200 && !condition(); ++i) {
            waitUntil(condition, 20);
            settle(100ms);
        }
        return condition();
    }
    std::optional<RunningAppInfo> app(const QString& bundleIdentifier) const
    {
        for (const RunningAppInfo& candidate : state->runningApps())
            if (candidate.bundleIdentifier == bundleIdentifier)
                return candidate;
        return std::nullopt;
    }

    AppState* state = nullptr;
    QString trashFiles;
    QString outside;
    QTemporaryDir systemFolders;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> systemConfigDirs;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> systemDataDirs;
};

TEST_F(TrashAndVolumesStartup, TheSummaryCountsTheUsersTrashAndEmptyingDeletesOnlyWhatItHolds)
{
    ASSERT_TRUE(settleUntil([&] { return state->trashInfo().itemCount == 3; })) << state->trashInfo().itemCount;
    EXPECT_EQ(state->trashInfo().totalBytes, 2130);
    EXPECT_FALSE(state->isTrashInfoUnavailable());

    // A file put into the Trash while the program runs is counted through the folder's watch.
    write(trashFiles + "/late.bin", 70);
    ASSERT_TRUE(settleUntil([&] { return state->trashInfo().itemCount == 4; })) << state->trashInfo().itemCount;
    EXPECT_EQ(state->trashInfo().totalBytes, 2200);

    state->emptyTrash();
    ASSERT_TRUE(settleUntil([&] { return state->trashInfo().itemCount == 0 && QDir(trashFiles).isEmpty(); }));
    EXPECT_EQ(state->trashInfo().totalBytes, 0);
    EXPECT_TRUE(QDir(QFileInfo(trashFiles).absolutePath() + "/info").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_TRUE(QFileInfo::exists(outside)) << "nothing outside the Trash is touched";
    settle(1s);
    EXPECT_EQ(state->trashInfo().itemCount, 0) << "the fresh read agrees";
}

// Through the program's wiring: once the demo disk (whose Trash cannot be watched) is ejected, the
// refresh ticks find the user's watched Trash unchanged and read it no more; a file trashed is
// read once more and counted.
TEST_F(TrashAndVolumesStartup, RefreshTicksReadTheWatchedTrashOnlyAfterAChange)
{
    BackgroundReads* reads = delegate->backgroundReads();
    ASSERT_NE(reads, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !state->mountedVolumes().isEmpty(); }));
    std::optional<MountedVolumeService::EjectResult> result;
    state->eject(state->mountedVolumes().first(), [&](MountedVolumeService::EjectResult r) { result = r; });
    ASSERT_TRUE(settleUntil([&] { return result && desktop->volumes().mountedVolumes().isEmpty(); }));
    // Twelve ticks in a row that read nothing (each tick's work finished before the next).
    const auto readsNoMore = [&] {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const quint64 before = reads->trashReadsMade();
            for (int tick = 0; tick < 12; ++tick) {
                SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
                settle(1s);
            }
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            QCoreApplication::processEvents();
            if (reads->trashReadsMade() == before)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(readsNoMore());
    EXPECT_EQ(state->trashInfo().itemCount, 3);

    const quint64 before = reads->trashReadsMade();
    write(trashFiles + "/late.bin", 70);
    ASSERT_TRUE(settleUntil([&] { return state->trashInfo().itemCount == 4; })) << state->trashInfo().itemCount;
    EXPECT_GT(reads->trashReadsMade(), before);
    EXPECT_TRUE(readsNoMore());
    EXPECT_EQ(state->trashInfo().itemCount, 4);
}

TEST_F(TrashAndVolumesStartup, TheDemoDiskIsEjectedAndMountedAgain)
{
    ASSERT_TRUE(settleUntil([&] { return !state->mountedVolumes().isEmpty(); }));
    const MountedVolumeInfo backup = state->mountedVolumes().first();
    EXPECT_EQ(backup.name, "Backup");
    ASSERT_TRUE(backup.isMounted());

    std::optional<MountedVolumeService::EjectResult> result;
    state->eject(backup, [&](MountedVolumeService::EjectResult r) { result = r; });
    ASSERT_TRUE(settleUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->didEject);
    EXPECT_TRUE(desktop->volumes().mountedVolumes().isEmpty());
    EXPECT_EQ(state->recentVolumeIDs().value(0), backup.id);

    // Still listed (the physical disk), unmounted; opening it mounts it again.
    ASSERT_EQ(state->mountedVolumes().size(), 1);
    const MountedVolumeInfo ejected = state->mountedVolumes().first();
    ASSERT_FALSE(ejected.isMounted());
    state->open(ejected);
    ASSERT_TRUE(settleUntil([&] { return !state->mountedVolumes().isEmpty() && state->mountedVolumes().first().isMounted(); }));
    EXPECT_EQ(desktop->volumes().mountedVolumes().size(), 1);
}

TEST_F(TrashAndVolumesStartup, TheTrashShortcutOpensTheTrashDrawer)
{
    const auto& drawer = state->seams().trashDrawer;
    ASSERT_NE(drawer, nullptr) << "the program installs the drawer";
    EXPECT_FALSE(drawer->isVisible());
    ShortcutItem shortcut = ShortcutItem::empty();
    shortcut.value = TrashShortcut::address;
    shortcut.kind = ShortcutKind::scheme;
    state->launch(shortcut);
    ASSERT_TRUE(settleUntil([&] { return drawer->isVisible(); }));
}

TEST_F(TrashAndVolumesStartup, AWebShortcutWhosePageIsOpenSelectsThatTab)
{
    const auto edge = app(QStringLiteral("com.microsoft.edgemac"));
    ASSERT_TRUE(edge.has_value());
    ASSERT_FALSE(edge->windows.isEmpty());
    WindowInfo window = edge->windows.first();
    AccessibilityTabScanTarget target;
    target.ownerPID = edge->pid;
    target.windows = {window};
    const auto service = state->accessibilityTabsService();
    ASSERT_NE(service, nullptr);
    const AccessibilityTabsSnapshot read =
        offMainThread([&] { return service->snapshot({target}, fullDiskAccessStore.snapshot()); });
    ASSERT_TRUE(read.tabsByWindowID.contains(window.id));
    GenericWindowTabsInfo tabs = read.tabsByWindowID.value(window.id);
    // The addresses, as the program's address reads add them to the tab rows.
    const auto* browserWindow = desktop->browserWindowFor(window.id);
    ASSERT_NE(browserWindow, nullptr);
    for (GenericTabInfo& tab : tabs.tabs) {
        if (tab.index >= 0 && tab.index < browserWindow->tabs.size())
            tab.url = browserWindow->tabs[tab.index].url;
    }
    auto published = state->genericTabsByWindowID();
    published.insert(window.id, tabs);
    state->setGenericTabsByWindowID(published);
    const auto chosen = std::find_if(tabs.tabs.cbegin(), tabs.tabs.cend(),
                                     [](const GenericTabInfo& t) { return !t.isSelected && t.url && !t.url->isEmpty(); });
    ASSERT_NE(chosen, tabs.tabs.cend());
    const qsizetype tabCount = browserWindow->tabs.size();
    int opened = 0;
    QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, state, [&](const QUrl&, const QString&) { ++opened; });

    ShortcutItem shortcut = ShortcutItem::empty();
    shortcut.value = *chosen->url;
    shortcut.kind = ShortcutKind::url;
    state->launch(shortcut);
    // The selection goes through the browser's serial queue and the worker pool: each round lets
    // both finish what they hold, until the tab is the active one (at most two minutes).
    const auto selected = [&] {
        const auto* now = desktop->browserWindowFor(window.id);
        return now && now->activeTabIndex - 1 == chosen->index;
    };
    QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!selected() && !deadline.hasExpired()) {
        settle(Duration(0));
        state->browserInteractionCoordinator()->serializedFuture(edge->pid, [] { return 0; }).waitForFinished();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        waitUntil(selected, 20);
    }
    settle(Duration(0));

    browserWindow = desktop->browserWindowFor(window.id);
    ASSERT_NE(browserWindow, nullptr);
    EXPECT_EQ(browserWindow->activeTabIndex - 1, chosen->index) << "the open tab is the browser's active one";
    EXPECT_EQ(browserWindow->tabs.size(), tabCount) << "no second copy of the page";
    EXPECT_EQ(opened, 0) << "nothing went to the workspace";
}

} // namespace trash_startup_test
