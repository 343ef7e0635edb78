// The uninstall window's Move to Trash run through the uninstall service's batch, as the program
// wires it: the permission flow gates the click, the batch moves the selection, and the window's
// list keeps what did not move.
#include "Views/AppUninstall/AppUninstallConfirmationView.hpp"

#include "App/AppUninstall/AppUninstallWiring.hpp"
#include "AppTrashHelperMessage.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Quaymark/Services/AppUninstall/AppUninstallTestSupport.hpp"
#include "Services/AppUninstall/AppUninstallDirectRun.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

AppUninstallScanUpdate finishedScan(QList<AppUninstallItem> items)
{
    AppUninstallScanUpdate update;
    update.items = std::move(items);
    update.isFinished = true;
    return update;
}

class AppUninstallConfirmationBatchTest : public ::testing::Test {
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
        makeView();
    }

    // A fresh window for the application, its run the wiring's batch.
    void makeView()
    {
        AppUninstallTarget target;
        target.id = entry;
        target.name = "Editor";
        target.appURL = QUrl::fromLocalFile(entry);
        AppUninstallConfirmationView::Dependencies dependencies;
        dependencies.flow.scanUpdates = [this](const AppUninstallTarget&, AppUninstallWindowFlow::ScanUpdateHandler onUpdate) {
            scan = std::move(onUpdate);
            return std::shared_ptr<void>(std::make_shared<int>(0));
        };
        dependencies.flow.moveItemsToTrash = [this](QList<AppUninstallItem> items, AppUninstallWindowFlow::PermissionRequest requestPermission,
                                                    AppUninstallWindowFlow::ItemFinished onItemFinished) {
            return AppUninstallWiring::moveThroughBatch(std::move(items), std::move(requestPermission), std::move(onItemFinished), batch());
        };
        dependencies.permissionFlow = &flow;
        dependencies.permissionsFor = [this](const QList<AppUninstallItem>& items) {
            return AppUninstallService::requiredPermissions(items, batch());
        };
        dependencies.refreshTrashInfoSoon = [this] { ++trashRefreshes; };
        dependencies.existsAtPath = &AppUninstallDirectRun::existsAtPath;
        view.reset();
        view = std::make_unique<AppUninstallConfirmationView>(target, QImage(), [this] { ++finishes; }, [] {}, std::move(dependencies));
        view->show();
        QObject::connect(&view->model(), &AppUninstallConfirmationModel::changed, [this] { started = started || model().isDeleting(); });
    }
    AppUninstallConfirmationModel& model() const { return view->model(); }

    AppUninstallBatchEnvironment batch()
    {
        AppUninstallBatchEnvironment result;
        result.moves.recycler = recycler;
        result.moves.helper = &helper;
        result.moves.scheduler = &scheduler;
        result.moves.fileQueue = &queue;
        result.moves.effectiveUserID = geteuid();
        result.permissionState = [this] { return AppUninstallPermissionState{daemonEnabledAtBatch, true}; };
        result.requiresHelper = [this](const AppUninstallItem&) { return itemsNeedHelper; };
        return result;
    }

    // The scan lists the items, the user ticks the selected ones, clicks "Move to Trash" and
    // waits for the run to end.
    void press(const QList<AppUninstallItem>& listed, const QSet<QString>& selected)
    {
        ASSERT_TRUE(scan);
        scan(finishedScan(listed));
        for (const AppUninstallItem& item : listed)
            if (model().selectedIDs().contains(item.id) != selected.contains(item.id))
                model().toggleSelection(item.id);
        ASSERT_EQ(model().selectedIDs(), selected);
        pressAgain();
    }
    void pressAgain()
    {
        started = false;
        QTest::mouseClick(view->moveToTrashButton(), Qt::LeftButton);
        for (int i = 0; i < 3000; ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(Duration(10));
            if (started && !model().isDeleting())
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
        for (const AppUninstallItem& item : model().items())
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
        for (const AppUninstallFailure& failure : model().failures())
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
    AppUninstallWindowFlow::ScanUpdateHandler scan;
    std::unique_ptr<AppUninstallConfirmationView> view;
    bool started = false;
    int finishes = 0;
    int trashRefreshes = 0;
};

TEST_F(AppUninstallConfirmationBatchTest, TheListLosesOnlyWhatWasMovedOrIsGone)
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
        makeView();
        press(listed, selected);
        EXPECT_EQ(listedIDs(), c.remaining) << c.name;
        EXPECT_EQ(names(model().selectedIDs()), c.reselected) << c.name;
        EXPECT_EQ(failedNames(), c.failed) << c.name;
        EXPECT_EQ(model().deletingCompletedCount(), c.counted) << c.name;
        EXPECT_EQ(model().didCompleteDeletion(), c.complete) << c.name;
        EXPECT_EQ(finishes, 1) << c.name;
        EXPECT_FALSE(model().isDeleting()) << c.name;
    }
    EXPECT_EQ(trashRefreshes, int(std::size(cases)));
}

TEST_F(AppUninstallConfirmationBatchTest, AMissingRightStopsTheRunBeforeAnyItemIsTouched)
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
        EXPECT_FALSE(model().isDeleting());
        EXPECT_EQ(model().deletingCompletedCount(), 0);
        EXPECT_EQ(finishes, 0);
        EXPECT_TRUE(recycler->asked.isEmpty());
        EXPECT_EQ(model().items().size(), 1);
    }
}

TEST_F(AppUninstallConfirmationBatchTest, TheUsersOwnItemsMoveWithoutTheHelpersDaemon)
{
    const QString leftover = makeUninstallFile(dir.filePath("config/own.conf"));
    itemsNeedHelper = false;
    daemonAllowedAtPress = false;
    daemonEnabledAtBatch = false;
    helper.healthy = false;
    press({uninstallItem(leftover)}, {leftover});
    EXPECT_TRUE(started) << "the flow asks for no helper the items do not need";
    EXPECT_EQ(pagesOpened, 0);
    EXPECT_TRUE(model().didCompleteDeletion());
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(AppUninstallService::requiredPermissions({uninstallItem(leftover)}, batch()),
              QList<QuaymarkPermission>{QuaymarkPermission::fullDiskAccess()});
    itemsNeedHelper = true;
    EXPECT_EQ(AppUninstallService::requiredPermissions({uninstallItem(leftover)}, batch()).size(), 2);
}

// The items that go to the helper first are asked about in one question before any of them moves,
// however many they are; only a set too large for one record of the wire takes more, each of
// which the wire carries.
TEST_F(AppUninstallConfirmationBatchTest, ItemsGoingToTheHelperAreAskedAboutInOneQuestionBeforeAnyMoves)
{
    struct Case {
        int items;
        int nameBytes;
        int questions;
    };
    for (const Case c : {Case{8, 8, 1}, Case{300, 4, 2}, Case{40, 200, 2}}) {
        SCOPED_TRACE(std::to_string(c.items) + " items");
        helper.questions.clear();
        helper.movedByQuestion.clear();
        QList<AppUninstallItem> listed;
        QSet<QString> selected;
        QStringList paths;
        for (int index = 0; index < c.items; ++index) {
            const QString name = QString::number(index).rightJustified(c.nameBytes, u'0') + QStringLiteral(".conf");
            const QString path = makeUninstallFile(dir.filePath(QStringLiteral("system/") + name));
            listed.append(uninstallItem(path));
            selected.insert(path);
            paths.append(path);
        }
        makeView();
        press(listed, selected);
        EXPECT_TRUE(model().didCompleteDeletion());
        ASSERT_EQ(helper.questions.size(), c.questions);
        QStringList asked;
        for (qsizetype question = 0; question < helper.questions.size(); ++question) {
            EXPECT_EQ(helper.movedByQuestion[question], 0) << "asked before any moved";
            AppTrashHelperRequest request;
            request.operation = AppTrashHelperOperation::askAboutItems;
            for (const QString& path : helper.questions[question])
                request.paths.push_back(path.toStdString());
            EXPECT_TRUE(encodeAppTrashHelperRequest(request).has_value()) << "one record of the wire carries it";
            asked += helper.questions[question];
        }
        asked.sort();
        paths.sort();
        EXPECT_EQ(asked, paths);
    }
}

TEST_F(AppUninstallConfirmationBatchTest, OneEntryListedUnderTwoSpellingsIsMovedOnce)
{
    const QString real = makeUninstallFile(dir.filePath("real/editor.conf"));
    ASSERT_EQ(symlink(QFile::encodeName(dir.filePath("real")).constData(), QFile::encodeName(dir.filePath("alias")).constData()), 0);
    const QString alias = dir.filePath("alias/editor.conf");
    recycler->act = [](const QString&) { return UninstallScriptedRecycler::Act::refuse; };
    press({uninstallItem(real), uninstallItem(alias)}, {real, alias});
    EXPECT_EQ(recycler->asked.size(), 1);
    EXPECT_EQ(model().failures().size(), 2);
    EXPECT_EQ(model().items().size(), 2);
}

} // namespace
