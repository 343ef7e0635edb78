#include "Views/TabHistory/BrowserHistoryLoadingMenu.hpp"
#include "Views/TabHistory/BrowserHistoryMenuMirror.hpp"

#include "Services/TabHistory/BrowserHistoryMenuSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

std::optional<BrowserHistoryMenuShortcut> historyKeys(QString character, int modifiers, std::optional<int> virtualKey = {},
                                                      std::optional<int> glyph = {})
{
    return BrowserHistoryMenuShortcut{std::move(character), modifiers, virtualKey, glyph};
}

TEST(BrowserHistoryMenuKeys, KeyEquivalentsAndModifiersFollowTheTables)
{
    struct Case {
        const char* name;
        std::optional<BrowserHistoryMenuShortcut> shortcut;
        QString equivalent;
        Qt::KeyboardModifiers modifiers;
    };
    const Qt::KeyboardModifiers command = Qt::ControlModifier;
    const Case cases[] = {
        {"none", std::nullopt, "", {}},
        {"upperCaseWithShift", historyKeys("H", 1), "h", Qt::ShiftModifier | command},
        {"characterWinsOverKeys", historyKeys("Y", 0, 16, 30), "y", command},
        {"leftArrowKey", historyKeys("", 0, 123), QString(QChar(0xF702)), command},
        {"unknownKeyFallsBackToGlyph", historyKeys("", 0, 40, 30), QString(QChar(0xF700)), command},
        {"return", historyKeys("", 0, 36), "\r", command},
        {"tab", historyKeys("", 0, 48), "\t", command},
        {"delete", historyKeys("", 0, 51), QString(QChar(0x7F)), command},
        {"escape", historyKeys("", 0, 53), QString(QChar(0x1B)), command},
        {"home", historyKeys("", 0, 115), QString(QChar(0xF729)), command},
        {"pageUp", historyKeys("", 0, 116), QString(QChar(0xF72C)), command},
        {"end", historyKeys("", 0, 119), QString(QChar(0xF72B)), command},
        {"pageDown", historyKeys("", 0, 121), QString(QChar(0xF72D)), command},
        {"rightArrow", historyKeys("", 0, 124), QString(QChar(0xF703)), command},
        {"downArrow", historyKeys("", 0, 125), QString(QChar(0xF701)), command},
        {"upArrow", historyKeys("", 0, 126), QString(QChar(0xF700)), command},
        {"glyphPageUp", historyKeys("", 0, std::nullopt, 12), QString(QChar(0xF72C)), command},
        {"glyphPageDown", historyKeys("", 0, std::nullopt, 13), QString(QChar(0xF72D)), command},
        {"glyphEscape", historyKeys("", 0, std::nullopt, 27), QString(QChar(0x1B)), command},
        {"glyphLeft", historyKeys("", 0, std::nullopt, 28), QString(QChar(0xF702)), command},
        {"glyphRight", historyKeys("", 0, std::nullopt, 29), QString(QChar(0xF703)), command},
        {"glyphDown", historyKeys("", 0, std::nullopt, 31), QString(QChar(0xF701)), command},
        {"unknownGlyph", historyKeys("", 0, std::nullopt, 99), "", command},
        {"noCommandKey", historyKeys("k", 8), "k", {}},
        {"optionAndControl", historyKeys("k", 2 | 4), "k", Qt::AltModifier | Qt::MetaModifier | command},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserHistoryMenuMirror::keyEquivalent(c.shortcut), c.equivalent) << c.name;
        EXPECT_EQ(BrowserHistoryMenuMirror::modifierMask(c.shortcut), c.modifiers) << c.name;
    }
    EXPECT_EQ(BrowserHistoryMenuMirror::keySequence(historyKeys("H", 1)), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_H));
    EXPECT_EQ(BrowserHistoryMenuMirror::keySequence(historyKeys("", 0, 123)), QKeySequence(Qt::CTRL | Qt::Key_Left));
    EXPECT_TRUE(BrowserHistoryMenuMirror::keySequence(std::nullopt).isEmpty());
}

BrowserHistoryMenuNode historyNode(const QString& title, QList<int> path)
{
    BrowserHistoryMenuNode node;
    node.title = title;
    node.path = std::move(path);
    return node;
}

BrowserHistoryMenuSnapshot historyMenuSnapshot()
{
    BrowserHistoryMenuSnapshot snapshot;
    snapshot.root = historyNode("Verlauf", {4});
    BrowserHistoryMenuNode all = historyNode("Show All History", {4, 0});
    all.shortcut = historyKeys("Y", 0);
    BrowserHistoryMenuNode separator = historyNode("", {4, 1});
    separator.isSeparator = true;
    separator.isEnabled = false;
    BrowserHistoryMenuNode untitled = historyNode("", {4, 2});
    BrowserHistoryMenuNode disabled = historyNode("Recently Visited", {4, 3});
    disabled.isEnabled = false;
    BrowserHistoryMenuNode marked = historyNode("Marked", {4, 4});
    marked.mark = "✓";
    BrowserHistoryMenuNode closed = historyNode("Recently Closed", {4, 5});
    closed.children = {historyNode("Hacker News", {4, 5, 0})};
    snapshot.root.children = {all, separator, untitled, disabled, marked, closed};
    return snapshot;
}

TEST(BrowserHistoryMenuMirrorItems, MirrorsEveryNodeAndActsOnLeaves)
{
    BrowserHistoryMenuMirror menu("History");
    QStringList order;
    menu.setBeforeAction([&] { order << "protect"; });
    menu.add(historyMenuSnapshot().root.children, [&](const BrowserHistoryMenuNode& node) { order << node.title; });

    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->text(), QString("Show All History"));
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QString(" "));
    EXPECT_FALSE(items[3]->isEnabled());
    EXPECT_TRUE(items[4]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
    ASSERT_NE(items[5]->menu(), nullptr);
    ASSERT_EQ(items[5]->menu()->actions().size(), 1);
    // Leaves keep their targets, a disabled one included; the submenu keeps its own.
    EXPECT_EQ(menu.retainedTargets().size(), 4);

    items[5]->menu()->actions()[0]->trigger();
    items[0]->trigger();
    EXPECT_EQ(order, (QStringList{"protect", "Hacker News", "protect", "Show All History"}));
}

// A store whose loads and presses wait until the test answers them.
class HistoryContextMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        BrowserHistoryMenuSnapshotStore::Dependencies deps;
        deps.clock = &clock;
        deps.isAccessibilityTrusted = [] { return true; };
        deps.loader = [this](qint32, BrowserHistoryTaskPriority, auto deliver) { loads.append(std::move(deliver)); };
        deps.performer = [this](BrowserHistoryMenuNode node, BrowserHistoryMenuSnapshot, qint32 pid, auto deliver) {
            presses.append({node.title, pid});
            pressAnswers.append(std::move(deliver));
        };
        store = std::make_unique<BrowserHistoryMenuSnapshotStore>(deps);
        auto env = std::make_shared<BrowserHistoryMenuEnvironment>();
        env->store = store.get();
        env->isFullDiskAccessEffective = [this] { return fullDiskAccess; };
        env->isAccessibilityTrusted = [this] { return trustedNow; };
        env->showAlert = [this](const QString& title, const QString& message) { alerts << title + " | " + message; };
        environment = env;
        browser.id = "bundle:com.google.Chrome";
        browser.pid = 512;
        browser.name = "Google Chrome";
        browser.bundleIdentifier = "com.google.Chrome";
    }

    BrowserHistoryLoadingMenu* build(bool trusted = true, bool withRequest = true)
    {
        std::function<void()> request;
        if (withRequest)
            request = [this] { ++accessRequests; };
        return BrowserHistoryMenuFactory::item(browser, trusted, [this] { return accessCurrent; }, request, &contextMenu,
                                               environment);
    }

    static QStringList titles(const QMenu* menu)
    {
        QStringList result;
        for (const QAction* action : menu->actions())
            result << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return result;
    }

    void answerLoad(BrowserHistoryMenuLoadResult result)
    {
        ASSERT_FALSE(loads.isEmpty());
        loads.takeFirst()(std::move(result));
    }

    ManualClock clock;
    std::unique_ptr<BrowserHistoryMenuSnapshotStore> store;
    std::shared_ptr<const BrowserHistoryMenuEnvironment> environment;
    QMenu contextMenu;
    RunningAppInfo browser;
    bool accessCurrent = true;
    bool fullDiskAccess = true;
    bool trustedNow = true;
    int accessRequests = 0;
    QStringList alerts;
    QList<std::function<void(BrowserHistoryMenuLoadResult)>> loads;
    QList<std::pair<QString, qint32>> presses;
    QList<std::function<void(BrowserHistoryMenuActionResult)>> pressAnswers;
};

TEST_F(HistoryContextMenu, WithoutACachedSnapshotTheMenuFillsWhenTheLoadEnds)
{
    BrowserHistoryLoadingMenu* menu = build();
    EXPECT_EQ(menu->menuAction()->text(), QString("History"));
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_TRUE(menu->isLoading());
    ASSERT_EQ(loads.size(), 1); // the prefetch joined the menu's load

    answerLoad(historyMenuSnapshot());
    EXPECT_TRUE(menu->hasInstalledSnapshot());
    EXPECT_EQ(menu->menuAction()->text(), QString("Verlauf"));
    EXPECT_EQ(titles(menu), (QStringList{"Show All History", "---", " ", "Recently Visited", "Marked", "Recently Closed"}));

    // Opening it now loads nothing more.
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(loads.isEmpty());
}

TEST_F(HistoryContextMenu, ACachedSnapshotShowsAtOnceAndIsRefreshedOnlyOnceStale)
{
    store->request(browser.id, browser.pid, BrowserHistoryTaskPriority::userInitiated, {});
    answerLoad(historyMenuSnapshot());

    BrowserHistoryLoadingMenu* fresh = build();
    EXPECT_TRUE(fresh->hasInstalledSnapshot());
    EXPECT_EQ(fresh->actions().size(), 6);
    EXPECT_TRUE(loads.isEmpty()); // within 2 s: no second load

    clock.advance(Duration(2500));
    BrowserHistoryLoadingMenu* stale = build();
    EXPECT_EQ(stale->actions().size(), 6);
    ASSERT_EQ(loads.size(), 1); // refreshed in the background for the next opening
    BrowserHistoryMenuSnapshot changed = historyMenuSnapshot();
    changed.root.children.removeLast();
    answerLoad(changed);
    EXPECT_EQ(stale->actions().size(), 6); // the open menu stays as it was
    EXPECT_EQ(build()->actions().size(), 5);
}

TEST_F(HistoryContextMenu, AFailedLoadOffersAnExplanationAndRetriesOnceOnFirstOpening)
{
    BrowserHistoryLoadingMenu* menu = build();
    answerLoad(std::unexpected(BrowserHistoryMenuFailure::menuUnavailable));
    EXPECT_EQ(menu->menuAction()->text(), QString("Menu Unavailable"));
    ASSERT_EQ(titles(menu), QStringList{"History Menu Temporarily Unavailable…"});

    menu->actions().first()->trigger();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], QString("History Menu Unavailable | Quaymark couldn't read Google Chrome's current History menu. "
                                 "Make sure the browser is still running, then open the context menu again."));

    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(loads.size(), 1);
    answerLoad(historyMenuSnapshot());
    EXPECT_EQ(menu->actions().size(), 6);
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(loads.isEmpty());
}

TEST_F(HistoryContextMenu, MissingAccessShowsOnlyTheEnableEntry)
{
    struct Case {
        const char* name;
        bool trusted;
        bool fullDiskAccess;
        bool accessCurrent;
    };
    const Case cases[] = {{"untrusted", false, true, true}, {"noFullDiskAccess", true, false, true}, {"accessOutdated", true, true, false}};
    for (const auto& c : cases) {
        fullDiskAccess = c.fullDiskAccess;
        accessCurrent = c.accessCurrent;
        trustedNow = c.trusted;
        accessRequests = 0;
        BrowserHistoryLoadingMenu* menu = build(c.trusted);
        EXPECT_EQ(menu->menuAction()->text(), QString("History")) << c.name;
        ASSERT_EQ(titles(menu), QStringList{"Enable Access"}) << c.name;
        // The store's own refresh may run; the menu does not show what it brings.
        while (!loads.isEmpty())
            answerLoad(historyMenuSnapshot());
        ASSERT_EQ(titles(menu), QStringList{"Enable Access"}) << c.name;
        menu->actions().first()->trigger();
        EXPECT_EQ(accessRequests, 1) << c.name;
    }
}

TEST_F(HistoryContextMenu, WithoutAnAccessRequestTheEnableEntryOpensThePermissionGuidance)
{
    auto flow = std::make_shared<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{});
    PermissionFlowCoordinator& coordinator = *flow;
    auto env = std::make_shared<BrowserHistoryMenuEnvironment>(*environment);
    env->permissionFlow = flow;
    environment = env;
    fullDiskAccess = false;
    BrowserHistoryLoadingMenu* menu = build(true, false);
    menu->actions().first()->trigger();
    ASSERT_TRUE(coordinator.pendingRequest().has_value());
    EXPECT_EQ(coordinator.pendingRequest()->featureName, QString("Browser History"));
    EXPECT_EQ(coordinator.pendingRequest()->permissions,
              (QList<QuaymarkPermission>{QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess()}));
    EXPECT_EQ(coordinator.pendingRequest()->resumePolicy, PermissionResumePolicy::manualRetry);
}

TEST_F(HistoryContextMenu, PickedEntriesArePressedAndFailuresReportedAfterTheMenuClosed)
{
    struct Case {
        BrowserHistoryMenuActionResult result;
        QString alert; // empty: none
        int accessRequests;
    };
    const QString unavailable = "History Menu Unavailable | Quaymark couldn't use this Google Chrome menu item. Make sure the "
                                "browser is still running, then try again.";
    const Case cases[] = {
        {{}, "", 0},
        {std::unexpected(BrowserHistoryMenuFailure::menuChanged),
         "Menu Changed | Google Chrome's History menu was updated. Open the context menu and try again.", 0},
        {std::unexpected(BrowserHistoryMenuFailure::permissionRequired), "", 1},
        {std::unexpected(BrowserHistoryMenuFailure::appUnavailable), unavailable, 0},
        {std::unexpected(BrowserHistoryMenuFailure::menuUnavailable), unavailable, 0},
        {std::unexpected(BrowserHistoryMenuFailure::actionFailed), unavailable, 0},
    };
    for (const auto& c : cases) {
        alerts.clear();
        accessRequests = 0;
        presses.clear();
        BrowserHistoryLoadingMenu* menu = build();
        if (!loads.isEmpty())
            answerLoad(historyMenuSnapshot());
        menu->actions().last()->menu()->actions().first()->trigger();
        ASSERT_EQ(presses.size(), 1);
        EXPECT_EQ(presses[0], (std::pair<QString, qint32>{"Hacker News", 512}));
        delete menu; // choosing an item closes the context menu
        pressAnswers.takeFirst()(c.result);
        EXPECT_EQ(alerts.isEmpty() ? QString() : alerts.first(), c.alert);
        EXPECT_EQ(accessRequests, c.accessRequests);
    }
}

TEST_F(HistoryContextMenu, APickAfterAccessWentAwayAsksForAccessInsteadOfPressing)
{
    BrowserHistoryLoadingMenu* menu = build();
    answerLoad(historyMenuSnapshot());
    accessCurrent = false;
    menu->actions().first()->trigger();
    EXPECT_TRUE(presses.isEmpty());
    EXPECT_EQ(accessRequests, 1);
}

} // namespace
