#include "Quaymark/Views/AppLibrary/ApplicationDrawerSectionGridFakes.hpp"

#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <gtest/gtest.h>

#include <QUuid>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

using Role = ApplicationDrawerSection::Role;
using Target = ApplicationDrawerDocumentModel::Target;

const QPointF kDocumentOrigin(1000, 500);

// The document on a screen at kDocumentOrigin, its grids where the model placed them.
class FakeDocumentHost final : public ApplicationDrawerDocumentHost {
public:
    bool hasWindow = true;
    std::optional<QRectF> visibleFrame = QRectF(kDocumentOrigin, QSizeF(300, 100000));
    QPointF pointer = kDocumentOrigin;
    QHash<const ApplicationDrawerSectionGrid*, QRectF> frames;
    QSizeF laidOut;
    int scrolls = 0;

    QWidget* gridParent() override { return nullptr; }
    double proposedWidth() const override { return 300; }
    double headerLineHeight(double) const override { return 16; }
    void documentLaidOut(QSizeF size) override { laidOut = size; }
    void placeGrid(ApplicationDrawerSectionGrid& grid, const QRectF& frame) override { frames.insert(&grid, frame); }
    void needsDisplay() override {}
    bool gridHasWindow(const ApplicationDrawerSectionGrid&) const override { return hasWindow; }
    QRectF gridToScreen(const ApplicationDrawerSectionGrid& grid, const QRectF& rect) const override
    {
        return rect.translated(kDocumentOrigin + frames.value(&grid).topLeft());
    }
    std::optional<QPointF> screenToDocument(QPointF point) const override
    {
        return hasWindow ? std::optional(point - kDocumentOrigin) : std::nullopt;
    }
    std::optional<QRectF> visibleFrameOnScreen() const override { return visibleFrame; }
    QPointF pointerOnScreen() const override { return pointer; }
    void scrollGridRectToVisible(ApplicationDrawerSectionGrid&, const QRectF&) override { ++scrolls; }
    void hideAppNameTooltip() override {}
};

struct Commits {
    QList<QStringList> pinnedOrders;
    QList<QStringList> allOrders;
    QList<std::pair<QString, std::optional<QString>>> pins;
    QList<std::pair<QString, std::optional<QString>>> dockPins;
};

// A zone outside the drawer (where the panel's dock row sits) that takes every application.
class AcceptingZone final : public IconDropZone {
public:
    QRectF frame;
    int drops = 0;
    QWidget* iconDropWindow() const override { return nullptr; }
    std::optional<QRectF> iconDropFrameOnScreen() const override { return frame; }
    std::optional<QSizeF> iconDragDisplaySize(const IconDragItem&) const override { return std::nullopt; }
    void iconDragMoved(const IconDragItem&, QPointF) override {}
    void iconDragExited(const IconDragItem&) override {}
    std::optional<IconDrop> iconDragDropped(const IconDragItem&, QPointF) override
    {
        return IconDrop{frame, [this] { ++drops; }};
    }
};

class ApplicationDrawerDocumentModelTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    IconDragController controller;
    QuaymarkDragSession session;
    FakeDocumentHost host;
    QObject zoneLifetime;
    Commits commits;
    std::function<QList<ApplicationDrawerGridSubsectionInfo>(const QList<LaunchpadAppInfo>&, const QString&,
                                                             const QDateTime&)>
        buckets;
    int gridAppCalls = 0;
    // The drag session's holds and releases: the fixture's, since a drag still running ends in
    // TearDown, after the test's own locals are gone.
    int holds = 0;
    int releases = 0;
    std::unique_ptr<ApplicationDrawerDocumentModel> model;

    LaunchpadAppInfo p1 = drawerApp("bundle:p1", "/apps/p1.desktop");
    LaunchpadAppInfo p2 = drawerApp("bundle:p2", "/apps/p2.desktop");
    LaunchpadAppInfo p3 = drawerApp("bundle:p3", "/apps/p3.desktop");
    QList<LaunchpadAppInfo> all;
    QHash<QString, LaunchpadAppInfo> dockTiles;

    void SetUp() override
    {
        quaymark::testing::forceReduceMotion(true);
        IconFlightEnvironment flights;
        flights.scheduler = &scheduler;
        IconFlight::setEnvironment(flights);
        for (int i = 1; i <= 5; ++i)
            all << drawerApp(QStringLiteral("bundle:a%1").arg(i), QStringLiteral("/apps/a%1.desktop").arg(i));
        all[1].appURL = p2.appURL; // a2 is p2's twin
        dockTiles.insert("a:dock", drawerApp("bundle:dock", "/apps/dock.desktop"));
        dockTiles.insert("a:p3", drawerApp("bundle:other-p3", "/apps/p3.desktop"));
        ApplicationDrawerDocumentEnvironment environment;
        environment.makeGrid = [](QWidget*) { return std::make_unique<RecordingSectionGrid>(); };
        environment.recentSubsections = [this](const QList<LaunchpadAppInfo>& apps, const QString& group,
                                               const QDateTime& now) {
            return buckets ? buckets(apps, group, now) : QList<ApplicationDrawerGridSubsectionInfo>{};
        };
        environment.scheduler = &scheduler;
        environment.dragController = &controller;
        environment.dragSession = &session;
        model = std::make_unique<ApplicationDrawerDocumentModel>(host, environment);
        controller.registerZone(model.get(), &zoneLifetime);
    }
    void TearDown() override
    {
        controller.cancelImmediately();
        IconFlight::observerForTesting = nullptr;
        IconFlight::setEnvironment({});
        IconFlight::pendingUnpin.reset();
        quaymark::testing::forceReduceMotion(std::nullopt);
    }

    ApplicationDrawerAppListView value(QList<ApplicationDrawerSection> sections)
    {
        ApplicationDrawerAppListView view = drawerListValue(std::move(sections));
        view.gridApp = [this](const LaunchpadAppInfo& app) {
            ++gridAppCalls;
            return ApplicationDrawerGridApp{app, std::nullopt, false, false};
        };
        view.commitPinnedOrder = [this](const QStringList& ids) { commits.pinnedOrders << ids; };
        view.commitAllOrder = [this](const QStringList& ids) { commits.allOrders << ids; };
        view.pinApp = [this](const LaunchpadAppInfo& app, const std::optional<QString>& before) {
            commits.pins.append({app.id, before});
        };
        view.dockTileApp = [this](const QString& key) -> std::optional<LaunchpadAppInfo> {
            if (dockTiles.contains(key))
                return dockTiles.value(key);
            return std::nullopt;
        };
        view.pinDockTile = [this](const QString& key, const std::optional<QString>& before) {
            commits.dockPins.append({key, before});
        };
        return view;
    }
    static ApplicationDrawerSection section(const QString& id, Role role, QList<LaunchpadAppInfo> apps,
                                            QList<ApplicationDrawerGridSubsectionInfo> subsections = {})
    {
        return ApplicationDrawerSection{id, id, role, std::move(apps), std::move(subsections)};
    }
    QList<ApplicationDrawerSection> standardSections()
    {
        return {section("pinned", Role::pinned, {p1, p2, p3}), section("recent", Role::recent, {all[2], all[3]}),
                section("all", Role::all, all)};
    }
    RecordingSectionGrid& gridOf(const QString& id)
    {
        return *static_cast<RecordingSectionGrid*>(model->grid(id));
    }
    QPointF slotOnScreen(Role role, int slot)
    {
        const QRectF gridRect = model->layout(role)->gridRect;
        const IconGridGeometry geometry(4, 50, 60, 10, 5);
        return kDocumentOrigin + gridRect.topLeft() + geometry.cellFrame(slot).center();
    }
    // Starts an outgoing drag of the app at `index` of a section's grid.
    void beginDrag(const QString& sectionID, int index)
    {
        RecordingSectionGrid& grid = gridOf(sectionID);
        host.pointer = kDocumentOrigin + host.frames.value(&grid).topLeft() + grid.rectForItem(index).center();
        grid.configuration.beginDrag(grid.items[index].app, index);
    }
    void beginDockDrag(const QString& key)
    {
        IconDragController::Session dragSession;
        dragSession.item = IconDragItem{IconDragItem::Kind::dockTile, key};
        controller.session = dragSession;
    }
};

// Layout --------------------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    QList<ApplicationDrawerSection> sections;
    bool recentExpanded;
    QList<double> gridHeights;
    double documentHeight;
};

TEST_F(ApplicationDrawerDocumentModelTest, SectionsStackWithTheirGridHeights)
{
    const auto apps = [this](int count) { return all.mid(0, count) + QList<LaunchpadAppInfo>{p1, p2, p3}.mid(0, std::max(0, count - 5)); };
    buckets = [](const QList<LaunchpadAppInfo>&, const QString& group, const QDateTime&) {
        return QList<ApplicationDrawerGridSubsectionInfo>{{group + ".week", "This Week", 0, 3, std::nullopt},
                                                          {group + ".older", "Older", 3, 3, std::nullopt}};
    };
    // Header 18 tall; a band is grid + 18 + 8 + 6 + 12; the last section's spacing becomes 4.
    const std::vector<LayoutCase> cases = {
        {"no sections", {}, false, {}, 1},
        {"empty pinned is one row, empty search none", {section("pinned", Role::pinned, {}), section("search", Role::search, {})}, false, {60, 0}, 104 + 44 - 12 + 4},
        {"collapsed recent shows one row", {section("recent", Role::recent, apps(6))}, false, {60}, 60 + 44 - 8},
        {"two rows with spacing", {section("all", Role::all, apps(5))}, false, {125}, 125 + 44 - 8},
        {"expanded recent takes the time buckets", {section("recent", Role::recent, apps(6))}, true, {8 + 22 + 60 + 14 + 22 + 60}, 186 + 44 - 8},
        {"untitled first subsection, one past the end left out",
         {section("all", Role::all, apps(5), {{"a", "", 0, 5, std::nullopt}, {"b", "Gone", 5, 2, std::nullopt}})}, false, {125}, 125 + 44 - 8},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ApplicationDrawerAppListView view = value(entry.sections);
        view.isRecentExpanded = entry.recentExpanded;
        model->update(view);
        ASSERT_EQ(model->sectionLayouts().size(), entry.gridHeights.size());
        EXPECT_EQ(model->gridCount(), entry.gridHeights.size());
        double y = 0;
        for (int i = 0; i < entry.gridHeights.size(); ++i) {
            const auto& layout = model->sectionLayouts()[i];
            EXPECT_EQ(layout.headerRect, QRectF(4, y + 3, 292, 18));
            EXPECT_EQ(layout.gridRect, QRectF(4, y + 29, 280, entry.gridHeights[i]));
            EXPECT_EQ(host.frames.value(model->grid(layout.section.id)), layout.gridRect);
            EXPECT_EQ(layout.bandRect.top(), y);
            y += entry.gridHeights[i] + 44;
        }
        EXPECT_EQ(model->documentSize(), QSizeF(300, entry.documentHeight));
        if (!entry.gridHeights.isEmpty()) {
            EXPECT_TRUE(model->sectionLayouts().last().bandRect.contains(QPointF(10, 1e12)));
        }
    }
}

TEST_F(ApplicationDrawerDocumentModelTest, AnAppInTwoSectionsGetsOneCellModelAndGridsPersistPerSection)
{
    model->update(value(standardSections()));
    EXPECT_EQ(gridAppCalls, 8); // p1-p3 and a1-a5; a3 and a4 appear twice
    RecordingSectionGrid* allGrid = &gridOf("all");
    EXPECT_EQ(gridOf("recent").ids(), QStringList({"bundle:a3", "bundle:a4"}));
    EXPECT_TRUE(gridOf("recent").configuration.allowsDrag);

    auto sections = standardSections();
    sections.append(section("running", Role::running, {all[0]}));
    model->update(value(sections));
    EXPECT_EQ(&gridOf("all"), allGrid);
    EXPECT_FALSE(gridOf("running").configuration.allowsDrag);
    EXPECT_TRUE(gridOf("all").configuration.allowsDrag);
    model->update(value({section("all", Role::all, all)}));
    EXPECT_EQ(model->gridCount(), 1);
    EXPECT_EQ(&gridOf("all"), allGrid);
}

TEST_F(ApplicationDrawerDocumentModelTest, ASelectionChangeScrollsEveryGridThatShowsIt)
{
    model->update(value(standardSections()));
    ApplicationDrawerAppListView view = value(standardSections());
    view.selectedAppID = QStringLiteral("bundle:a3");
    model->update(view);
    EXPECT_EQ(host.scrolls, 2); // recent and all
    model->update(view);
    EXPECT_EQ(host.scrolls, 2);
}

// What the grids show --------------------------------------------------------------------------

class DrawerDragTest : public ApplicationDrawerDocumentModelTest {
public:
    using ApplicationDrawerDocumentModelTest::beginDockDrag;
    using ApplicationDrawerDocumentModelTest::beginDrag;
    using ApplicationDrawerDocumentModelTest::controller;
    using ApplicationDrawerDocumentModelTest::slotOnScreen;
};

struct ShowCase {
    const char* name;
    std::function<void(DrawerDragTest&)> drag;
    QStringList pinned;
    std::optional<QString> pinnedHidden;
    QStringList allShown;
    std::optional<QString> allHidden;
};

const QStringList kAllIDs = {"bundle:a1", "bundle:a2", "bundle:a3", "bundle:a4", "bundle:a5"};
const QStringList kPinnedIDs = {"bundle:p1", "bundle:p2", "bundle:p3"};

TEST_F(DrawerDragTest, TheGridsShowEachKindOfDragAsTheTableSays)
{
    const std::vector<ShowCase> cases = {
        {"from pinned over pinned", [](auto& t) { t.beginDrag("pinned", 0); t.controller.moved(t.slotOnScreen(Role::pinned, 2)); },
         {"bundle:p2", "bundle:p3", "bundle:p1"}, "bundle:p1", kAllIDs, std::nullopt},
        {"from pinned elsewhere", [](auto& t) { t.beginDrag("pinned", 0); t.controller.moved(kDocumentOrigin + QPointF(-50, 0)); },
         kPinnedIDs, "bundle:p1", kAllIDs, std::nullopt},
        {"from all over all", [](auto& t) { t.beginDrag("all", 0); t.controller.moved(t.slotOnScreen(Role::all, 3)); },
         kPinnedIDs, std::nullopt, {"bundle:a2", "bundle:a3", "bundle:a4", "bundle:a1", "bundle:a5"}, "bundle:a1"},
        {"from recent, not pinned, over pinned", [](auto& t) { t.beginDrag("recent", 0); t.controller.moved(t.slotOnScreen(Role::pinned, 1)); },
         {"bundle:p1", "bundle:a3", "bundle:p2", "bundle:p3"}, "bundle:a3", kAllIDs, std::nullopt},
        {"from all, twin pinned, over pinned", [](auto& t) { t.beginDrag("all", 1); t.controller.moved(t.slotOnScreen(Role::pinned, 0)); },
         {"bundle:p2", "bundle:p1", "bundle:p3"}, "bundle:p2", kAllIDs, std::nullopt},
        {"from the dock row, not pinned", [](auto& t) { t.beginDockDrag("a:dock"); t.controller.moved(t.slotOnScreen(Role::pinned, 3)); },
         {"bundle:p1", "bundle:p2", "bundle:p3", "bundle:dock"}, "bundle:dock", kAllIDs, std::nullopt},
        {"from the dock row, twin pinned", [](auto& t) { t.beginDockDrag("a:p3"); t.controller.moved(t.slotOnScreen(Role::pinned, 0)); },
         {"bundle:p3", "bundle:p1", "bundle:p2"}, "bundle:p3", kAllIDs, std::nullopt},
        {"from recent over all", [](auto& t) { t.beginDrag("recent", 0); t.controller.moved(t.slotOnScreen(Role::all, 2)); },
         kPinnedIDs, std::nullopt, kAllIDs, std::nullopt},
        {"from the dock row over all", [](auto& t) { t.beginDockDrag("a:dock"); t.controller.moved(t.slotOnScreen(Role::all, 2)); },
         kPinnedIDs, std::nullopt, kAllIDs, std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        model->update(value(standardSections()));
        entry.drag(*this);
        EXPECT_EQ(gridOf("pinned").ids(), entry.pinned);
        EXPECT_EQ(gridOf("pinned").activeID, entry.pinnedHidden);
        EXPECT_EQ(gridOf("all").ids(), entry.allShown);
        EXPECT_EQ(gridOf("all").activeID, entry.allHidden);
        EXPECT_EQ(gridOf("recent").ids(), QStringList({"bundle:a3", "bundle:a4"}));
        controller.cancelImmediately();
        model->cancelIncomingDrag();
        EXPECT_FALSE(model->drag());
        EXPECT_EQ(gridOf("pinned").ids(), kPinnedIDs);
    }
}

TEST_F(DrawerDragTest, TargetsCountAnExtraPinnedSlotOnlyForAnAppNotPinnedYet)
{
    model->update(value(standardSections()));
    EXPECT_FALSE(model->dragTarget(QPointF(10, 40)));
    beginDrag("recent", 0);
    // The fourth column: the slot past the three pinned items.
    EXPECT_EQ(model->dragTarget(slotOnScreen(Role::pinned, 3) - kDocumentOrigin), (Target{Role::pinned, 3}));
    EXPECT_FALSE(model->dragTarget(slotOnScreen(Role::all, 1) - kDocumentOrigin));
    EXPECT_FALSE(model->dragTarget(slotOnScreen(Role::recent, 1) - kDocumentOrigin));
    controller.cancelImmediately();
    beginDrag("pinned", 1);
    EXPECT_EQ(model->dragTarget(slotOnScreen(Role::pinned, 3) - kDocumentOrigin), (Target{Role::pinned, 2}));
    // Far below the last section still counts as the all section, for a drag from it only.
    controller.cancelImmediately();
    beginDrag("all", 0);
    EXPECT_EQ(model->dragTarget(QPointF(20, 1e9)), (Target{Role::all, 4}));
}

// Drops and their commits -------------------------------------------------------------------

TEST_F(DrawerDragTest, DropsCommitThroughTheHostsCallbacks)
{
    struct DropCase {
        const char* name;
        std::function<void(DrawerDragTest&)> drag;
        QPointF (*point)(DrawerDragTest&);
        QList<QStringList> pinnedOrders;
        QList<QStringList> allOrders;
        QList<std::pair<QString, std::optional<QString>>> pins;
        QList<std::pair<QString, std::optional<QString>>> dockPins;
        QStringList pinnedAfter;
    };
    const std::vector<DropCase> cases = {
        {"pinned reorder", [](auto& t) { t.beginDrag("pinned", 0); },
         [](DrawerDragTest& t) { return t.slotOnScreen(Role::pinned, 2); },
         {{"bundle:p2", "bundle:p3", "bundle:p1"}}, {}, {}, {}, {"bundle:p2", "bundle:p3", "bundle:p1"}},
        {"pinned item on its own slot", [](auto& t) { t.beginDrag("pinned", 1); },
         [](DrawerDragTest& t) { return t.slotOnScreen(Role::pinned, 1); }, {kPinnedIDs}, {}, {}, {}, kPinnedIDs},
        {"new pin before the next item", [](auto& t) { t.beginDrag("recent", 0); },
         [](DrawerDragTest& t) { return t.slotOnScreen(Role::pinned, 1); }, {}, {}, {{"bundle:a3", "bundle:p2"}}, {},
         {"bundle:p1", "bundle:a3", "bundle:p2", "bundle:p3"}},
        {"new pin on the last slot goes last", [](auto& t) { t.beginDrag("recent", 1); },
         [](DrawerDragTest& t) { return t.slotOnScreen(Role::pinned, 3); }, {}, {}, {{"bundle:a4", std::nullopt}}, {},
         {"bundle:p1", "bundle:p2", "bundle:p3", "bundle:a4"}},
        {"a pinned twin moves", [](auto& t) { t.beginDrag("all", 1); },
         [](DrawerDragTest& t) { return t.slotOnScreen(Role::pinned, 0); }, {{"bundle:p2", "bundle:p1", "bundle:p3"}}, {}, {}, {},
         {"bundle:p2", "bundle:p1", "bundle:p3"}},
        {"all reorder", [](auto& t) { t.beginDrag("all", 0); },
         [](DrawerDragTest& t) { return t.slotOnScreen(Role::all, 3); }, {},
         {{"bundle:a2", "bundle:a3", "bundle:a4", "bundle:a1", "bundle:a5"}}, {}, {}, kPinnedIDs},
        {"recent over all is refused", [](auto& t) { t.beginDrag("recent", 0); },
         [](DrawerDragTest& t) { return t.slotOnScreen(Role::all, 3); }, {}, {}, {}, {}, kPinnedIDs},
        {"dock tile pinned", [](auto& t) { t.beginDockDrag("a:dock"); },
         [](DrawerDragTest& t) { return t.slotOnScreen(Role::pinned, 0); }, {}, {}, {}, {{"a:dock", "bundle:p1"}},
         {"bundle:dock", "bundle:p1", "bundle:p2", "bundle:p3"}},
        {"dock tile of a pinned app moves its twin", [](auto& t) { t.beginDockDrag("a:p3"); },
         [](DrawerDragTest& t) { return t.slotOnScreen(Role::pinned, 0); }, {{"bundle:p3", "bundle:p1", "bundle:p2"}}, {}, {}, {},
         {"bundle:p3", "bundle:p1", "bundle:p2"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        commits = {};
        model->update(value(standardSections()));
        entry.drag(*this);
        controller.drop(entry.point(*this));
        EXPECT_FALSE(controller.session);
        EXPECT_FALSE(model->drag());
        EXPECT_EQ(commits.pinnedOrders, entry.pinnedOrders);
        EXPECT_EQ(commits.allOrders, entry.allOrders);
        EXPECT_EQ(commits.pins, entry.pins);
        EXPECT_EQ(commits.dockPins, entry.dockPins);
        EXPECT_EQ(gridOf("pinned").ids(), entry.pinnedAfter);
        EXPECT_EQ(gridOf("pinned").activeID, std::nullopt);
        EXPECT_EQ(gridOf("all").activeID, std::nullopt);
        EXPECT_FALSE(session.launchpadAppPayload());
    }
}

TEST_F(DrawerDragTest, APinnedItemTakenByAnotherZoneLeavesThePinnedSectionAndOneDroppedNowhereStays)
{
    AcceptingZone dockRow;
    dockRow.frame = QRectF(0, 0, 500, 400); // beside the drawer
    QObject dockLifetime;
    controller.registerZone(&dockRow, &dockLifetime);
    model->update(value(standardSections()));

    beginDrag("pinned", 1);
    controller.drop(QPointF(100, 100));
    EXPECT_EQ(dockRow.drops, 1);
    EXPECT_EQ(gridOf("pinned").ids(), QStringList({"bundle:p1", "bundle:p3"}));

    model->update(value(standardSections()));
    beginDrag("pinned", 1);
    controller.drop(QPointF(700, 450)); // no zone
    EXPECT_EQ(gridOf("pinned").ids(), kPinnedIDs);
    EXPECT_TRUE(commits.pinnedOrders.isEmpty());
}

TEST_F(DrawerDragTest, FlyingBackReturnsTheGapToTheOriginBeforeTheDragEnds)
{
    model->update(value(standardSections()));
    beginDrag("all", 1);
    controller.moved(slotOnScreen(Role::all, 4));
    ASSERT_EQ(gridOf("all").ids().indexOf("bundle:a2"), 4);
    std::function<void(bool)> onEnd = controller.session->onEnd;
    QStringList allAtEnd;
    controller.session->onEnd = [&](bool committed) {
        allAtEnd = gridOf("all").ids();
        EXPECT_EQ(gridOf("all").activeID, std::optional<QString>("bundle:a2"));
        onEnd(committed);
    };
    controller.flyBack();
    EXPECT_EQ(allAtEnd, kAllIDs);
    EXPECT_FALSE(model->drag());
}

TEST_F(DrawerDragTest, ADragPublishesItsPayloadUntilItEnds)
{
    session.beginAppDrag = [this] { ++holds; };
    session.endAppDrag = [this] { ++releases; };
    model->update(value(standardSections()));
    beginDrag("all", 0);
    ASSERT_TRUE(session.launchpadAppPayload());
    EXPECT_EQ(*session.launchpadAppPayload(),
              (LaunchpadAppDragPayload{"bundle:a1", "a1", std::nullopt, "/apps/a1.desktop"}));
    EXPECT_TRUE(IconDragController::isDragging());
    ASSERT_TRUE(controller.session);
    EXPECT_EQ(controller.session->item.payload, session.launchpadAppPayload());
    controller.cancelImmediately();
    EXPECT_FALSE(session.launchpadAppPayload());
    EXPECT_FALSE(IconDragController::isDragging());
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(gridOf("all").mouseDownResets, 1);
}

TEST_F(DrawerDragTest, ANewDragEndsTheOneStillRunningBeforeItStarts)
{
    session.beginAppDrag = [this] { ++holds; };
    session.endAppDrag = [this] { ++releases; };
    model->update(value(standardSections()));
    beginDrag("pinned", 0);
    beginDrag("all", 2);
    ASSERT_TRUE(model->drag());
    EXPECT_EQ(model->drag()->item.app.id, "bundle:a3");
    ASSERT_TRUE(session.launchpadAppPayload());
    EXPECT_EQ(session.launchpadAppPayload()->id, "bundle:a3");
    ASSERT_TRUE(controller.session);
    EXPECT_EQ(controller.session->item.key, "bundle:a3");
    EXPECT_EQ(holds, 2);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(gridOf("pinned").activeID, std::nullopt);
}

TEST_F(DrawerDragTest, NoDragStartsWithoutAWindow)
{
    model->update(value(standardSections()));
    host.hasWindow = false;
    beginDrag("all", 0);
    EXPECT_FALSE(model->drag());
    EXPECT_FALSE(controller.session);
    EXPECT_FALSE(session.launchpadAppPayload());
    EXPECT_EQ(gridOf("all").mouseDownResets, 1);
}

TEST_F(DrawerDragTest, TheDraggedAppKeepsItsCellWhenItLeavesEverySection)
{
    model->update(value(standardSections()));
    beginDrag("recent", 0);
    controller.moved(slotOnScreen(Role::pinned, 0));
    auto sections = standardSections();
    sections[1].apps = {all[3]};
    sections[2].apps.removeAt(2);
    model->update(value(sections));
    EXPECT_TRUE(model->itemsByID().contains("bundle:a3"));
    EXPECT_EQ(gridOf("pinned").ids(), QStringList({"bundle:a3", "bundle:p1", "bundle:p2", "bundle:p3"}));
}

TEST_F(DrawerDragTest, AnUnresolvedDockTileIsNotAccepted)
{
    model->update(value(standardSections()));
    beginDockDrag("a:unknown");
    controller.moved(slotOnScreen(Role::pinned, 0));
    EXPECT_FALSE(model->drag());
    controller.drop(slotOnScreen(Role::pinned, 0));
    EXPECT_TRUE(commits.dockPins.isEmpty());
    EXPECT_EQ(gridOf("pinned").ids(), kPinnedIDs);
}

TEST_F(ApplicationDrawerDocumentModelTest, PinnedTwinsMatchByPathButNeverForPinnedLinks)
{
    model->update(value(standardSections()));
    EXPECT_EQ(model->pinnedTwinID(all[1]), std::optional<QString>("bundle:p2"));
    EXPECT_EQ(model->pinnedTwinID(all[0]), std::nullopt);
    LaunchpadAppInfo link = p2;
    link.id = "quaymark-link:" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    EXPECT_EQ(model->pinnedTwinID(link), std::nullopt);
    link.id = "quaymark-link:not-a-uuid";
    EXPECT_EQ(model->pinnedTwinID(link), std::optional<QString>("bundle:p2"));
}

// Flights -------------------------------------------------------------------------------------

TEST_F(ApplicationDrawerDocumentModelTest, AnUnpinVanishesOnlyOnceTheDataLeftItAndWithinASecond)
{
    QList<IconFlight::Request> flights;
    IconFlight::observerForTesting = [&](const IconFlight::Request& request) { flights << request; };
    model->update(value(standardSections()));

    IconFlight::vanishFromPinned(QStringLiteral("bundle:p2"), std::nullopt);
    model->update(value(standardSections())); // still pinned in the data: wait
    EXPECT_TRUE(IconFlight::pendingUnpin);
    EXPECT_FALSE(model->vanishingPin());

    auto unpinned = standardSections();
    unpinned[0].apps = {p1, p3};
    model->update(value(unpinned));
    EXPECT_FALSE(IconFlight::pendingUnpin);
    ASSERT_TRUE(model->vanishingPin());
    EXPECT_EQ(gridOf("pinned").ids(), kPinnedIDs);
    EXPECT_EQ(gridOf("pinned").activeID, std::optional<QString>("bundle:p2"));
    ASSERT_EQ(flights.size(), 1);
    EXPECT_FALSE(flights[0].to);
    EXPECT_EQ(flights[0].from.center(), slotOnScreen(Role::pinned, 1));

    scheduler.advance(seconds(0.44));
    EXPECT_TRUE(model->vanishingPin());
    scheduler.advance(seconds(0.02));
    EXPECT_FALSE(model->vanishingPin());
    EXPECT_EQ(gridOf("pinned").ids(), QStringList({"bundle:p1", "bundle:p3"}));
    EXPECT_EQ(gridOf("pinned").activeID, std::nullopt);

    // A record a second old, or of an item scrolled away, is dropped without a flight.
    model->update(value(standardSections()));
    IconFlight::vanishFromPinned(std::nullopt, QStringLiteral("/apps/./p2.desktop"));
    scheduler.advance(seconds(1.0));
    model->update(value(unpinned));
    EXPECT_FALSE(IconFlight::pendingUnpin);
    EXPECT_FALSE(model->vanishingPin());
    model->update(value(standardSections()));
    IconFlight::vanishFromPinned(std::nullopt, QStringLiteral("/apps/./p2.desktop"));
    host.visibleFrame = QRectF(0, 0, 10, 10);
    model->update(value(unpinned));
    EXPECT_FALSE(IconFlight::pendingUnpin);
    EXPECT_FALSE(model->vanishingPin());
    EXPECT_EQ(flights.size(), 1);
}

TEST_F(ApplicationDrawerDocumentModelTest, APendingPinFliesIntoItsSlotOrToTheTopEdgeWhenScrolledAway)
{
    QList<IconFlight::Request> flights;
    std::optional<QString> flyingDuringFlight;
    IconFlight::observerForTesting = [&](const IconFlight::Request& request) {
        flights << request;
        flyingDuringFlight = model->flyingPinID();
    };
    model->update(value(standardSections()));
    const QRectF menuFrame(10, 10, 40, 40);
    IconFlight::recordPendingPin(IconFlight::Source{"bundle:p3", QStringLiteral("/apps/./p3.desktop"), menuFrame, QImage()});
    model->update(value(standardSections()));
    ASSERT_EQ(flights.size(), 1);
    ASSERT_TRUE(flights[0].to);
    EXPECT_EQ(flights[0].to->center(), slotOnScreen(Role::pinned, 2));
    EXPECT_FALSE(flights[0].intoTarget);
    EXPECT_EQ(flyingDuringFlight, std::optional<QString>("bundle:p3"));
    EXPECT_FALSE(model->flyingPinID()); // landed at once without motion
    EXPECT_FALSE(IconFlight::hasPendingPin());

    host.visibleFrame = QRectF(kDocumentOrigin + QPointF(0, 200), QSizeF(300, 300));
    IconFlight::recordPendingPin(IconFlight::Source{"bundle:p1", QStringLiteral("/apps/p1.desktop"), menuFrame, QImage()});
    model->update(value(standardSections()));
    ASSERT_EQ(flights.size(), 2);
    ASSERT_TRUE(flights[1].to);
    EXPECT_EQ(flights[1].to->top(), kDocumentOrigin.y() + 200);
    EXPECT_TRUE(flights[1].intoTarget);
    EXPECT_EQ(flyingDuringFlight, std::nullopt);
}

} // namespace
