#include "Quaymark/Services/WindowPreviews/WindowPreviewSessionFakes.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"
#include "Views/WindowPreviews/WindowPreviewFallbackCards.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

using Kind = WindowPreviewDrawerContentKind;

TEST(WindowPreviewDrawerContentChoice, ReservedIdentifiersPickTheirContent)
{
    const QString uuid = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    struct Case {
        std::optional<QString> appID;
        Kind kind;
        bool hasShortcut;
    };
    const QList<Case> cases = {
        {std::nullopt, Kind::windows, false},
        {QStringLiteral("quaymark.utility.players"), Kind::players, false},
        {QStringLiteral("quaymark.utility.volumes"), Kind::volumes, false},
        {QStringLiteral("quaymark.website.") + uuid, Kind::webShortcut, true},
        {QStringLiteral("quaymark.link.") + uuid, Kind::linkShortcut, true},
        {QStringLiteral("quaymark.website.not-a-uuid"), Kind::windows, false},
        {QStringLiteral("quaymark.link."), Kind::windows, false},
        {QStringLiteral("quaymark.utility.trash"), Kind::trash, false},
        {QStringLiteral("bundle:com.example.Editor"), Kind::windows, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appID.value_or(QStringLiteral("none")).toStdString());
        const WindowPreviewDrawerContent content = WindowPreviewDrawerContent::choose(c.appID);
        EXPECT_EQ(content.kind, c.kind);
        EXPECT_EQ(content.shortcutID.has_value(), c.hasShortcut);
        if (c.hasShortcut) {
            EXPECT_EQ(content.shortcutID->toString(QUuid::WithoutBraces).toUpper(), uuid);
        }
    }
}

TEST(WindowPreviewDrawerLayoutRules, HeightIsSharedBetweenGridAndRecentActivity)
{
    struct Case {
        const char* name;
        QSizeF drawer;
        int windows;
        double natural;
        bool notice;
        double recent;
        double sectionMaximum;
    };
    const QList<Case> cases = {
        {"three windows, 300 high: budget 280 - 206", {520, 300}, 3, 200, false, 74, 206},
        {"one window keeps 182", {520, 300}, 1, 200, false, 98, 182},
        {"not yet stable counts as none", {520, 300}, 0, 200, false, 98, 182},
        {"notice takes 36 off the budget", {520, 300}, 1, 200, true, 62, 218},
        {"capped at the natural height", {520, 600}, 3, 120, false, 120, 460},
        {"natural below 39 gives nothing", {520, 600}, 3, 38, false, 0, 580},
        {"budget below 39 gives nothing", {520, 240}, 3, 200, false, 0, 220},
        {"tiny drawer keeps the smallest grid", {520, 50}, 3, 0, false, 0, 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = WindowPreviewDrawerLayout::compute(c.drawer, c.windows, c.natural, c.notice);
        EXPECT_DOUBLE_EQ(layout.width, c.drawer.width() - 20);
        EXPECT_DOUBLE_EQ(layout.recentHeight, c.recent);
        EXPECT_DOUBLE_EQ(layout.windowSectionMaximumHeight, c.sectionMaximum);
    }
}

TEST(WindowPreviewDrawerQuitCheck, OnlyAGoneApplicationClosesTheDrawer)
{
    const RunningAppInfo editor = runningApp(QStringLiteral("com.example.Editor"), 100);
    const RunningAppInfo viewer = runningApp(QStringLiteral("com.example.Viewer"), 200);
    RunningAppInfo players;
    players.id = QStringLiteral("quaymark.utility.players");
    players.pid = -1;
    RunningAppInfo website = players;
    website.id = QStringLiteral("quaymark.website.6F9619FF-8B86-D011-B42D-00C04FC964FF");
    RunningAppInfo brokenWebsite = players;
    brokenWebsite.id = QStringLiteral("quaymark.website.broken");
    RunningAppInfo keptEditor = editor;
    keptEditor.isRunning = false;
    struct Case {
        const char* name;
        RunningAppInfo placed;
        QList<RunningAppInfo> apps;
        bool processRunning;
        bool quit;
    };
    const QList<Case> cases = {
        {"placed application gone", editor, {viewer}, false, true},
        {"another application quit", editor, {editor}, false, false},
        {"listed but no longer running", editor, {keptEditor, viewer}, false, true},
        {"process still running", editor, {viewer}, true, false},
        {"player entry", players, {}, false, false},
        {"shortcut entry", website, {}, false, false},
        {"malformed shortcut counts as an application", brokenWebsite, {}, false, true},
        {"placed entry not running", keptEditor, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPreviewDrawerView::placedAppQuit(c.placed, c.apps, c.processRunning), c.quit);
    }
}

struct DrawerViewHarness {
    SessionHarness h;
    QList<quint32> activated;
    QList<std::pair<WindowPreviewAction, quint32>> performed;
    int closes = 0;
    QSet<qint32> runningPIDs;
    QList<QString> opened;
    // The applications the running list has active; read only by a harness made to follow it.
    QSet<QString> activeApps;
    std::unique_ptr<WindowPreviewDrawerView> view;

    explicit DrawerViewHarness(bool followsRunningApps = false)
    {
        WindowPreviewDrawerView::Callbacks callbacks;
        callbacks.activate = [this](const WindowPreviewSnapshot& snapshot) { activated.append(snapshot.id); };
        callbacks.perform = [this](WindowPreviewAction action, const WindowPreviewSnapshot& snapshot) {
            performed.append({action, snapshot.id});
        };
        callbacks.closeDrawer = [this] { ++closes; };
        callbacks.isProcessRunning = [this](qint32 pid) { return runningPIDs.contains(pid); };
        callbacks.openApp = [this](const RunningAppInfo& app) { opened.append(app.id); };
        if (followsRunningApps)
            callbacks.isAppActive = [this](const QString& appID) { return activeApps.contains(appID); };
        view = std::make_unique<WindowPreviewDrawerView>(*h.session, callbacks);
        view->resize(540, 420);
    }
};

TEST(WindowPreviewDrawerViewWidget, ShowsACardPerWindowAndClicksActivate)
{
    DrawerViewHarness d;
    WindowPreviewSnapshot minimized = windowSnapshot(2, QStringLiteral("Notes"));
    minimized.isMinimized = true;
    WindowPreviewSnapshot elsewhere = windowSnapshot(3, QString());
    elsewhere.title.clear();
    elsewhere.isOnScreen = false;
    d.h.setScan(d.h.editor(), {windowSnapshot(1, QStringLiteral("Report.txt"), true), minimized, elsewhere});
    d.h.thumbnails->images[1] = filledImage(QColor(40, 120, 220), {320, 200});
    d.view->setPlacedApp(d.h.editor());
    d.view->show();
    d.h.openSettled(d.h.editor());
    d.h.session->setDrawerVisible(true);
    d.h.advance(Duration(0));

    const QList<WindowPreviewCard*> cards = d.view->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(d.view->stateText(), QString());
    EXPECT_EQ(d.view->title()->title(), QStringLiteral("Editor"));
    EXPECT_EQ(cards[2]->accessibleName(), QStringLiteral("Untitled Window"));
    EXPECT_TRUE(cards[0]->showsThumbnail());
    EXPECT_FALSE(cards[1]->showsThumbnail()) << "no picture: the fallback card";
    EXPECT_EQ(d.h.session->visibleThumbnailIDs(), (QSet<quint32>{1, 2, 3}));
    // 520 wide: two columns.
    EXPECT_EQ(cards[1]->geometry().top(), cards[0]->geometry().top());
    EXPECT_GT(cards[2]->geometry().top(), cards[0]->geometry().top());

    QTest::mouseClick(cards[1], Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(d.activated, QList<quint32>{2});
    EXPECT_EQ(cards[2]->actionButton(WindowPreviewAction::close), nullptr) << "controls only while hovered";
    cards[2]->setHovered(true);
    QAbstractButton* close = cards[2]->actionButton(WindowPreviewAction::close);
    ASSERT_NE(close, nullptr);
    close->click();
    cards[0]->setHovered(true);
    QAbstractButton* minimize = cards[0]->actionButton(WindowPreviewAction::minimize);
    ASSERT_NE(minimize, nullptr);
    minimize->click();
    EXPECT_EQ(d.performed, (QList<std::pair<WindowPreviewAction, quint32>>{{WindowPreviewAction::close, 3},
                                                                           {WindowPreviewAction::minimize, 1}}));
    EXPECT_EQ(d.activated.size(), 1) << "buttons do not also activate";

    d.view->runningAppsDidChange({d.h.viewer()});
    EXPECT_EQ(d.closes, 1) << "the placed application quit while the drawer shows";
    d.h.session->setDrawerVisible(false);
    d.view->runningAppsDidChange({d.h.viewer()});
    EXPECT_EQ(d.closes, 1) << "a hidden drawer is left alone";
    d.h.session->setDrawerVisible(true);

    // A window that leaves the list takes its card with it.
    d.h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowDestroyed(2u));
    ASSERT_EQ(d.view->cards().size(), 2);
    EXPECT_EQ(d.view->cards()[1]->snapshot().id, 3u);
    EXPECT_FALSE(d.h.session->visibleThumbnailIDs().contains(2));

    if (const QString folder = qEnvironmentVariable("QUAYMARK_TABVIEWS_SHOTS"); !folder.isEmpty()) {
        d.h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowCreated(2));
        d.h.readableAfter[2] = Duration(0);
        d.h.readableWindows[2] = minimized;
        d.h.advance(Duration(10));
        // The second card hovered, its selection drawn at once.
        quaymark::testing::forceReduceMotion(true);
        d.view->cards()[1]->onHoverChange(true);
        quaymark::testing::forceReduceMotion(std::nullopt);
        QCoreApplication::processEvents();
        QDir().mkpath(folder);
        QImage shot(d.view->size(), QImage::Format_ARGB32);
        shot.fill(QuaymarkThemeColors::windowBackground().resolve());
        QPainter painter(&shot);
        d.view->render(&painter);
        painter.end();
        shot.save(folder + QStringLiteral("/WindowPreviewDrawer.png"));
    }
}

// A window's new title reaches its own card through the session, the other cards as they were; a
// title of a window without a card leaves the cards alone.
TEST(WindowPreviewDrawerViewWidget, ANewTitleChangesItsOwnCardInPlace)
{
    DrawerViewHarness d;
    d.h.setScan(d.h.editor(), {windowSnapshot(1, QStringLiteral("Report.txt")), windowSnapshot(2, QStringLiteral("Notes")),
                               windowSnapshot(3, QStringLiteral("Plans"))});
    d.view->setPlacedApp(d.h.editor());
    d.view->show();
    d.h.openSettled(d.h.editor());
    d.h.session->setDrawerVisible(true);
    d.h.advance(Duration(0));
    const QList<WindowPreviewCard*> cards = d.view->cards();
    ASSERT_EQ(cards.size(), 3);
    QList<QRect> geometries;
    for (const WindowPreviewCard* card : cards)
        geometries.append(card->geometry());

    d.h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowRetitled(2, QStringLiteral("Notes - draft")));
    d.h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowRetitled(9, QStringLiteral("Elsewhere")));
    ASSERT_EQ(d.view->cards(), cards) << "the same cards";
    EXPECT_EQ(cards[1]->snapshot().title, QStringLiteral("Notes - draft"));
    EXPECT_EQ(cards[1]->accessibleName(), QStringLiteral("Notes - draft"));
    EXPECT_EQ(cards[0]->accessibleName(), QStringLiteral("Report.txt"));
    EXPECT_EQ(cards[2]->accessibleName(), QStringLiteral("Plans"));
    for (int i = 0; i < cards.size(); ++i)
        EXPECT_EQ(cards[i]->geometry(), geometries[i]) << i;
}

TEST(WindowPreviewDrawerViewWidget, LoadingEmptyAndOtherContents)
{
    DrawerViewHarness d;
    d.h.readLatency = Duration(50);
    d.view->setPlacedApp(d.h.editor());
    d.view->show();
    d.h.session->setPanelOpen(true);
    d.h.session->select(d.h.editor(), true);
    EXPECT_EQ(d.view->stateText(), QStringLiteral("Loading windows…"));
    d.h.advance(Duration(400));
    EXPECT_TRUE(d.h.session->isInventoryStable());
    EXPECT_EQ(d.view->stateText(), QStringLiteral("No open windows"));
    EXPECT_TRUE(d.view->cards().isEmpty());

    d.h.setScan(d.h.editor(), {windowSnapshot(1), windowSnapshot(2)});
    d.h.session->refreshAfterNewWindow(d.h.editor().id);
    d.h.advance(Duration(60));
    EXPECT_EQ(d.view->cards().size(), 2);

    // Player and Trash entries are drawn by their own sections: no window cards here.
    RunningAppInfo trash;
    trash.id = QStringLiteral("quaymark.utility.trash");
    trash.pid = -1;
    trash.isRunning = false;
    d.view->setPlacedApp(trash);
    EXPECT_EQ(d.view->content().kind, Kind::trash);
    EXPECT_TRUE(d.view->cards().isEmpty());
    EXPECT_EQ(d.view->stateText(), QString());
}

TEST(WindowPreviewDrawerViewWidget, CardsAreFixedSizeWithACaptionOnlyForSeveralWindows)
{
    struct Case {
        int windows;
        int drawerWidth;
        int columns;
        QSize card;
        bool caption;
    };
    // The drawer's grid is its width less 20.
    const Case cases[] = {
        {1, 520, 1, {240, 150}, false},
        {2, 500, 1, {240, 174}, true},
        {2, 508, 2, {240, 174}, true},
        {3, 776, 3, {240, 174}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 windows, %2 wide").arg(c.windows).arg(c.drawerWidth).toStdString());
        DrawerViewHarness d;
        d.view->resize(c.drawerWidth, 420);
        QList<WindowPreviewSnapshot> windows;
        for (int i = 1; i <= c.windows; ++i)
            windows.append(windowSnapshot(quint32(i), QStringLiteral("Window %1").arg(i)));
        d.h.setScan(d.h.editor(), windows);
        d.view->setPlacedApp(d.h.editor());
        d.view->show();
        d.h.openSettled(d.h.editor());
        d.h.advance(Duration(0));
        ASSERT_EQ(d.view->cards().size(), c.windows);
        EXPECT_EQ(d.view->gridLayout().columns, c.columns);
        QSet<int> lefts;
        for (WindowPreviewCard* card : d.view->cards()) {
            EXPECT_EQ(card->size(), c.card);
            EXPECT_EQ(card->showsCaption(), c.caption);
            lefts.insert(card->mapTo(d.view.get(), QPoint(0, 0)).x());
        }
        EXPECT_EQ(lefts.size(), c.columns);
        QCoreApplication::processEvents(); // pending layout requests
        // Cards start at the drawer's 10-point inset, under the section's 10 above, the 24-point
        // header and 8 of spacing.
        const QPoint first = d.view->cards()[0]->mapTo(d.view.get(), QPoint(0, 0));
        EXPECT_EQ(first, QPoint(10, 42));
    }
}

TEST(WindowPreviewDrawerViewWidget, TallGridsScrollWithinTheSectionHeight)
{
    DrawerViewHarness d;
    d.view->resize(520, 132); // section maximum 112: the grid gets 80
    d.h.setScan(d.h.editor(), {windowSnapshot(1), windowSnapshot(2), windowSnapshot(3)});
    d.view->setPlacedApp(d.h.editor());
    d.view->show();
    d.h.openSettled(d.h.editor());
    d.h.advance(Duration(0));
    const WindowPreviewGridLayout grid = d.view->gridLayout();
    EXPECT_TRUE(grid.requiresScroll);
    EXPECT_DOUBLE_EQ(grid.gridHeight, 80);
    ASSERT_EQ(d.view->cards().size(), 3);
    EXPECT_EQ(d.view->cards()[0]->height(), 174) << "cards keep their size inside the scroll container";
    EXPECT_DOUBLE_EQ(d.view->gridBottomFade(), 24) << "the bottom edge fades at once";
    EXPECT_DOUBLE_EQ(d.view->gridTopFade(), 0);

    QScrollBar* bar = d.view->gridScrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1);
    const std::pair<int, bool> steps[] = {{1, true}, {20, true}, {0, false}};
    for (const auto& [offset, fades] : steps) {
        SCOPED_TRACE(offset);
        bar->setValue(offset);
        EXPECT_EQ(d.view->showsTopFade(), fades);
        EXPECT_DOUBLE_EQ(d.view->gridTopFade(), fades ? 24 : 0);
    }

    // Only the cards inside the scrolled window count as in view.
    EXPECT_EQ(d.h.session->visibleThumbnailIDs(), (QSet<quint32>{1, 2}));
    bar->setValue(bar->maximum());
    EXPECT_EQ(d.h.session->visibleThumbnailIDs(), (QSet<quint32>{3}));
    d.view->hide();
    EXPECT_TRUE(d.h.session->visibleThumbnailIDs().isEmpty());
}

TEST(WindowPreviewDrawerViewWidget, HoverAndTheActiveAppsCurrentWindowPickTheHighlight)
{
    DrawerViewHarness d;
    RunningAppInfo editor = d.h.editor();
    editor.isActive = true;
    d.h.setScan(editor, {windowSnapshot(1), windowSnapshot(2, QStringLiteral("Current"), true), windowSnapshot(3)});
    d.view->setPlacedApp(editor);
    d.view->show();
    d.h.openSettled(editor);
    d.h.advance(Duration(0));
    const QList<WindowPreviewCard*> cards = d.view->cards();
    ASSERT_EQ(cards.size(), 3);
    // The window in front leads its cards.
    EXPECT_EQ(cards[0]->snapshot().id, 2u);
    EXPECT_EQ(d.view->highlightedWindowID(), std::optional<quint32>(2)) << "the current window while active";
    EXPECT_TRUE(cards[0]->isHighlighted());

    // A enters, B enters before A's exit arrives: B stays hovered.
    cards[1]->onHoverChange(true);
    cards[2]->onHoverChange(true);
    cards[1]->onHoverChange(false);
    EXPECT_EQ(d.view->highlightedWindowID(), std::optional<quint32>(3));
    EXPECT_TRUE(cards[2]->isHighlighted());
    EXPECT_FALSE(cards[0]->isHighlighted());
    cards[2]->onHoverChange(false);
    EXPECT_EQ(d.view->highlightedWindowID(), std::optional<quint32>(2));

    editor.isActive = false;
    d.view->setPlacedApp(editor);
    EXPECT_EQ(d.view->highlightedWindowID(), std::nullopt) << "an inactive application has no current card";
}

TEST(WindowPreviewDrawerViewWidget, TheCurrentWindowsCardFollowsTheRunningListNotTheHoveredRecord)
{
    DrawerViewHarness d(true);
    RunningAppInfo editor = d.h.editor();
    editor.isActive = false;
    d.h.setScan(editor, {windowSnapshot(1), windowSnapshot(2, QStringLiteral("Current"), true)});
    d.view->setPlacedApp(editor);
    d.view->show();
    d.h.openSettled(editor);
    d.h.advance(Duration(0));
    ASSERT_EQ(d.view->cards().size(), 2);
    EXPECT_EQ(d.view->highlightedWindowID(), std::nullopt);

    // The application came to the front after its tile was hovered.
    d.activeApps.insert(editor.id);
    d.view->runningAppsDidChange({editor});
    EXPECT_EQ(d.view->highlightedWindowID(), std::optional<quint32>(2));
    d.activeApps.clear();
    d.view->runningAppsDidChange({editor});
    EXPECT_EQ(d.view->highlightedWindowID(), std::nullopt);
}

TEST(WindowPreviewDrawerViewWidget, TheEmptyCardStandsForNoWindowsAndForAQuitApplication)
{
    struct Case {
        const char* name;
        bool running;
        bool windows;
        bool emptyCard;
    };
    const Case cases[] = {
        {"running, no windows", true, false, true},
        {"not running, windows listed", false, true, true},
        {"running with windows", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawerViewHarness d;
        RunningAppInfo editor = d.h.editor();
        d.h.setScan(editor, c.windows ? QList<WindowPreviewSnapshot>{windowSnapshot(1)} : QList<WindowPreviewSnapshot>{});
        d.view->show();
        d.h.openSettled(editor);
        d.h.advance(Duration(0));
        editor.isRunning = c.running;
        d.view->setPlacedApp(editor);
        PreviewEmptyIconCard* empty = d.view->emptyCard();
        ASSERT_EQ(empty != nullptr, c.emptyCard);
        EXPECT_EQ(d.view->cards().isEmpty(), c.emptyCard);
        if (!empty)
            continue;
        QCoreApplication::processEvents(); // pending layout requests
        EXPECT_EQ(empty->mapTo(d.view.get(), QPoint(0, 0)), QPoint(10, 42));
        QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(120, 75));
        EXPECT_EQ(d.opened, QList<QString>{editor.id});
        QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(400, 75));
        EXPECT_EQ(d.opened.size(), 1) << "beside the tile is not the card";
    }
}

TEST(WindowPreviewDrawerViewWidget, WithoutAnApplicationRecordTheEmptyCardDoesNothing)
{
    DrawerViewHarness d;
    d.h.setScan(d.h.editor(), {});
    d.view->show();
    d.h.openSettled(d.h.editor());
    d.h.advance(Duration(0));
    PreviewEmptyIconCard* empty = d.view->emptyCard();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->showsFallbackImage());
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(120, 75));
    EXPECT_TRUE(d.opened.isEmpty());
}

} // namespace

namespace {

TEST(WindowPreviewDrawerViewWidget, HeaderActionsLeaveOutNewWindowActions)
{
    using Role = HorizontalAppHoverAction::Role;
    const auto action = [](const char* id, Role role) {
        HorizontalAppHoverAction a;
        a.id = QString::fromLatin1(id);
        a.role = role;
        return a;
    };
    struct Case {
        const char* name;
        QList<HorizontalAppHoverAction> actions;
        QStringList shown;
    };
    const Case cases[] = {
        {"mixed", {action("new", Role::newWindow), action("quit", Role::quit), action("force", Role::forceQuit)},
         {"quit", "force"}},
        {"only new-window actions: no card", {action("new", Role::newWindow)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawerViewHarness d;
        d.view->setHeaderActions(c.actions, [](const HorizontalAppHoverAction&) {});
        QStringList ids;
        for (const HorizontalAppHoverAction& shown : d.view->headerActions())
            ids << shown.id;
        EXPECT_EQ(ids, c.shown);
    }
}

} // namespace


namespace {

TEST(WindowPreviewDrawerViewWidget, AHighlightChangeAnimatesOnlyWithPanelAnimationOnAndFullMotion)
{
    struct Case {
        bool panelAnimation;
        bool reduceMotion;
        bool animates;
    };
    const Case cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("animation %1, reduce %2").arg(c.panelAnimation).arg(c.reduceMotion).toStdString());
        QuaymarkMotion::setPanelAnimationEnabledProvider([on = c.panelAnimation] { return on; });
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        DrawerViewHarness d;
        d.h.setScan(d.h.editor(), {windowSnapshot(1), windowSnapshot(2)});
        d.view->setPlacedApp(d.h.editor());
        d.view->show();
        d.h.openSettled(d.h.editor());
        d.h.advance(Duration(0));
        ASSERT_EQ(d.view->cards().size(), 2);
        d.view->cards()[1]->onHoverChange(true);
        EXPECT_EQ(d.view->highlightedWindowID(), std::optional<quint32>(2));
        EXPECT_EQ(d.view->isSelectionAnimating(), c.animates);
    }
    QuaymarkMotion::setPanelAnimationEnabledProvider({});
    quaymark::testing::forceReduceMotion(std::nullopt);
}

} // namespace

namespace {

// A drawer view with a chosen Screen Recording state and a record of its permission requests.
struct SectionHarness {
    SessionHarness h;
    ScreenRecordingEffectiveState recording = ScreenRecordingEffectiveState::effective;
    QStringList requestedFeatures;
    std::function<void()> granted;
    QList<std::pair<WindowPreviewAppMenuAnchor*, QString>> anchors;
    std::unique_ptr<WindowPreviewDrawerView> view;

    explicit SectionHarness(QSize size)
    {
        WindowPreviewDrawerView::Callbacks callbacks;
        callbacks.screenRecordingState = [this] { return recording; };
        callbacks.requestScreenRecording = [this](const QString& feature, std::function<void()> onGranted) {
            requestedFeatures.append(feature);
            granted = std::move(onGranted);
        };
        callbacks.appMenu = [](const RunningAppInfo&) { return new QMenu; };
        callbacks.registerMenuAnchor = [this](WindowPreviewAppMenuAnchor* anchor, const QString& appID) {
            anchors.append({anchor, appID});
        };
        view = std::make_unique<WindowPreviewDrawerView>(*h.session, callbacks);
        view->resize(size);
    }

    void open(int windows, const RunningAppInfo& app)
    {
        QList<WindowPreviewSnapshot> list;
        for (int i = 1; i <= windows; ++i)
            list.append(windowSnapshot(quint32(i), QStringLiteral("Window %1").arg(i)));
        h.setScan(app, list);
        view->setPlacedApp(app);
        view->show();
        h.openSettled(app);
        h.advance(Duration(0));
    }
};

TEST(WindowPreviewSectionStates, SectionHeightsWithAndWithoutTheScreenRecordingBar)
{
    struct Case {
        const char* name;
        int windows;
        QSize drawer; // the content is 20 smaller in each direction
        ScreenRecordingEffectiveState recording;
        bool bar;
        double gridHeight;
        double sectionHeight;
    };
    using State = ScreenRecordingEffectiveState;
    const Case cases[] = {
        {"one window, recording effective", 1, {520, 420}, State::effective, false, 150, 182},
        {"one window without recording: the bar under the card", 1, {520, 420}, State::unavailable, true, 150, 218},
        {"waiting for a restart also shows the bar", 1, {520, 420}, State::needsRestart, true, 150, 218},
        {"two windows in one column", 2, {500, 420}, State::effective, false, 356, 388},
        {"three windows in 112 scroll within 80", 3, {520, 132}, State::effective, false, 80, 112},
        {"the bar's 36 come out of the grid's budget", 2, {500, 420}, State::unavailable, true, 332, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionHarness s(c.drawer);
        s.recording = c.recording;
        s.open(c.windows, s.h.editor());
        ASSERT_EQ(s.view->cards().size(), c.windows);
        EXPECT_EQ(s.view->permissionBar() != nullptr, c.bar);
        EXPECT_DOUBLE_EQ(s.view->gridLayout().gridHeight, c.gridHeight);
        EXPECT_DOUBLE_EQ(s.view->sectionHeight(), c.sectionHeight);
        if (c.windows == 1) {
            EXPECT_EQ(s.view->cards()[0]->size(), QSize(240, 150));
            EXPECT_FALSE(s.view->cards()[0]->showsCaption());
        }
        QCoreApplication::processEvents();
        const QWidget* header = s.view->title()->parentWidget();
        EXPECT_EQ(header->mapTo(s.view.get(), QPoint(0, 0)).y(), 10) << "10 above the section";
        const QWidget* firstCard = s.view->cards().first();
        EXPECT_EQ(firstCard->mapTo(s.view.get(), QPoint(0, 0)).y(), 10 + 24 + 8) << "8 under the 24-point header";
        if (!c.bar)
            continue;
        ScreenshotPermissionBar* bar = s.view->permissionBar();
        EXPECT_EQ(bar->text(), c.recording == State::needsRestart ? QStringLiteral("Restart Quaymark")
                                                                  : QStringLiteral("Show Window Contents"));
        QCoreApplication::processEvents();
        const QWidget* lastCard = s.view->cards().last();
        const int cardsBottom = lastCard->mapTo(s.view.get(), QPoint(0, lastCard->height())).y();
        if (!s.view->gridLayout().requiresScroll) {
            EXPECT_EQ(bar->mapTo(s.view.get(), QPoint(0, 0)).y(), cardsBottom + 8) << "8 under the cards";
        }
        EXPECT_EQ(bar->height(), 28);
        bar->click();
        EXPECT_EQ(s.requestedFeatures, QStringList{QStringLiteral("Window Previews")});
        ASSERT_TRUE(bool(s.granted));
        const int capturesBefore = s.h.thumbnails->captureCount;
        s.h.session->setDrawerVisible(true);
        s.granted();
        s.h.advance(Duration(0));
        EXPECT_GT(s.h.thumbnails->captureCount, capturesBefore) << "every window's picture is asked for again";
    }
}

TEST(WindowPreviewSectionStates, AnApplicationThatIsNotRunningShowsTheEmptyCardWithoutTheBar)
{
    SectionHarness s({520, 420});
    s.recording = ScreenRecordingEffectiveState::unavailable;
    RunningAppInfo kept = s.h.editor();
    s.open(1, kept);
    kept.isRunning = false;
    s.view->setPlacedApp(kept);
    EXPECT_NE(s.view->emptyCard(), nullptr);
    EXPECT_EQ(s.view->permissionBar(), nullptr);
    EXPECT_DOUBLE_EQ(s.view->sectionHeight(), 182);
}

TEST(WindowPreviewSectionStates, ThePlaceholderTakesPrecedenceWhileLoading)
{
    SectionHarness s({520, 420});
    s.open(2, s.h.editor());
    ASSERT_EQ(s.view->cards().size(), 2);
    s.h.readLatency = Duration(50);
    s.h.session->select(s.h.editor(), true);
    ASSERT_TRUE(s.h.session->isLoading() || !s.h.session->isInventoryStable());
    ASSERT_FALSE(s.h.session->snapshots().isEmpty()) << "the model still holds windows";
    ASSERT_NE(s.view->loadingPlaceholder(), nullptr);
    EXPECT_EQ(s.view->loadingPlaceholder()->size(), QSize(240, 150));
    EXPECT_TRUE(s.view->cards().isEmpty());
    EXPECT_DOUBLE_EQ(s.view->sectionHeight(), 182);
    s.h.advance(Duration(400));
    EXPECT_EQ(s.view->loadingPlaceholder(), nullptr);
    EXPECT_EQ(s.view->cards().size(), 2);
}

TEST(WindowPreviewSectionStates, HeaderShowsTitleIconAndMoreButtonAndAnOpenMenuDropsTheHighlight)
{
    SectionHarness s({520, 420});
    RunningAppInfo editor = s.h.editor();
    editor.isActive = true;
    s.h.setScan(editor, {windowSnapshot(1), windowSnapshot(2, QStringLiteral("Current"), true)});
    s.view->setPlacedApp(editor);
    s.view->show();
    s.h.openSettled(editor);
    s.h.advance(Duration(0));
    EXPECT_EQ(s.view->title()->title(), QStringLiteral("Editor")) << "no placement title: the session's name";
    s.view->setHeaderTitle(QStringLiteral("My Editor"));
    EXPECT_EQ(s.view->title()->title(), QStringLiteral("My Editor"));
    EXPECT_DOUBLE_EQ(s.view->title()->textFont().pointSizeF(), QuaymarkFont::system(14, QFont::DemiBold).pointSizeF());

    PreviewHeaderMoreButton* more = s.view->moreButton();
    ASSERT_NE(more, nullptr);
    ASSERT_FALSE(s.anchors.isEmpty());
    EXPECT_EQ(s.anchors.last().first, more);
    EXPECT_EQ(s.anchors.last().second, editor.id);
    EXPECT_EQ(s.view->highlightedWindowID(), std::optional<quint32>(2));
    // The current window's card leads; the other one is hovered.
    s.view->cards()[1]->setHovered(true);
    EXPECT_EQ(s.view->highlightedWindowID(), std::optional<quint32>(1));

    more->present();
    EXPECT_TRUE(s.h.session->isAppMenuOpen());
    EXPECT_EQ(s.view->highlightedWindowID(), std::nullopt) << "no card is highlighted while the menu is open";
    QCoreApplication::processEvents();
    more->openMenu()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.h.session->isAppMenuOpen());
    EXPECT_EQ(s.view->highlightedWindowID(), std::optional<quint32>(1));

    s.view->setPlacedApp(std::nullopt);
    EXPECT_EQ(s.view->moreButton(), nullptr) << "without an application record there is no more button";
}

TEST(WindowPreviewSectionStates, TheRecentActivityListSitsUnderTheSectionWithTheHeightLeftToIt)
{
    SectionHarness s({520, 420});
    WindowPreviewRecentActivityList::Content content;
    WindowPreviewRecentActivitySection closed;
    closed.kind = WindowPreviewRecentActivityKind::recentlyClosed;
    for (int i = 0; i < 5; ++i)
        closed.items.append({QStringLiteral("browser:recentlyClosed:%1").arg(i), QStringLiteral("Page %1").arg(i),
                             WindowPreviewRecentActivityKind::recentlyClosed, {3, i}, std::nullopt});
    content.sections = {closed};
    content.columns = 7;          // replaced by the drawer's own
    content.maximumHeight = 1000; // likewise
    s.view->setRecentActivity(content);
    s.open(1, s.h.editor());
    WindowPreviewRecentActivityList* list = s.view->recentActivityList();
    // One window: 182 reserved, 400 - 182 = 218 left, the list's natural 165 fits.
    EXPECT_DOUBLE_EQ(s.view->currentLayout().recentHeight, 165);
    EXPECT_EQ(list->content().columns, 1);
    EXPECT_DOUBLE_EQ(list->content().maximumHeight, 165);
    EXPECT_EQ(list->height(), 165);
    EXPECT_FALSE(list->scrolls());
    QCoreApplication::processEvents();
    const QWidget* card = s.view->cards()[0];
    const int cardBottom = card->mapTo(s.view.get(), QPoint(0, card->height())).y();
    EXPECT_GE(list->mapTo(s.view.get(), QPoint(0, 0)).y(), cardBottom);
    EXPECT_EQ(list->mapTo(s.view.get(), QPoint(0, 0)).x(), 10);

    // A shorter drawer leaves the list less than its natural height: it scrolls.
    s.view->resize(520, 340);
    EXPECT_DOUBLE_EQ(list->content().maximumHeight, 320 - 182);
    EXPECT_TRUE(list->scrolls());
}

// The marks a card's picture area has in a box beyond its fill.
int inkIn(WindowPreviewCard* card, const QRectF& box)
{
    QImage shot(card->size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    card->render(&shot);
    const QColor fill = QuaymarkThemeColors::contentWell().resolve();
    int marks = 0;
    for (int y = int(box.top()); y < int(box.bottom()); ++y)
        for (int x = int(box.left()); x < int(box.right()); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            marks += std::abs(pixel.red() - fill.red()) + std::abs(pixel.green() - fill.green()) + std::abs(pixel.blue() - fill.blue()) > 60;
        }
    return marks;
}

// A drawer over the real session whose lights act through it.
struct SessionDrawer {
    SessionHarness h;
    WindowPreviewDrawerView view{*h.session};

    explicit SessionDrawer(QList<WindowPreviewSnapshot> windows)
    {
        h.setScan(h.editor(), std::move(windows));
        view.resize(540, 420);
        view.setPlacedApp(h.editor());
        view.show();
        h.openSettled(h.editor());
        h.session->setDrawerVisible(true);
        h.advance(Duration(0));
    }
};

TEST(WindowPreviewDrawerViewWidget, AnActionTheDesktopDidNotDoIsSaidOnItsCardForAWhile)
{
    struct Case {
        WindowPreviewAction action;
        bool minimized;
        bool fullscreen;
        bool done;
        QString note; // empty: none
    };
    const QList<Case> cases = {
        {WindowPreviewAction::close, false, false, false, QStringLiteral("The desktop did not close this window")},
        {WindowPreviewAction::minimize, false, false, false, QStringLiteral("The desktop did not minimize this window")},
        {WindowPreviewAction::minimize, true, false, false, QStringLiteral("The desktop did not restore this window")},
        {WindowPreviewAction::toggleFullscreen, false, false, false, QStringLiteral("The desktop did not make this window full screen")},
        {WindowPreviewAction::toggleFullscreen, false, true, false,
         QStringLiteral("The desktop did not take this window out of full screen")},
        {WindowPreviewAction::minimize, false, false, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.action).toStdString() + (c.minimized ? " minimised" : "") + (c.fullscreen ? " full screen" : "")
                     + (c.done ? " done" : " not done"));
        WindowPreviewSnapshot asked = windowSnapshot(1);
        asked.isMinimized = c.minimized;
        asked.isFullscreen = c.fullscreen;
        SessionDrawer d({asked, windowSnapshot(2)});
        d.h.actionAnswer = c.done;
        ASSERT_EQ(d.view.cards().size(), 2);
        WindowPreviewCard* card = d.view.cards()[0];
        card->setHovered(true);
        ASSERT_NE(card->actionButton(c.action), nullptr);
        card->actionButton(c.action)->click();
        d.h.advance(Duration(10)); // the desktop answered
        EXPECT_EQ(d.h.actions, QList<WindowPreviewAction>{c.action});
        EXPECT_EQ(d.h.beeps, c.done ? 0 : 1);
        EXPECT_EQ(d.view.cards()[1]->actionNoteBubble(), nullptr) << "only the asked window's card says it";
        card = d.view.cards()[0];
        if (c.note.isEmpty()) {
            EXPECT_EQ(card->actionNoteBubble(), nullptr);
            continue;
        }
        PreviewFeedbackBubble* bubble = card->actionNoteBubble();
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->text(), c.note);
        EXPECT_EQ(bubble->shownLines().join(u' '), c.note) << "the whole note fits the card";
        EXPECT_TRUE(card->pictureRect().contains(QRectF(bubble->geometry()))) << "over the picture";
        EXPECT_TRUE(card->accessibleDescription().contains(c.note));
        EXPECT_GT(inkIn(card, QRectF(bubble->geometry())), 0) << "drawn";

        d.h.advance(WindowPreviewSessionModel::actionFailureShownFor - Duration(20));
        ASSERT_NE(d.view.cards()[0]->actionNoteBubble(), nullptr) << "still said";
        d.h.advance(Duration(20));
        EXPECT_EQ(d.view.cards()[0]->actionNoteBubble(), nullptr) << "and gone after a while";
        EXPECT_FALSE(d.view.cards()[0]->accessibleDescription().contains(c.note));
    }
}

TEST(WindowPreviewDrawerViewWidget, TheIconCardSaysWhyTheDesktopGivesNoPicture)
{
    const QString refusal = QStringLiteral("KWin shares window pictures only with the installed program");
    SessionDrawer d({windowSnapshot(1), windowSnapshot(2), windowSnapshot(3)});
    d.h.thumbnails->images[1] = filledImage(QColor(40, 120, 220), {320, 200});
    d.h.pictureNotes[1] = refusal; // said of a window that has its picture after all
    d.h.pictureNotes[2] = refusal;
    d.h.advance(Duration(3000)); // every card's picture is asked for again
    ASSERT_EQ(d.view.cards().size(), 3);
    const QList<WindowPreviewCard*> cards = d.view.cards();
    EXPECT_TRUE(cards[0]->showsThumbnail());
    EXPECT_EQ(cards[0]->shownPictureNote(), QString()) << "a picture is never covered by the note";
    EXPECT_FALSE(cards[1]->showsThumbnail());
    EXPECT_EQ(cards[1]->shownPictureNote(), refusal);
    EXPECT_EQ(cards[2]->shownPictureNote(), QString()) << "the desktop said nothing of this one";
    EXPECT_EQ(d.h.session->pictureNotes().value(1), QString()) << "a window with a picture has no note";

    // The whole line inside the picture area, under the icon, drawn, at the drawer's card widths:
    // wrapped where one line cannot hold it, elided only where no more lines fit.
    EXPECT_EQ(inkIn(cards[2], cards[2]->pictureNoteRect()), 0);
    EXPECT_TRUE(cards[1]->accessibleDescription().contains(refusal));
    struct Width {
        double width;
        bool whole;
    };
    for (const Width w : {Width{320, true}, Width{240, true}, Width{170, true}, Width{120, false}}) {
        SCOPED_TRACE(w.width);
        WindowPreviewCard* card = cards[1];
        card->setCardWidth(w.width);
        card->resize(WindowPreviewCard::cardSize(w.width, card->showsCaption()));
        const QStringList lines = card->shownPictureNoteLines();
        ASSERT_FALSE(lines.isEmpty());
        const QRectF note = card->pictureNoteRect();
        const QFontMetricsF metrics(card->pictureNoteFont());
        EXPECT_TRUE(card->pictureRect().contains(note)) << note.top() << " " << note.bottom();
        EXPECT_GE(note.top(), card->pictureRect().top() + WindowPreviewCard::iconSide(w.width)) << "under the icon";
        EXPECT_GE(note.height(), std::ceil(metrics.height()) * double(lines.size()));
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), note.width() + 1)
                << line.toStdString();
        }
        if (w.whole) {
            EXPECT_EQ(lines.join(u' '), refusal);
        } else {
            EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.join(u'|').toStdString();
        }
        EXPECT_GT(inkIn(card, note), 0);
    }

    // Once the window has its picture the note goes.
    d.h.thumbnails->images[2] = filledImage(QColor(200, 60, 60), {320, 200});
    d.h.advance(Duration(3000));
    EXPECT_TRUE(d.view.cards()[1]->showsThumbnail());
    EXPECT_FALSE(d.h.session->pictureNotes().contains(2));
    EXPECT_EQ(d.view.cards()[1]->shownPictureNote(), QString());
}

} // namespace
