#include "Views/Apps/MenuBarBadgeService.hpp"

#include "MenuBarFixture.hpp"
#include "Quaymark/Services/FakeFileEvents.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Views/QuaymarkMainMenu.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"

#include <gtest/gtest.h>

#include <QMenu>

using namespace quaymark;
using namespace menubartest;
using Click = MenuBarBadgeService::Click;
using Kind = MenuBarBadgeService::ClickKind;

namespace {

QStringList shownIDs(const MenuBarBadgeService& service)
{
    QStringList ids;
    for (const auto& signature : service.displayedSignature())
        ids << QStringLiteral("%1=%2").arg(signature.id).arg(signature.badgeCount);
    return ids;
}

class MenuBarBadgeServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.readBadges();
        QuaymarkMainMenu::Environment menu;
        menu.state = h.state.get();
        menu.panel = h.panel.get();
        QuaymarkMainMenu::shared().configure(menu);
    }
    void TearDown() override
    {
        if (service && service->mainMenu())
            service->mainMenu()->hide();
        service.reset();
        QuaymarkMainMenu::shared().configure({});
    }

    // With file events the item follows the announced changes of its sources.
    MenuBarBadgeService& start(bool directReads = true, std::shared_ptr<platform::FileEvents> fileEvents = {})
    {
        MenuBarBadgeService::Environment env;
        env.scheduler = &h.scheduler;
        env.configuration = h.configuration.get();
        env.fullDiskAccess = &fullDiskAccess;
        env.panel = h.panel.get();
        env.directBadgeReads = directReads;
        env.icons = [](const RunningAppInfo&) { return MenuBarIconHandle(); };
        env.createsTrayIcon = false;
        if (fileEvents) {
            env.statusLabels = h.desktop->platform().statusLabels;
            env.fileEvents = std::move(fileEvents);
        }
        service = std::make_unique<MenuBarBadgeService>(env);
        service->start(*h.state);
        return *service;
    }

    // The middle of the n-th item's icon.
    QPointF onItem(int n) const
    {
        return service->statusView()->items().isEmpty()
                   ? QPointF()
                   : MenuBarBadgeLayout::itemRegions(service->statusView()->items(), 22)[n].center();
    }

    MenuBarHarness h;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::unique_ptr<MenuBarBadgeService> service;
};

TEST_F(MenuBarBadgeServiceTest, StartShowsTheBadgedApplicationsInListOrder)
{
    auto& s = start();
    EXPECT_EQ(shownIDs(s), (QStringList{"bundle:com.apple.mail=3", "bundle:com.tinyspeck.slackmacgap=12"}));
    EXPECT_EQ(s.refreshInterval(), Duration(500));
    const double width = s.statusView()->layoutWidth();
    EXPECT_GT(width, 26);
    EXPECT_EQ(s.drawnImage().width(), int(width));
    EXPECT_EQ(s.drawnImage().height(), 22);
    EXPECT_EQ(s.mainMenu()->objectName(), MenuBarBadgeService::autosaveName);
}

TEST_F(MenuBarBadgeServiceTest, TheFirstFiringIsFullThenLightReadsUntilTenSecondsPass)
{
    auto& s = start();
    h.advance(Duration(500));
    EXPECT_EQ(s.fullRefreshCount(), 1) << "the first refresh is a full one";
    EXPECT_EQ(s.lastFullBadgeRefreshAt(), Duration(500));
    for (int i = 0; i < 19; ++i) // up to 10.0 s: 9.5 s after the full refresh
        h.advance(Duration(500));
    EXPECT_EQ(s.fullRefreshCount(), 1) << "counts that agree start nothing more";
    EXPECT_EQ(s.lightCheckCount(), 19);
    h.advance(Duration(500)); // 10 s after the first full refresh
    EXPECT_EQ(s.fullRefreshCount(), 2);
    EXPECT_EQ(s.lastFullBadgeRefreshAt(), Duration(10500));
}

TEST_F(MenuBarBadgeServiceTest, ALightReadThatDiffersStartsAFullRefreshAtOnce)
{
    auto& s = start();
    h.advance(Duration(500));
    h.advance(Duration(500));
    ASSERT_EQ(s.fullRefreshCount(), 1);
    h.desktop->setStatusLabel(103, QStringLiteral("13"));
    h.desktop->setStatusLabel(104, QStringLiteral("2"));
    h.advance(Duration(500)); // the light read sees the difference
    h.deliver();
    EXPECT_EQ(s.fullRefreshCount(), 2);
    EXPECT_EQ(s.lastFullBadgeRefreshAt(), Duration(500)) << "a full refresh after a light read keeps the 10-s rhythm";
    EXPECT_EQ(shownIDs(s), (QStringList{"bundle:com.apple.mail=3", "bundle:com.tinyspeck.slackmacgap=13",
                                        "bundle:com.apple.Terminal=2"}));
}

TEST_F(MenuBarBadgeServiceTest, WithoutDirectBadgeReadsTheItemRefreshesEveryTenSeconds)
{
    auto& s = start(false);
    EXPECT_EQ(s.refreshInterval(), seconds(10));
    h.advance(seconds(9.9));
    EXPECT_EQ(s.fullRefreshCount(), 0);
    h.advance(Duration(100));
    EXPECT_EQ(s.fullRefreshCount(), 1);
}

TEST_F(MenuBarBadgeServiceTest, WithAnnouncedSourcesTheCountsFollowEachChangeAndNothingPolls)
{
    auto fileEvents = std::make_shared<FakeFileEvents>();
    auto& s = start(true, fileEvents);
    EXPECT_TRUE(s.followsChangeAnnouncements());
    EXPECT_FALSE(s.isRefreshTimerRunning());
    h.advance(seconds(30));
    EXPECT_EQ(s.fullRefreshCount() + s.lightCheckCount(), 0) << "no read without a change";

    h.desktop->setStatusLabel(104, QStringLiteral("2")); // Terminal
    h.deliver();
    h.deliver();
    EXPECT_EQ(shownIDs(s), (QStringList{"bundle:com.apple.mail=3", "bundle:com.tinyspeck.slackmacgap=12",
                                        "bundle:com.apple.Terminal=2"}));

    // The notification database's folder changed: the counts are read again.
    const int reads = s.fullRefreshCount() + s.lightCheckCount();
    ASSERT_FALSE(fileEvents->watchedPaths().isEmpty());
    fileEvents->fire(fileEvents->watchedPaths().first());
    h.deliver();
    EXPECT_EQ(s.fullRefreshCount() + s.lightCheckCount(), reads + 1);
}

// The user's own desktop has no notification database to watch: the labels, which announce their
// changes, are every source, and nothing polls (it polled every half second).
TEST_F(MenuBarBadgeServiceTest, OnTheUsersOwnDesktopTheAnnouncedLabelsAloneAreFollowedAndNothingPolls)
{
    struct OwnDesktop {
        OwnDesktop() { QuaymarkDesktopWords::setOwnDesktop(true); }
        ~OwnDesktop() { QuaymarkDesktopWords::setOwnDesktop(false); }
    } ownDesktop;
    auto fileEvents = std::make_shared<FakeFileEvents>();
    auto& s = start(true, fileEvents);
    EXPECT_TRUE(s.followsChangeAnnouncements());
    EXPECT_FALSE(s.isRefreshTimerRunning());
    EXPECT_TRUE(fileEvents->watchedPaths().isEmpty()) << "no database folder is watched";
    h.advance(seconds(30));
    EXPECT_EQ(s.fullRefreshCount() + s.lightCheckCount(), 0) << "no read without a change";

    h.desktop->setStatusLabel(104, QStringLiteral("2")); // Terminal
    h.deliver();
    h.deliver();
    EXPECT_GT(s.fullRefreshCount() + s.lightCheckCount(), 0) << "a label's change is read";
}

TEST_F(MenuBarBadgeServiceTest, ClicksActivateTheApplicationUnderThePointerOrOpenTheMenu)
{
    auto& s = start();
    const QPointF slack = onItem(1);
    s.clickStatusItem(Click{Kind::left, {}, slack});
    EXPECT_EQ(h.desktop->frontmostPid(), 103) << "a left click on Slack's icon activates Slack";
    EXPECT_FALSE(s.isShowingMenu());

    struct Case {
        const char* what;
        Click click;
    };
    const QList<Case> menuClicks{
        {"on the glyph", Click{Kind::left, {}, QPointF(9, 11)}},
        {"on the gap between items", Click{Kind::left, {}, QPointF(MenuBarBadgeLayout::itemRegions(s.statusView()->items(), 22)[0].right() + 2, 11)}},
        {"a right click on an icon", Click{Kind::right, {}, slack}},
        {"a Ctrl-click on an icon", Click{Kind::left, Qt::ControlModifier, slack}},
        {"a key press", Click{Kind::key, {}, std::nullopt}},
        {"a click whose position the tray did not tell", Click{Kind::left, {}, std::nullopt}},
    };
    for (const auto& c : menuClicks) {
        h.desktop->activate(101);
        s.clickStatusItem(c.click);
        EXPECT_TRUE(s.isShowingMenu()) << c.what;
        EXPECT_EQ(h.desktop->frontmostPid(), 101) << c.what;
        s.clickStatusItem(Click{Kind::left, {}, slack});
        EXPECT_EQ(h.desktop->frontmostPid(), 101) << "clicks are ignored while the menu is open";
        s.mainMenu()->hide();
        EXPECT_FALSE(s.isShowingMenu()) << c.what;
    }
}

TEST_F(MenuBarBadgeServiceTest, ActivatingRefreshesTheListAndItsBadgesSoonAfter)
{
    auto& s = start();
    h.desktop->setStatusLabel(102, QStringLiteral("4"));
    s.clickStatusItem(Click{Kind::left, {}, onItem(0)});
    EXPECT_EQ(h.desktop->frontmostPid(), 102);
    h.scheduler.advance(Duration(349));
    h.deliver();
    EXPECT_EQ(shownIDs(s).first(), "bundle:com.apple.mail=3");
    h.scheduler.advance(Duration(1));
    h.deliver();
    h.deliver();
    EXPECT_EQ(shownIDs(s).first(), "bundle:com.apple.mail=4");
}

TEST_F(MenuBarBadgeServiceTest, TheItemHoldsStillWhileItsMenuIsOpen)
{
    auto& s = start();
    s.clickStatusItem(Click{Kind::right, {}, std::nullopt});
    ASSERT_TRUE(s.isShowingMenu());
    const int redraws = s.redrawCount();
    h.desktop->setStatusLabel(102, std::nullopt);
    h.readBadges();
    EXPECT_EQ(h.app("com.apple.mail")->notificationBadgeCount, 0);
    EXPECT_EQ(s.redrawCount(), redraws);
    EXPECT_EQ(shownIDs(s).size(), 2);
    s.mainMenu()->hide();
    EXPECT_EQ(shownIDs(s), QStringList{"bundle:com.tinyspeck.slackmacgap=12"});
    EXPECT_EQ(s.redrawCount(), redraws + 1);
}

TEST_F(MenuBarBadgeServiceTest, RedrawsOnlyWhenIdsCountsOrIconObjectsChange)
{
    auto& s = start();
    const int redraws = s.redrawCount();
    h.readBadges();
    h.state->refreshRunningApps(false, false);
    h.deliver();
    EXPECT_EQ(s.redrawCount(), redraws) << "same apps, counts and icons";

    h.desktop->setStatusLabel(103, QStringLiteral("250"));
    h.readBadges();
    EXPECT_EQ(s.redrawCount(), redraws + 1);
    EXPECT_EQ(s.statusView()->items().last().countText, "99+");
}

TEST_F(MenuBarBadgeServiceTest, TheBadgeOptionLeavesTheGlyphAloneAndShowsTheCountsAgainAtOnce)
{
    auto& s = start();
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.menuBarBadgesEnabled = false; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.menuBarBadgesEnabled());
    EXPECT_TRUE(s.displayedSignature().isEmpty());
    EXPECT_EQ(s.statusView()->layoutWidth(), 26);
    EXPECT_EQ(s.drawnImage().width(), 26);

    h.desktop->setStatusLabel(104, QStringLiteral("5"));
    h.readBadges();
    EXPECT_TRUE(s.displayedSignature().isEmpty()) << "changes are ignored while the option is off";
    h.advance(Duration(500));
    EXPECT_EQ(s.fullRefreshCount(), 0) << "no reads while the option is off and the panel is hidden";

    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.menuBarBadgesEnabled = true; });
    QCoreApplication::processEvents();
    EXPECT_EQ(shownIDs(s).size(), 3) << "the current list at once, before any firing";
}

TEST_F(MenuBarBadgeServiceTest, WhileTheOptionIsOffReadsGoOnOnlyWhileThePanelIsShown)
{
    auto& s = start();
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.menuBarBadgesEnabled = false; });
    QCoreApplication::processEvents();
    h.panel->show(PanelDisplayReason::menu(), std::nullopt, false, false, false);
    ASSERT_TRUE(h.panel->isShown());
    h.advance(Duration(500));
    EXPECT_EQ(s.fullRefreshCount(), 1);
}

TEST_F(MenuBarBadgeServiceTest, ActivatingFromTheItemPutsACentredPanelAway)
{
    auto& s = start();
    AppSettings settings = h.state->settings();
    settings.displayPosition = PanelDisplayPosition::center;
    h.state->setSettings(settings);
    h.panel->show(PanelDisplayReason::menu(), std::nullopt, false, false, false);
    ASSERT_TRUE(h.panel->isShown());
    s.clickStatusItem(Click{Kind::left, {}, onItem(1)});
    EXPECT_FALSE(h.panel->isShown());
    EXPECT_TRUE(h.panel->displayReasons().isEmpty());
    EXPECT_EQ(h.desktop->frontmostPid(), 103);
}

} // namespace
