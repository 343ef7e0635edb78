#include "Views/AppUninstall/AppUninstallConfirmationView.hpp"

#include "Quaymark/Views/AppUninstall/AppUninstallRunGate.hpp"
#include "Quaymark/Views/AppUninstall/AppUninstallTestItems.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Views/AppUninstall/AppUninstallItemRow.hpp"
#include "Views/AppUninstall/AppUninstallSelectionBox.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

using namespace quaymark;

namespace {

AppUninstallTarget confirmationTarget(const QString& path)
{
    LaunchpadAppInfo app;
    app.id = path;
    app.name = QStringLiteral("Notes");
    app.appURL = QUrl::fromLocalFile(path);
    return AppUninstallTarget(app);
}

AppUninstallScanUpdate confirmationUpdate(QList<AppUninstallItem> items, bool finished)
{
    AppUninstallScanUpdate update;
    update.items = std::move(items);
    update.status = QStringLiteral("Searched");
    update.isFinished = finished;
    return update;
}

// The scan and the run the window drives, scripted by the test.
struct ScriptedUninstall {
    QList<AppUninstallWindowFlow::ScanUpdateHandler> scans;
    QList<std::weak_ptr<void>> scanHandles;
    QHash<QString, QString> failingPaths; // path -> message
    QList<QStringList> runs;
    AppUninstallRunGate gate; // a run waits for it when `waits`
    bool waits = false;
    std::optional<AppUninstallRunStop> stop;

    AppUninstallWindowFlow flow()
    {
        AppUninstallWindowFlow flow;
        flow.scanUpdates = [this](const AppUninstallTarget&, AppUninstallWindowFlow::ScanUpdateHandler onUpdate) {
            scans.append(std::move(onUpdate));
            auto handle = std::make_shared<int>(0);
            scanHandles.append(handle);
            return std::shared_ptr<void>(handle);
        };
        flow.moveItemsToTrash = [this](QList<AppUninstallItem> items, AppUninstallWindowFlow::PermissionRequest,
                                       AppUninstallWindowFlow::ItemFinished onItemFinished) -> QCoro::Task<AppUninstallRunResult> {
            QStringList paths;
            for (const AppUninstallItem& item : items)
                paths << item.path;
            runs.append(paths);
            if (waits)
                co_await qCoro(&gate, &AppUninstallRunGate::opened);
            if (stop)
                co_return std::unexpected(*stop);
            QList<AppUninstallFailure> failures;
            for (const AppUninstallItem& item : items) {
                std::optional<AppUninstallFailure> failure;
                if (failingPaths.contains(item.path)) {
                    failure = AppUninstallFailure{item.id, item.path, failingPaths.value(item.path), std::nullopt};
                    failures.append(*failure);
                }
                onItemFinished(item, failure);
            }
            co_return failures;
        };
        return flow;
    }
};

class AppUninstallConfirmationViewTest : public ::testing::Test {
protected:
    std::unique_ptr<AppUninstallConfirmationView> makeView(PermissionFlowCoordinator* permissionFlow = nullptr)
    {
        AppUninstallConfirmationView::Dependencies dependencies;
        dependencies.flow = uninstall.flow();
        dependencies.permissionFlow = permissionFlow;
        dependencies.reveal = [this](const QUrl& url) {
            revealed.append(url);
            return true;
        };
        dependencies.lowerWindow = [this] { ++lowered; };
        dependencies.refreshTrashInfoSoon = [this] { ++trashRefreshes; };
        dependencies.trashFilesFolder = QStringLiteral("/trash/files");
        dependencies.existsAtPath = [this](const QString& path) { return present.contains(path); };
        auto view = std::make_unique<AppUninstallConfirmationView>(
            confirmationTarget("/apps/notes.desktop"), QImage(), [this] { ++finished; }, [this] { ++closed; }, std::move(dependencies));
        view->show();
        return view;
    }
    static QStringList rowIDs(const AppUninstallConfirmationView& view)
    {
        QStringList ids;
        for (AppUninstallItemRow* row : view.rows())
            ids << row->fields().item.id;
        return ids;
    }

    ScriptedUninstall uninstall;
    QSet<QString> present{QStringLiteral("/apps/notes.desktop")};
    QList<QUrl> revealed;
    int lowered = 0;
    int trashRefreshes = 0;
    int finished = 0;
    int closed = 0;
};

TEST_F(AppUninstallConfirmationViewTest, ShowsTheScanningViewAtOnceAndTheListAsUpdatesComeIn)
{
    auto view = makeView();
    ASSERT_EQ(uninstall.scans.size(), 1) << "the scan starts when the window is made";
    EXPECT_EQ(view->size(), QSize(760, 560));
    EXPECT_EQ(view->headerSizeLabel()->text(), QStringLiteral("Scanning"));
    EXPECT_FALSE(view->moveToTrashButton()->isEnabled());

    uninstall.scans.last()(confirmationUpdate({uninstallTestItem("/h/a"), uninstallTestItem("/h/b", AppUninstallRisk::possible)}, false));
    EXPECT_TRUE(view->list()->isVisible()) << "the list shows while scanning";
    EXPECT_EQ(rowIDs(*view), (QStringList{"/h/a", "/h/b"}));
    EXPECT_FALSE(view->moveToTrashButton()->isEnabled()) << "until the finished update";
    EXPECT_FALSE(view->allSelectionButton()->isEnabled());
    EXPECT_TRUE(view->summaryCertainLabel()->accessibleName().startsWith(QStringLiteral("1 confirmed")));
    EXPECT_TRUE(view->summaryPossibleLabel()->accessibleName().startsWith(QStringLiteral("1 possible")));

    uninstall.scans.last()(confirmationUpdate({uninstallTestItem("/h/a"), uninstallTestItem("/h/b", AppUninstallRisk::possible)}, true));
    EXPECT_TRUE(view->moveToTrashButton()->isEnabled());
    EXPECT_TRUE(view->allSelectionButton()->isEnabled());
    // Rows: the last has no divider; a check box click toggles through the view.
    ASSERT_EQ(view->rows().size(), 2);
    EXPECT_TRUE(view->rows().first()->fields().showsDivider);
    EXPECT_FALSE(view->rows().last()->fields().showsDivider);
    QTest::mouseClick(view->row(QStringLiteral("/h/b"))->checkBox(), Qt::LeftButton);
    EXPECT_TRUE(view->model().selectedIDs().contains(QStringLiteral("/h/b")));
    EXPECT_TRUE(view->row(QStringLiteral("/h/b"))->checkBox()->isSelected());
    EXPECT_TRUE(view->allSelectionButton()->isSelected());
}

TEST_F(AppUninstallConfirmationViewTest, ScanAgainCancelsTheRunningScanAndIgnoresItsLateUpdates)
{
    auto view = makeView();
    uninstall.scans.last()(confirmationUpdate({uninstallTestItem("/h/a")}, false));
    ASSERT_EQ(view->rows().size(), 1);
    QTest::mouseClick(view->rescanButton(), Qt::LeftButton);
    ASSERT_EQ(uninstall.scans.size(), 2);
    EXPECT_TRUE(uninstall.scanHandles.first().expired()) << "the old scan was let go";
    EXPECT_TRUE(view->rows().isEmpty());
    EXPECT_EQ(view->headerSizeLabel()->text(), QStringLiteral("Scanning"));
    uninstall.scans.first()(confirmationUpdate({uninstallTestItem("/h/old")}, true));
    EXPECT_TRUE(view->rows().isEmpty()) << "nothing of the old scan is applied";
    EXPECT_TRUE(view->model().isScanning());
    uninstall.scans.last()(confirmationUpdate({}, true));
    EXPECT_EQ(view->model().screen(), AppUninstallConfirmationModel::Screen::empty);
}

TEST_F(AppUninstallConfirmationViewTest, MoveToTrashRunsTheSelectionAndEndsOnTheCompletionScreen)
{
    auto view = makeView();
    present << QStringLiteral("/h/a") << QStringLiteral("/h/b");
    uninstall.scans.last()(confirmationUpdate({uninstallTestItem("/h/a"), uninstallTestItem("/h/b"),
                                               uninstallTestItem("/h/c", AppUninstallRisk::possible)},
                                              true));
    uninstall.waits = true;
    QTest::mouseClick(view->moveToTrashButton(), Qt::LeftButton);
    ASSERT_EQ(uninstall.runs.size(), 1);
    EXPECT_EQ(uninstall.runs.first(), (QStringList{"/h/a", "/h/b"})) << "the selection at the click";
    EXPECT_EQ(view->headerSizeLabel()->text(), QStringLiteral("Uninstalling"));
    EXPECT_EQ(view->deletingDetailLabel()->text(), QStringLiteral("Preparing files. Please wait."));
    EXPECT_FALSE(view->rescanButton()->isEnabled());
    for (AppUninstallItemRow* row : view->rows()) {
        EXPECT_FALSE(row->checkBox()->isEnabled()) << "check boxes wait for the run";
        EXPECT_TRUE(row->revealButton()->isEnabled()) << "reveal still works";
    }
    uninstall.gate.open();
    QDeadlineTimer deadline(10000);
    while (!view->model().didCompleteDeletion() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(view->model().didCompleteDeletion());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(trashRefreshes, 1);
    EXPECT_TRUE(view->rescanButton()->isHidden()) << "no rescan after a completed run";
    EXPECT_EQ(view->shownFooter()->findChildren<QPushButton*>(), QList<QPushButton*>{view->doneButton()}) << "only Done";
    QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
}

TEST_F(AppUninstallConfirmationViewTest, FailuresShowInTheirRowsAndARunOutlivesItsWindow)
{
    auto view = makeView();
    present << QStringLiteral("/h/a") << QStringLiteral("/h/b");
    uninstall.scans.last()(confirmationUpdate({uninstallTestItem("/h/a"), uninstallTestItem("/h/b")}, true));
    uninstall.failingPaths.insert(QStringLiteral("/h/b"), QStringLiteral("The file is in use."));
    view->requestUninstall();
    ASSERT_FALSE(view->model().isDeleting());
    EXPECT_EQ(rowIDs(*view), QStringList{"/h/b"});
    AppUninstallItemRow* row = view->row(QStringLiteral("/h/b"));
    EXPECT_EQ(row->failureLabel()->text(), QStringLiteral("The file is in use."));
    EXPECT_TRUE(row->failureLabel()->isVisibleTo(row));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(view->model().didCompleteDeletion());

    // Again, closing the window while the run waits: the run ends and reports all the same.
    uninstall.failingPaths.clear();
    uninstall.waits = true;
    view->requestUninstall();
    ASSERT_TRUE(view->model().isDeleting());
    view.reset();
    uninstall.gate.open();
    QDeadlineTimer deadline(10000);
    while (finished < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(finished, 2);
}

TEST_F(AppUninstallConfirmationViewTest, AnInterruptedRunGoesBackToTheListUnchanged)
{
    auto view = makeView();
    present << QStringLiteral("/h/a");
    uninstall.scans.last()(confirmationUpdate({uninstallTestItem("/h/a")}, true));
    uninstall.stop = AppUninstallRunStop{AppUninstallRunStop::Kind::permissionOpenedSettings, {}};
    view->requestUninstall();
    EXPECT_FALSE(view->model().isDeleting());
    EXPECT_EQ(rowIDs(*view), QStringList{"/h/a"});
    EXPECT_EQ(finished, 0) << "no result, no onFinish";
    uninstall.stop = AppUninstallRunStop{AppUninstallRunStop::Kind::error, QStringLiteral("disk gone")};
    view->requestUninstall();
    ASSERT_EQ(view->model().failures().size(), 1);
    EXPECT_EQ(view->model().failures().first().id, QStringLiteral("/apps/notes.desktop"));
    EXPECT_EQ(view->model().failures().first().message, QStringLiteral("Couldn't move to Trash: disk gone"));
    EXPECT_EQ(finished, 0);
}

TEST_F(AppUninstallConfirmationViewTest, RevealFindsTheItemWhereItIsAndLowersTheWindow)
{
    auto view = makeView();
    const AppUninstallItem item = uninstallTestItem("/h/.config/notes");
    struct Case {
        const char* what;
        QSet<QString> present;
        QString revealed;
    };
    const Case cases[] = {
        {"at its path", {"/h/.config/notes"}, "/h/.config/notes"},
        {"already in the Trash", {"/trash/files/notes"}, "/trash/files/notes"},
        {"nowhere: its own path", {}, "/h/.config/notes"},
    };
    for (const Case& c : cases) {
        present = c.present;
        EXPECT_EQ(view->existingRevealURL(item), QUrl::fromLocalFile(c.revealed)) << c.what;
    }
    uninstall.scans.last()(confirmationUpdate({item}, true));
    QTest::mouseClick(view->row(item.id)->revealButton(), Qt::LeftButton);
    EXPECT_EQ(lowered, 1);
    ASSERT_EQ(revealed.size(), 1);
}

TEST_F(AppUninstallConfirmationViewTest, ARetryRunsForTheLeftoversAfterTheApplicationsEntryWentToTheTrash)
{
    FullDiskAccessSnapshotStore store;
    FullDiskAccessSnapshot effective;
    effective.effectiveState = FullDiskAccessEffectiveState::effective;
    effective.generation = store.snapshot().generation + 1;
    store.apply(effective);
    PermissionFlowCoordinator::Dependencies gate;
    gate.fullDiskAccessStore = &store;
    PermissionFlowCoordinator coordinator(gate);

    auto view = makeView(&coordinator);
    present = {QStringLiteral("/h/.config/notes")}; // the entry itself is gone
    uninstall.scans.last()(confirmationUpdate({uninstallTestItem("/h/.config/notes")}, true));
    view->requestUninstall();
    QDeadlineTimer deadline(10000);
    while (uninstall.runs.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(uninstall.runs.size(), 1) << "the request stays valid while the window is open and its items exist";
}

} // namespace
