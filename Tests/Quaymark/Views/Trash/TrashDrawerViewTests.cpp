#include "Localization/QuaymarkL10n.hpp"
// The Trash drawer's view over its model on a manual clock: which face and header control it
// shows, the row under the pointer, the hover-to-preview delay and the preview's new target when
// the list changes.
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/Trash/TrashDrawerModel.hpp"
#include "Views/Trash/TrashDrawerFileList.hpp"
#include "Views/Trash/TrashDrawerPreviewPane.hpp"
#include "Support/Panel/DrawerHoverButton.hpp"
#include "Views/Trash/TrashDrawerView.hpp"
#include "Views/Panel/QuickToolPermissionView.hpp"
#include "Views/Trash/TrashInlineConfirmation.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

using namespace quaymark;
using namespace std::chrono_literals;

namespace trash_drawer_view_test {

TrashItem trashItem(const QString& name)
{
    TrashItem item;
    item.url = QUrl::fromLocalFile(QStringLiteral("/trash/files/") + name);
    item.name = name;
    item.bytes = 10;
    return item;
}

QList<TrashItem> trashItems(int count)
{
    QList<TrashItem> items;
    for (int i = 0; i < count; ++i)
        items.append(trashItem(QStringLiteral("item-%1").arg(i)));
    return items;
}

struct ViewHarness {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;
    TrashItemsReadResult nextRead = TrashItemsReadResult::items({});
    std::vector<std::function<std::function<void()>()>> jobs;
    std::unique_ptr<TrashDrawerModel> model;
    std::unique_ptr<TrashDrawerView> view;
    bool mouseDown = false;
    int closes = 0;
    std::function<void(const TrashEmptyProgress&)> emptyProgress;

    ViewHarness()
    {
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        env.runModalAlert = [](QMessageBox&) { return 0; };
        state = std::make_unique<AppState>(std::move(env));
        TrashDrawerModel::Services services;
        services.items = [this](const FullDiskAccessSnapshot&) { return nextRead; };
        services.restore = [](const TrashItem&) { return TrashItemActionResult::succeeded; };
        services.deletePermanently = [](const TrashItem&) { return TrashItemActionResult::succeeded; };
        services.emptyTrash = [this](std::function<void(TrashCommandResult)>, std::function<void(const TrashEmptyProgress&)> progress) {
            emptyProgress = std::move(progress);
        };
        services.background = [this](std::function<std::function<void()>()> work) { jobs.push_back(std::move(work)); };
        services.scheduler = &scheduler;
        model = std::make_unique<TrashDrawerModel>(*state, std::move(services));
        TrashDrawerView::Actions actions;
        actions.close = [this] { ++closes; };
        actions.isMouseButtonDown = [this] { return mouseDown; };
        view = std::make_unique<TrashDrawerView>(*model, *state, scheduler, std::move(actions));
        view->resize(611, 700);
        view->show();
    }
    void runJobs()
    {
        while (!jobs.empty()) {
            auto work = jobs.front();
            jobs.erase(jobs.begin());
            work()();
        }
    }
    void read(QList<TrashItem> items)
    {
        model->setVisible(true);
        nextRead = TrashItemsReadResult::items(std::move(items));
        model->refresh();
        runJobs();
    }
    void hoverAt(double y)
    {
        TrashDrawerFileList* list = view->fileList();
        const QPointF at(100, y);
        QMouseEvent move(QEvent::MouseMove, at, list->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
    }
    QString previewedName() const { return view->previewedItem() ? view->previewedItem()->name : QString(); }
};

TEST(TrashDrawerView, RowUnderThePointerComesFromItsHeight)
{
    EXPECT_EQ(TrashDrawerFileList::rowIndex(29.9, 5), 0);
    EXPECT_EQ(TrashDrawerFileList::rowIndex(30, 5), 1);
    EXPECT_EQ(TrashDrawerFileList::rowIndex(149.9, 5), 4);
    EXPECT_EQ(TrashDrawerFileList::rowIndex(150, 5), std::nullopt) << "the bottom padding hovers nothing";
    EXPECT_EQ(TrashDrawerFileList::rowIndex(-1, 5), std::nullopt);
}

TEST(TrashDrawerView, APreviewFollowsOnlyTheRowThePointerRestsOn)
{
    ViewHarness h;
    h.read(trashItems(5));
    ASSERT_EQ(h.view->content(), TrashDrawerView::Content::list);
    EXPECT_EQ(h.previewedName(), "item-0") << "the first item without a previewed one";

    h.hoverAt(1 * 30 + 5); // row A
    h.scheduler.advance(100ms);
    h.hoverAt(2 * 30 + 5); // row B
    h.scheduler.advance(150ms);
    EXPECT_EQ(h.previewedName(), "item-0") << "A's timer was cancelled, B's has 0.05 s to go";
    h.scheduler.advance(100ms);
    EXPECT_EQ(h.previewedName(), "item-2");
    EXPECT_EQ(h.view->previewPane()->item().name, "item-2");

    // A held mouse button keeps the preview; the row is previewed after the pointer moves on and back.
    h.mouseDown = true;
    h.hoverAt(3 * 30 + 5);
    h.scheduler.advance(300ms);
    EXPECT_EQ(h.previewedName(), "item-2");
    h.mouseDown = false;
    h.scheduler.advance(300ms);
    EXPECT_EQ(h.previewedName(), "item-2");

    // A pending confirmation for one item holds the preview too.
    h.model->setConfirmation(TrashDrawerModel::Confirmation::item(trashItem("item-2").id()));
    h.hoverAt(4 * 30 + 5);
    h.scheduler.advance(300ms);
    EXPECT_EQ(h.previewedName(), "item-2");
    EXPECT_EQ(h.view->rightControl(), static_cast<QWidget*>(h.view->emptyButton()));
    EXPECT_TRUE(h.view->emptyButton()->isEnabled());
    QTest::keyClick(h.view.get(), Qt::Key_Escape);
    EXPECT_FALSE(h.model->confirmation());
    EXPECT_EQ(h.closes, 0);
    QTest::keyClick(h.view.get(), Qt::Key_Escape);
    EXPECT_EQ(h.closes, 1) << "with nothing to withdraw Escape closes";

    // Leaving the list clears the hovered row but keeps the previewed item.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(h.view->fileList(), &leave);
    EXPECT_FALSE(h.view->hoveredItemID());
    EXPECT_EQ(h.previewedName(), "item-2");
}

TEST(TrashDrawerView, APreviewedItemThatLeavesGivesWayToTheOneAtItsPlace)
{
    const QList<TrashItem> five = trashItems(5);
    auto without = [&](int index) {
        QList<TrashItem> rest = five;
        rest.removeAt(index);
        return rest;
    };
    EXPECT_EQ(TrashDrawerView::retargetedPreview(five[2].id(), five, without(2)), five[3].id());
    EXPECT_EQ(TrashDrawerView::retargetedPreview(five[4].id(), five, without(4)), five[3].id()) << "the new last";
    EXPECT_EQ(TrashDrawerView::retargetedPreview(five[1].id(), five, without(2)), five[1].id()) << "still listed";
    EXPECT_EQ(TrashDrawerView::retargetedPreview(std::nullopt, five, without(0)), std::nullopt);
    EXPECT_EQ(TrashDrawerView::retargetedPreview(five[1].id(), five, {}), five[1].id()) << "nothing to move to";

    ViewHarness h;
    h.read(five);
    h.hoverAt(2 * 30 + 5);
    h.scheduler.advance(200ms);
    ASSERT_EQ(h.previewedName(), "item-2");
    h.read(without(2));
    EXPECT_EQ(h.previewedName(), "item-3");
    h.read({});
    EXPECT_EQ(h.view->content(), TrashDrawerView::Content::cleared);
}

TEST(TrashDrawerView, FaceAndHeaderControlFollowTheModel)
{
    ViewHarness h;
    EXPECT_EQ(h.view->face(), TrashDrawerView::Face::browser);
    EXPECT_EQ(h.view->content(), TrashDrawerView::Content::loading);
    EXPECT_FALSE(h.view->emptyButton()->isEnabled()) << "nothing listed yet";

    h.read(trashItems(3));
    EXPECT_TRUE(h.view->summaryLabel()->isVisibleTo(h.view.get()));
    EXPECT_TRUE(h.view->emptyButton()->isEnabled());
    QTest::mouseClick(h.view->emptyButton(), Qt::LeftButton);
    EXPECT_EQ(h.model->confirmation(), TrashDrawerModel::Confirmation::all());
    EXPECT_EQ(h.view->rightControl(), static_cast<QWidget*>(h.view->emptyConfirmation()));

    h.model->emptyTrash(); // runs and hangs: busy
    ASSERT_TRUE(h.model->isBusy());
    EXPECT_EQ(h.view->rightControl(), h.view->progressIndicator());
    EXPECT_EQ(h.view->progressBar()->maximum(), 0) << "no count yet: the bar only shows that something runs";
    // The emptying counts what it removed: the header tells it and the bar fills.
    ASSERT_TRUE(h.emptyProgress);
    h.emptyProgress(TrashEmptyProgress{2'244, 10'000});
    EXPECT_TRUE(h.view->summaryLabel()->isVisibleTo(h.view.get()));
    EXPECT_EQ(h.view->summaryLabel()->text(),
              QuaymarkL10n::format(QStringLiteral("trash.drawer.emptying.progress"), QStringLiteral("%d of %d removed"), 2'244, 10'000));
    EXPECT_EQ(h.view->progressBar()->maximum(), 10'000);
    EXPECT_EQ(h.view->progressBar()->value(), 2'244);
    h.model->setConfirmation(TrashDrawerModel::Confirmation::all());
    EXPECT_EQ(h.view->rightControl(), h.view->progressIndicator()) << "busy wins over a confirmation";

    h.model->showFinderPermissionCard(std::nullopt);
    EXPECT_EQ(h.view->face(), TrashDrawerView::Face::finderPermission) << "wins over a ready list";
    ASSERT_NE(h.view->permissionCard(), nullptr);
    EXPECT_NE(h.view->permissionCard()->largeIconView(), nullptr) << "the Finder drawer's own picture";

    h.model->showTrashList();
    h.nextRead = TrashItemsReadResult::unavailable();
    h.scheduler.advance(TrashDrawerModel::defaultCommandTimeout()); // the stuck emptying ends, the list is read
    ASSERT_FALSE(h.model->isBusy());
    h.runJobs();
    EXPECT_EQ(h.view->face(), TrashDrawerView::Face::trashPermission);
}

TEST(TrashDrawerView, FontSizesFollowThePanelFontWithFloors)
{
    EXPECT_EQ(TrashDrawerView::titleFontSize(6), 12);
    EXPECT_EQ(TrashDrawerView::secondaryFontSize(6), 9);
    EXPECT_EQ(TrashDrawerView::clearedFontSize(6), 10);
    EXPECT_EQ(TrashDrawerView::titleFontSize(14), 18);
    EXPECT_EQ(TrashDrawerView::secondaryFontSize(14), 13);
    EXPECT_EQ(TrashDrawerView::clearedFontSize(14), 14);
}

// Of a long list, the rows the scroll area shows are built and a few ahead, never the rest; a
// scroll builds the rows it brings into view and lets go of those it leaves far behind.
TEST(TrashDrawerFileListRows, AreBuiltAsTheyComeIntoView)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* list = new TrashDrawerFileList(area);
    area.setWidget(list);
    area.resize(300, 300);
    area.show();
    QCoreApplication::processEvents();
    list->setItems(trashItems(1000));
    QCoreApplication::processEvents();
    const int shown = area.viewport()->height() / TrashDrawerFileList::kRowHeight + 1;
    const int bound = shown + 2 * TrashDrawerFileList::kRowsBuiltAhead;
    EXPECT_NE(list->row(0), nullptr);
    EXPECT_EQ(list->row(999), nullptr);
    EXPECT_LE(list->builtRowCount(), bound);
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_NE(list->row(999), nullptr);
    EXPECT_EQ(list->row(500), nullptr);
    EXPECT_EQ(list->row(0), nullptr);
    EXPECT_LE(list->builtRowCount(), 3 * bound);
}

} // namespace trash_drawer_view_test
