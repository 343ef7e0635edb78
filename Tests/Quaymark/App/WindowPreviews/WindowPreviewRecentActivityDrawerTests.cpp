// The window-preview drawer and its recent-activity model: selection of the shown application,
// the 2 s refresh while shown, Finder's menus warmed on hover, favicon changes and closing.
#include "Quaymark/App/Panel/PanelFixture.hpp"
#include "Quaymark/App/RecordingPreviewSession.hpp"

#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/QuickDrawerSwitch.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"

#include <QLabel>

#include <gtest/gtest.h>

#include <deque>

namespace quaymark::panel_test {
namespace recent_activity_drawer_tests {

const QRectF kBrowserIcon{20, 600, 40, 40};
const QRectF kFinderIcon{20, 540, 40, 40};

RunningAppInfo shownApp(const QString& bundle, qint32 pid)
{
    RunningAppInfo app;
    app.id = QStringLiteral("bundle:") + bundle;
    app.pid = pid;
    app.name = bundle;
    app.bundleIdentifier = bundle;
    return app;
}

const RunningAppInfo kBrowser = shownApp(QStringLiteral("com.google.Chrome"), 500);
const RunningAppInfo kFinderApp = shownApp(QStringLiteral("com.apple.finder"), 401);

BrowserHistoryMenuSnapshot visits(const QStringList& titles)
{
    BrowserHistoryMenuSnapshot snapshot;
    snapshot.root.title = QStringLiteral("History");
    snapshot.root.path = {6};
    for (int i = 0; i < titles.size(); ++i) {
        BrowserHistoryMenuNode node;
        node.title = titles[i];
        node.path = {6, i};
        snapshot.root.children.append(node);
    }
    return snapshot;
}

class WindowPreviewRecentActivityDrawerTest : public PanelFixture {
protected:
    void SetUp() override
    {
        QuickDrawerSwitch::reset();
        controller->configure(&state);
        controller->show(PanelDisplayReason::edgeHover(), screen(kPrimaryID), false, false, false);
        HoverDrawerOwnerEnvironment environment;
        environment.panel = controller.get();
        environment.makeWindow = PanelWindows::hoverDrawer();
        environment.notifications = &notifications;
        drawers = std::make_unique<HoverDrawerInstances>(environment);
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
        previews().setSession(&session);
        previews().setContentFactory([](WindowPreviewDrawerController&) { return new QLabel(QStringLiteral("previews")); });
        WindowPreviewSnapshot window;
        window.id = 1;
        session.windowsByApp.insert(kBrowser.id, {window});
        window.id = 2;
        session.windowsByApp.insert(kFinderApp.id, {window});
        previews().isAccessibilityTrusted = [this] { return trusted; };

        WindowPreviewRecentActivityModel::Dependencies deps;
        deps.browserLoader = [this](const RunningAppInfo&, bool force, std::function<void(BrowserHistoryMenuLoadResult)> done) {
            loads.push_back(force);
            completions.push_back(std::move(done));
        };
        deps.browserPerformer = [this](const BrowserHistoryMenuNode&, const BrowserHistoryMenuSnapshot&, qint32,
                                       std::function<void(BrowserHistoryMenuActionResult)> done) {
            presses.push_back(std::move(done));
        };
        deps.missingFaviconLoader = [this](const RunningAppInfo&, const QStringList&,
                                           std::function<void(QHash<QString, QByteArray>)> done) {
            ++faviconLookups;
            done({});
        };
        deps.finderMenuReader = [this](const RunningAppInfo&) {
            ++finderReads;
            return QList<AppMenuItem>();
        };
        deps.isAccessibilityTrusted = [this] { return trusted; };
        deps.rules.browserSections = [](const BrowserHistoryMenuSnapshot& snapshot, BrowserRecentActivityFamily) {
            WindowPreviewRecentActivitySection section{WindowPreviewRecentActivityKind::recentVisit, {}};
            for (const auto& node : snapshot.root.children)
                section.items.append({QStringLiteral("browser:recentVisit:%1").arg(node.path.last()), node.title,
                                      WindowPreviewRecentActivityKind::recentVisit, node.path, std::nullopt});
            return QList{section};
        };
        deps.executor = [](std::function<void()> work, std::function<void()> resume) {
            work();
            resume();
        };
        previews().installRecentActivity(std::move(deps), [](const RunningAppInfo& app) {
            WindowPreviewDrawerController::RecentActivityInputs inputs;
            if (app.bundleIdentifier == QStringLiteral("com.google.Chrome"))
                inputs.browserFamily = BrowserRecentActivityFamily::chromium;
            return inputs;
        });
        model = previews().recentActivityModel();
        previews().open({kBrowser, kFinderApp});
    }
    void TearDown() override { drawers.reset(); }

    WindowPreviewDrawerController& previews() { return drawers->windowPreview(); }
    HoverDrawerController& drawer() { return previews().drawer(); }
    void advance(double s) { scheduler.advance(seconds(s)); }
    void hoverOn(const RunningAppInfo& app, const QRectF& icon)
    {
        desktop->movePointer(icon.center());
        previews().hover(app, true, icon, [app] { return std::optional<QString>(app.name); },
                         [] { return QList<HorizontalAppHoverAction>(); });
    }
    void answer(BrowserHistoryMenuLoadResult result)
    {
        ASSERT_FALSE(completions.empty());
        auto done = std::move(completions.front());
        completions.pop_front();
        done(std::move(result));
    }
    // Rests on the browser until the drawer shows it and its initial load has ended.
    void openOnBrowser()
    {
        hoverOn(kBrowser, kBrowserIcon);
        advance(0.32);
        ASSERT_TRUE(drawer().isVisible());
        answer(visits({QStringLiteral("A")}));
        advance(0.12);
        answer(visits({QStringLiteral("A")}));
        ASSERT_TRUE(model->isInitialLoadComplete());
        loads.clear();
    }

    std::unique_ptr<HoverDrawerInstances> drawers;
    RecordingPreviewSession session;
    WindowPreviewRecentActivityModel* model = nullptr;
    std::vector<bool> loads;
    std::deque<std::function<void(BrowserHistoryMenuLoadResult)>> completions;
    std::deque<std::function<void(BrowserHistoryMenuActionResult)>> presses;
    int faviconLookups = 0;
    int finderReads = 0;
    bool trusted = true;
};

TEST_F(WindowPreviewRecentActivityDrawerTest, TheShownBrowserIsSelectedAndReadAgainEveryTwoSecondsUntilTheDrawerCloses)
{
    ASSERT_NO_FATAL_FAILURE(openOnBrowser());
    EXPECT_EQ(model->selectedAppID(), kBrowser.id);
    ASSERT_TRUE(previews().recentActivity);
    const auto extent = previews().recentActivity(kBrowser.id);
    ASSERT_TRUE(extent) << "the drawer is sized for the list";
    EXPECT_GT(extent(1), 0);
    EXPECT_FALSE(previews().recentActivity(kFinderApp.id)) << "only the selected application has a list";

    // The drawer showed 0.12 s before the initial load ended; its refresh runs 2 s after showing.
    advance(1.85);
    EXPECT_TRUE(loads.empty());
    advance(0.05);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_FALSE(loads.front()) << "the periodic read is unforced";
    answer(visits({QStringLiteral("A")}));
    advance(2.0);
    EXPECT_EQ(loads.size(), 2u);
    answer(visits({QStringLiteral("A")}));

    previews().closeDrawer(true);
    advance(10);
    EXPECT_EQ(loads.size(), 2u) << "a closed drawer reads nothing";
}

TEST_F(WindowPreviewRecentActivityDrawerTest, ClosingTheDrawerEndsTheRetriesOfAHistoryMenuThatKeepsFailing)
{
    hoverOn(kBrowser, kBrowserIcon);
    advance(0.32);
    ASSERT_TRUE(drawer().isVisible());
    answer(std::unexpected(BrowserHistoryMenuFailure::menuUnavailable));
    advance(0.12);
    answer(std::unexpected(BrowserHistoryMenuFailure::menuUnavailable));
    ASSERT_TRUE(model->isSettleReloadScheduled());
    previews().closeDrawer(true);
    EXPECT_FALSE(model->isSettleReloadScheduled());
    EXPECT_TRUE(model->isInitialLoadComplete());
    const auto readsAtClose = loads.size();
    advance(5);
    EXPECT_EQ(loads.size(), readsAtClose);
}

TEST_F(WindowPreviewRecentActivityDrawerTest, AHoverStartingOnFinderWarmsItsMenusOnlyWhileTrusted)
{
    trusted = false;
    hoverOn(kFinderApp, kFinderIcon);
    EXPECT_EQ(finderReads, 0);
    previews().cancelPendingHoverCommit();
    trusted = true;
    hoverOn(kFinderApp, kFinderIcon);
    EXPECT_EQ(finderReads, 1) << "read before the drawer opens";
    EXPECT_TRUE(model->hasFinderCache());
    EXPECT_FALSE(drawer().isVisible());
    advance(0.32);
    ASSERT_TRUE(drawer().isVisible());
    EXPECT_EQ(finderReads, 1) << "the opening drawer is answered from the warm cache";
    EXPECT_TRUE(model->isFinderSelected());
}

TEST_F(WindowPreviewRecentActivityDrawerTest, AFaviconChangeOfTheShownBrowserStartsAFaviconPass)
{
    ASSERT_NO_FATAL_FAILURE(openOnBrowser());
    const int before = faviconLookups;
    notifications.post(WindowPreviewDrawerController::browserFaviconsDidChangeNotification, nullptr,
                       {{QStringLiteral("bundleIdentifier"), QStringLiteral("com.apple.Safari")}});
    EXPECT_EQ(faviconLookups, before);
    notifications.post(WindowPreviewDrawerController::browserFaviconsDidChangeNotification, nullptr,
                       {{QStringLiteral("bundleIdentifier"), QStringLiteral("com.google.chrome")}});
    EXPECT_EQ(faviconLookups, before + 1);
}

TEST_F(WindowPreviewRecentActivityDrawerTest, AClickedEntryThatOpenedClosesTheDrawerAndMissingAccessibilityAsksForAccess)
{
    QStringList asked;
    previews().requestBrowserAccess = [&](const RunningAppInfo& app) { asked.append(app.id); };
    ASSERT_NO_FATAL_FAILURE(openOnBrowser());
    const auto item = model->sections().first().items.first();
    previews().performRecentActivity(item);
    ASSERT_EQ(presses.size(), 1u);
    presses.front()(std::unexpected(BrowserHistoryMenuFailure::permissionRequired));
    presses.pop_front();
    EXPECT_EQ(asked, QStringList{kBrowser.id});
    EXPECT_TRUE(previews().isDrawerShowing());

    previews().performRecentActivity(item);
    ASSERT_EQ(presses.size(), 1u);
    presses.front()({});
    EXPECT_FALSE(previews().isDrawerShowing()) << "the page opened: the drawer closes";
}

TEST_F(WindowPreviewRecentActivityDrawerTest, DisablingThePreviewsClearsTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(openOnBrowser());
    previews().disable();
    EXPECT_FALSE(model->selectedAppID().has_value());
    EXPECT_TRUE(model->sections().isEmpty());
}

} // namespace recent_activity_drawer_tests
} // namespace quaymark::panel_test
