#include "Quaymark/Services/AppUninstall/AppUninstallTestSupport.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/AppUninstall/Run/AppUninstallRun.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

class AppUninstallRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FullDiskAccessSnapshot effective;
        effective.effectiveState = FullDiskAccessEffectiveState::effective;
        effective.generation = fullDiskAccess.snapshot().generation + 1;
        fullDiskAccess.apply(effective);
        flow.setAppBackgroundActivityEnabled([this] { return daemonAllowedAtPress; });
        flow.setOpenPermissionsPage([this](const PermissionActionRequest&) { ++pagesOpened; });
        entry = makeUninstallFile(dir.filePath("applications/editor.desktop"));
        makeRun();
    }

    // A fresh window's run for the application.
    void makeRun()
    {
        AppUninstallTarget target;
        target.id = entry;
        target.name = "Editor";
        target.appURL = QUrl::fromLocalFile(entry);
        run = std::make_unique<AppUninstallRun>(target, environment());
        run->setOnFinish([this] { ++finishes; });
        QObject::connect(run.get(), &AppUninstallRun::changed, [this] { started = started || run->isDeleting(); });
    }

    AppUninstallRun::Environment environment()
    {
        AppUninstallRun::Environment result;
        result.permissionFlow = &flow;
        result.batch.moves.recycler = recycler;
        result.batch.moves.helper = &helper;
        result.batch.moves.scheduler = &scheduler;
        result.batch.moves.fileQueue = &queue;
        result.batch.moves.effectiveUserID = geteuid();
        result.batch.permissionState = [this] { return AppUninstallPermissionState{daemonEnabledAtBatch, true}; };
        result.batch.requiresHelper = [this](const AppUninstallItem&) { return itemsNeedHelper; };
        result.refreshTrashInfoSoon = [this] { ++trashRefreshes; };
        result.presentation = [] { return QuaymarkWindowPresentationContext{}; };
        return result;
    }

    // Lists and selects the items, presses "Move to Trash" and waits for the run to end.
    void press(const QList<AppUninstallItem>& listed, const QSet<QString>& selected)
    {
        run->setItems(listed);
        run->setSelectedIDs(selected);
        pressAgain();
    }
    void pressAgain()
    {
        started = false;
        run->requestUninstall();
        for (int i = 0; i < 3000; ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(Duration(10));
            if (started && !run->isDeleting())
                return;
            if (!started && i > 20)
                return; // the flow did not start the run
            QThread::usleep(200);
        }
        ADD_FAILURE() << "the run never ended";
    }

    QStringList listedIDs() const
    {
        QStringList ids;
        for (const AppUninstallItem& item : run->items())
            ids.append(QFileInfo(item.path).fileName());
        return ids;
    }
    QStringList names(const QSet<QString>& ids) const
    {
        QStringList result;
        for (const QString& id : ids)
            result.append(QFileInfo(id).fileName());
        result.sort();
        return result;
    }
    QStringList failedNames() const
    {
        QStringList result;
        for (const AppUninstallFailure& failure : run->failures())
            result.append(QFileInfo(failure.path).fileName());
        return result;
    }

    QTemporaryDir dir;
    ManualScheduler scheduler;
    SerialQueue queue{QStringLiteral("uninstall-run-test")};
    std::shared_ptr<UninstallScriptedRecycler> recycler = std::make_shared<UninstallScriptedRecycler>();
    UninstallScriptedHelper helper;
    FullDiskAccessSnapshotStore fullDiskAccess;
    bool daemonAllowedAtPress = true;
    bool daemonEnabledAtBatch = true;
    // Whether the chosen items are not the user's to move (they go to the helper first).
    bool itemsNeedHelper = true;
    int pagesOpened = 0;
    PermissionFlowCoordinator flow{{nullptr, nullptr, &fullDiskAccess, &scheduler, {}, {}}};
    QString entry;
    std::unique_ptr<AppUninstallRun> run;
    bool started = false;
    int finishes = 0;
    int trashRefreshes = 0;
};

TEST_F(AppUninstallRunTest, TheListLosesOnlyWhatWasMovedOrIsGone)
{
    using Act = UninstallScriptedRecycler::Act;
    struct Case {
        const char* name;
        QStringList files;    // made before the press; a name ending in "/" is a folder
        QStringList listed;   // the listed items, the first character "?" marks a possible one
        QStringList refused;  // refused by the Trash
        QStringList remaining;
        QStringList reselected;
        QStringList failed;
        int counted;
        bool complete;
    };
    const Case cases[] = {
        {"a folder and an item inside it", {"cfg/", "cfg/inner.txt"}, {"cfg", "cfg/inner.txt"}, {}, {}, {}, {}, 1, true},
        // The inner item never moved: it stays listed with its folder.
        {"an item inside a folder that failed", {"cfg/", "cfg/inner.txt", "cache.bin"}, {"cfg", "cfg/inner.txt", "cache.bin"},
         {"cfg"}, {"cfg", "inner.txt"}, {"cfg", "inner.txt"}, {"cfg"}, 2, false},
        {"an item already gone", {"kept.txt"}, {"gone.txt", "kept.txt"}, {}, {}, {}, {}, 2, true},
        {"every target failing", {"a.txt", "p.txt"}, {"a.txt", "?p.txt"}, {"a.txt", "p.txt"}, {"a.txt", "p.txt"}, {"a.txt"},
         {"a.txt", "p.txt"}, 2, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir home;
        for (const QString& file : c.files)
            file.endsWith('/') ? (void)QDir().mkpath(home.filePath(file)) : (void)makeUninstallFile(home.filePath(file));
        QList<AppUninstallItem> listed;
        QSet<QString> selected;
        for (QString name : c.listed) {
            const bool possible = name.startsWith('?');
            if (possible)
                name.remove(0, 1);
            listed.append(uninstallItem(home.filePath(name), !possible));
            selected.insert(home.filePath(name));
        }
        recycler->act = [&](const QString& path) {
            return c.refused.contains(QDir(home.path()).relativeFilePath(path)) ? Act::refuse : Act::move;
        };
        finishes = 0;
        makeRun();
        press(listed, selected);
        EXPECT_EQ(listedIDs(), c.remaining) << c.name;
        EXPECT_EQ(names(run->selectedIDs()), c.reselected) << c.name;
        EXPECT_EQ(failedNames(), c.failed) << c.name;
        EXPECT_EQ(run->deletingCompletedCount(), c.counted) << c.name;
        EXPECT_EQ(run->didCompleteDeletion(), c.complete) << c.name;
        EXPECT_EQ(finishes, 1) << c.name;
        EXPECT_FALSE(run->isDeleting()) << c.name;
    }
    EXPECT_EQ(trashRefreshes, int(std::size(cases)));
}

TEST_F(AppUninstallRunTest, ARetryRunsWhileTheWindowIsOpenAndItsItemsExistEvenWithTheEntryGone)
{
    const QString leftover = makeUninstallFile(dir.filePath("config/editor/settings.json"));
    bool refuseLeftover = true;
    recycler->act = [&](const QString& path) {
        return refuseLeftover && path == leftover ? UninstallScriptedRecycler::Act::refuse : UninstallScriptedRecycler::Act::move;
    };
    press({uninstallItem(entry), uninstallItem(leftover)}, {entry, leftover});
    ASSERT_FALSE(QFileInfo::exists(entry));
    ASSERT_EQ(failedNames(), QStringList{"settings.json"});
    refuseLeftover = false;
    pressAgain(); // the entry is gone, the leftover still there: the press goes on
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(run->didCompleteDeletion());

    const QString another = makeUninstallFile(dir.filePath("cache/editor.bin"));
    run->windowClosed();
    recycler->asked.clear();
    press({uninstallItem(another)}, {another});
    EXPECT_TRUE(recycler->asked.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(another));
}

TEST_F(AppUninstallRunTest, AMissingRightStopsTheRunBeforeAnyItemIsTouched)
{
    const QString leftover = makeUninstallFile(dir.filePath("config/editor.conf"));
    daemonAllowedAtPress = false; // the flow blocks the press and guides
    press({uninstallItem(leftover)}, {leftover});
    EXPECT_FALSE(started);
    EXPECT_EQ(pagesOpened, 1);
    daemonAllowedAtPress = true;
    for (const auto& [enabled, healthy] : {std::pair{false, true}, std::pair{true, false}}) {
        daemonEnabledAtBatch = enabled; // lost between the flow's check and the batch's own
        helper.healthy = healthy;
        finishes = 0;
        pressAgain();
        EXPECT_TRUE(started);
        EXPECT_FALSE(run->isDeleting());
        EXPECT_EQ(run->deletingCompletedCount(), 0);
        EXPECT_EQ(finishes, 0);
        EXPECT_TRUE(recycler->asked.isEmpty());
        EXPECT_EQ(run->items().size(), 1);
    }
}

TEST_F(AppUninstallRunTest, TheUsersOwnItemsMoveWithoutTheHelpersDaemon)
{
    const QString leftover = makeUninstallFile(dir.filePath("config/own.conf"));
    itemsNeedHelper = false;
    daemonAllowedAtPress = false;
    daemonEnabledAtBatch = false;
    helper.healthy = false;
    press({uninstallItem(leftover)}, {leftover});
    EXPECT_TRUE(started) << "the flow asks for no helper the items do not need";
    EXPECT_EQ(pagesOpened, 0);
    EXPECT_TRUE(run->didCompleteDeletion());
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(AppUninstallRun::requiredPermissions({uninstallItem(leftover)}, environment().batch),
              QList<QuaymarkPermission>{QuaymarkPermission::fullDiskAccess()});
    itemsNeedHelper = true;
    EXPECT_EQ(AppUninstallRun::requiredPermissions({uninstallItem(leftover)}, environment().batch).size(), 2);
}

TEST_F(AppUninstallRunTest, OneEntryListedUnderTwoSpellingsIsMovedOnce)
{
    const QString real = makeUninstallFile(dir.filePath("real/editor.conf"));
    ASSERT_EQ(symlink(QFile::encodeName(dir.filePath("real")).constData(), QFile::encodeName(dir.filePath("alias")).constData()), 0);
    const QString alias = dir.filePath("alias/editor.conf");
    recycler->act = [](const QString&) { return UninstallScriptedRecycler::Act::refuse; };
    press({uninstallItem(real), uninstallItem(alias)}, {real, alias});
    EXPECT_EQ(recycler->asked.size(), 1);
    EXPECT_EQ(run->failures().size(), 2);
    EXPECT_EQ(run->items().size(), 2);
}

} // namespace
