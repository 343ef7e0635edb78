#include "Services/TabHistory/BrowserHistoryMenuService.hpp"

#include "Foundation/Sleeper.hpp"
#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;

namespace {

constexpr qint32 kHistoryBrowserPid = 512;

SimulatedMenuItem historyItem(const QString& title, QList<SimulatedMenuItem> items = {}, bool enabled = true)
{
    SimulatedMenuItem m;
    m.title = title;
    m.isEnabled = enabled;
    m.items = std::move(items);
    return m;
}

SimulatedMenuItem keyed(const QString& title, const QString& character, int modifiers = 0)
{
    SimulatedMenuItem m = historyItem(title);
    m.keyCharacter = character;
    m.keyModifiers = modifiers;
    return m;
}

SimulatedMenuItem separatorItem()
{
    return historyItem(QString(), {}, false);
}

SimulatedMenuItem pageItem(const QString& title, const QString& url)
{
    SimulatedMenuItem m = historyItem(title);
    m.pressEffect.kind = SimulatedPressEffect::Kind::OpenTab;
    m.pressEffect.target = url;
    m.pressEffect.text = title;
    return m;
}

// A Chromium browser with two windows of one tab each, whose menu bar the test gives.
class HistoryMenuDesktop : public ::testing::Test {
protected:
    void build(QList<SimulatedMenuItem> menuBar, const QString& bundleIdentifier = QStringLiteral("com.google.Chrome"),
               bool trusted = true)
    {
        auto state = trustedState();
        if (!trusted)
            state.permissions.accessibility = PermissionStatus::Denied;
        auto browser = app(kHistoryBrowserPid, bundleIdentifier, QStringLiteral("Browser"));
        browser.browserKind = SimulatedBrowserKind::Chromium;
        browser.menuBar = std::move(menuBar);
        for (quint32 number : {11u, 12u, 13u}) {
            SimulatedBrowserWindow browserWindow;
            browserWindow.id = QString::number(number);
            browserWindow.window = number;
            browserWindow.tabs = {SimulatedTab{QStringLiteral("t%1").arg(number), QStringLiteral("Start"),
                                               QStringLiteral("https://start.example/"), false}};
            browser.browserWindows.append(browserWindow);
            state.windows.append(window(number, kHistoryBrowserPid, QStringLiteral("Start"), QRectF(0, 0, 800, 600)));
        }
        state.applications = {browser};
        desktop = make(state);
        platform = desktop->platform();
        service = std::make_unique<BrowserHistoryMenuService>(
            BrowserHistoryMenuService::Dependencies{platform.accessibility, platform.workspace, &clock, &sleeper},
            [this](qint32) { ++activations; });
    }

    QStringList tabURLs() const
    {
        QStringList urls;
        for (const auto& browserWindow : desktop->runningApplication(kHistoryBrowserPid)->browserWindows)
            for (const auto& tab : browserWindow.tabs)
                urls << tab.url;
        return urls;
    }

    const BrowserHistoryMenuNode& child(const BrowserHistoryMenuSnapshot& snapshot, QList<int> indexes)
    {
        const BrowserHistoryMenuNode* node = &snapshot.root;
        for (int i : indexes)
            node = &node->children.at(i);
        return *node;
    }

    ManualClock clock;
    ManualSleeper sleeper{clock};
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::unique_ptr<BrowserHistoryMenuService> service;
    int activations = 0;
};

// --- locating -------------------------------------------------------------------------------------

struct LocatorCase {
    const char* name;
    QList<SimulatedMenuItem> menuBar;
    std::optional<int> historyIndex; // in the menu bar, after the system menu at 0
};

class HistoryMenuLocating : public HistoryMenuDesktop, public ::testing::WithParamInterface<LocatorCase> {};

TEST_P(HistoryMenuLocating, FindsTheOneMenuCarryingTheSignature)
{
    build(GetParam().menuBar);
    const auto result = service->load(kHistoryBrowserPid);
    if (!GetParam().historyIndex) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), BrowserHistoryMenuFailure::menuUnavailable);
        return;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->root.path, QList<int>{*GetParam().historyIndex});
}

SimulatedMenuItem withIdentifier(SimulatedMenuItem item, const QString& identifier)
{
    item.identifier = identifier;
    return item;
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, HistoryMenuLocating,
    ::testing::Values(
        LocatorCase{"CommandYUnderAnyTitle",
                    {historyItem("File", {keyed("New", "n")}), historyItem("Verlauf", {keyed("Alles", "y")})}, 2},
        LocatorCase{"UpperCaseY", {historyItem("历史记录", {keyed("显示全部历史记录", "Y")}), historyItem("Edit")}, 1},
        LocatorCase{"ShiftCommandH", {historyItem("Edit"), historyItem("Go"), historyItem("H", {keyed("Home", "H", 1)})}, 3},
        LocatorCase{"Identifier",
                    {historyItem("Menu", {withIdentifier(historyItem("Open"), "openHistoryMenuItem:")})}, 1},
        LocatorCase{"ShiftCommandYIsNoSignature", {historyItem("History", {keyed("All", "y", 1)})}, std::nullopt},
        LocatorCase{"TwoCandidates",
                    {historyItem("Go", {keyed("Home", "H", 1)}), historyItem("History", {keyed("All", "Y")})}, std::nullopt},
        LocatorCase{"NoSignature", {historyItem("File", {keyed("New", "n")})}, std::nullopt},
        LocatorCase{"OnlyInsideASubmenu",
                    {historyItem("History", {historyItem("More", {keyed("All", "Y")})})}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- reading ----------------------------------------------------------------------------------------

TEST_F(HistoryMenuDesktop, ReadsTheWholeMenuWithPathsShortcutsMarksAndSeparators)
{
    SimulatedMenuItem all = keyed("Show All History", "Y");
    all.identifier = "showAll";
    SimulatedMenuItem arrow = historyItem("Back");
    arrow.virtualKey = 123;
    SimulatedMenuItem glyph = historyItem("Up");
    glyph.glyph = 30;
    glyph.keyModifiers = 8;
    SimulatedMenuItem marked = historyItem("Mark");
    marked.mark = QStringLiteral("✓");
    build({historyItem("File"),
           historyItem("History", {all, separatorItem(), arrow, glyph, marked, historyItem("", {}, true),
                                   historyItem("Recently Closed", {pageItem("Hacker News", "https://news.ycombinator.com/")})})});

    const auto result = service->load(kHistoryBrowserPid);
    ASSERT_TRUE(result.has_value());
    const auto& snapshot = *result;
    EXPECT_EQ(snapshot.root.title, QString("History"));
    EXPECT_EQ(snapshot.root.path, QList<int>{2});
    ASSERT_EQ(snapshot.root.children.size(), 7);
    EXPECT_EQ(child(snapshot, {0}).shortcut, (BrowserHistoryMenuShortcut{"Y", 0, std::nullopt, std::nullopt}));
    EXPECT_EQ(child(snapshot, {0}).identifier, QString("showAll"));
    EXPECT_TRUE(child(snapshot, {1}).isSeparator);
    EXPECT_FALSE(child(snapshot, {1}).isEnabled);
    EXPECT_EQ(child(snapshot, {2}).shortcut, (BrowserHistoryMenuShortcut{"", 0, 123, std::nullopt}));
    EXPECT_EQ(child(snapshot, {3}).shortcut, (BrowserHistoryMenuShortcut{"", 8, std::nullopt, 30}));
    EXPECT_EQ(child(snapshot, {4}).mark, QString("✓"));
    EXPECT_EQ(child(snapshot, {4}).shortcut, std::nullopt);
    // Untitled but enabled: an item, not a separator.
    EXPECT_FALSE(child(snapshot, {5}).isSeparator);
    EXPECT_TRUE(child(snapshot, {5}).isEnabled);
    EXPECT_EQ(child(snapshot, {6, 0}).title, QString("Hacker News"));
    EXPECT_EQ(child(snapshot, {6, 0}).path, (QList<int>{2, 6, 0}));
    // Reading pressed nothing.
    EXPECT_EQ(tabURLs().size(), 3);
    EXPECT_EQ(activations, 0);
}

TEST_F(HistoryMenuDesktop, FailsBeforeReadingWithoutTrustOrProcess)
{
    build({historyItem("History", {keyed("All", "y")})}, "com.google.Chrome", false);
    EXPECT_EQ(service->load(kHistoryBrowserPid).error(), BrowserHistoryMenuFailure::permissionRequired);
    build({historyItem("History", {keyed("All", "y")})});
    EXPECT_EQ(service->load(4242).error(), BrowserHistoryMenuFailure::appUnavailable);
}

// A History menu of `count` nodes (the menu-bar item included) or `depth` levels below it.
QList<SimulatedMenuItem> sizedHistory(int count, int depth)
{
    SimulatedMenuItem history = historyItem("History", {keyed("All", "y")});
    for (int i = 2; i < count; ++i)
        history.items.append(historyItem(QStringLiteral("Page %1").arg(i)));
    SimulatedMenuItem* level = &history.items.first();
    for (int d = 2; d <= depth; ++d) {
        level->items = {historyItem(QStringLiteral("Level %1").arg(d))};
        level = &level->items.first();
    }
    return {history};
}

struct LimitCase {
    const char* name;
    int count;
    int depth;
    bool loads;
};

class HistoryMenuLimits : public HistoryMenuDesktop, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(HistoryMenuLimits, LoadsWithinTheLimitsAndFailsWholeBeyondThem)
{
    build(sizedHistory(GetParam().count, GetParam().depth));
    const auto result = service->load(kHistoryBrowserPid);
    EXPECT_EQ(result.has_value(), GetParam().loads);
    if (!GetParam().loads) {
        EXPECT_EQ(result.error(), BrowserHistoryMenuFailure::menuUnavailable);
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, HistoryMenuLimits,
                         ::testing::Values(LimitCase{"FiveHundredNodes", 500, 1, true},
                                           LimitCase{"FiveHundredOneNodes", 501, 1, false},
                                           LimitCase{"SixLevels", 2, 6, true}, LimitCase{"SevenLevels", 2, 7, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- pressing ---------------------------------------------------------------------------------------

TEST_F(HistoryMenuDesktop, PressingAPageOpensItInTheBrowser)
{
    build({historyItem("History", {keyed("All", "y"), separatorItem(),
                                   historyItem("Recently Closed", {pageItem("Hacker News", "https://news.ycombinator.com/")})})});
    const auto snapshot = service->load(kHistoryBrowserPid);
    ASSERT_TRUE(snapshot.has_value());

    const auto result = service->perform(child(*snapshot, {2, 0}), *snapshot, kHistoryBrowserPid);
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(tabURLs().contains("https://news.ycombinator.com/"));
}

TEST_F(HistoryMenuDesktop, NodesThatCannotBePerformedFailWithoutActivating)
{
    build({historyItem("History", {keyed("All", "y"), separatorItem(), historyItem("Off", {}, false),
                                   historyItem("Recently Closed", {historyItem("Page")})})});
    const auto snapshot = service->load(kHistoryBrowserPid);
    ASSERT_TRUE(snapshot.has_value());
    for (int index : {1, 2, 3}) {
        const auto result = service->perform(child(*snapshot, {index}), *snapshot, kHistoryBrowserPid);
        EXPECT_EQ(result.error(), BrowserHistoryMenuFailure::appUnavailable) << index;
    }
    EXPECT_EQ(activations, 0);
}

struct ChangeCase {
    const char* name;
    std::function<void(SimulatedMenuItem& history)> change;
};

class HistoryMenuChanges : public HistoryMenuDesktop, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(HistoryMenuChanges, AChangedItemIsNotPressed)
{
    SimulatedMenuItem history = historyItem("History", {keyed("All", "y"), separatorItem(),
                                                        historyItem("Closed", {pageItem("News", "https://news.example/")})});
    build({history});
    const auto snapshot = service->load(kHistoryBrowserPid);
    ASSERT_TRUE(snapshot.has_value());
    GetParam().change(history);
    desktop->setMenuBar(kHistoryBrowserPid, {history});

    const auto result = service->perform(child(*snapshot, {2, 0}), *snapshot, kHistoryBrowserPid);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), BrowserHistoryMenuFailure::menuChanged);
    EXPECT_FALSE(tabURLs().contains("https://news.example/"));
    EXPECT_EQ(sleeper.sleepCount(), 0); // a menu with separators raises no other window
}

INSTANTIATE_TEST_SUITE_P(
    Changes, HistoryMenuChanges,
    ::testing::Values(ChangeCase{"FewerItems", [](SimulatedMenuItem& h) { h.items.removeAt(0); }},
                      ChangeCase{"RenamedItem", [](SimulatedMenuItem& h) { h.items[2].items[0].title = "Other"; }},
                      ChangeCase{"RenamedAncestor", [](SimulatedMenuItem& h) { h.items[2].title = "Recently Closed"; }},
                      ChangeCase{"GainedShortcut", [](SimulatedMenuItem& h) { h.items[2].items[0].keyCharacter = "n"; }},
                      ChangeCase{"ChangedIdentifier", [](SimulatedMenuItem& h) { h.items[2].items[0].identifier = "x"; }},
                      ChangeCase{"NowDisabled", [](SimulatedMenuItem& h) { h.items[2].items[0].isEnabled = false; }},
                      ChangeCase{"GainedSubmenu", [](SimulatedMenuItem& h) { h.items[2].items[0].items = {historyItem("y")}; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryMenuDesktop, AMissingItemInAMenuWithoutSeparatorsIsSoughtBehindTheOtherWindows)
{
    const SimulatedMenuItem shortMenu = historyItem("History", {keyed("All", "y")});
    SimulatedMenuItem fullMenu = shortMenu;
    fullMenu.items.append(pageItem("News", "https://news.example/"));
    build({fullMenu});
    const auto snapshot = service->load(kHistoryBrowserPid);
    ASSERT_TRUE(snapshot.has_value());
    desktop->setMenuBar(kHistoryBrowserPid, {shortMenu});
    desktop->setWindowMinimized(12, true);

    // The menu holds the page again once the third window is in front.
    QList<quint32> raised;
    sleeper.setOnSleep([&](Duration) {
        const quint32 front = desktop->windowsOf(kHistoryBrowserPid).first()->number;
        if (raised.isEmpty() || raised.last() != front)
            raised << front;
        if (front == 13)
            desktop->setMenuBar(kHistoryBrowserPid, {fullMenu});
    });
    const auto result = service->perform(child(*snapshot, {1}), *snapshot, kHistoryBrowserPid);
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(raised, QList<quint32>{13}); // the minimised window is passed over
    EXPECT_TRUE(tabURLs().contains("https://news.example/"));
}

TEST_F(HistoryMenuDesktop, EveryOtherWindowGetsHalfASecondBeforeTheItemCountsAsChanged)
{
    const SimulatedMenuItem shortMenu = historyItem("History", {keyed("All", "y")});
    SimulatedMenuItem fullMenu = shortMenu;
    fullMenu.items.append(pageItem("News", "https://news.example/"));
    build({fullMenu});
    const auto snapshot = service->load(kHistoryBrowserPid);
    ASSERT_TRUE(snapshot.has_value());
    desktop->setMenuBar(kHistoryBrowserPid, {shortMenu});

    const Duration start = clock.monotonic();
    const auto result = service->perform(child(*snapshot, {1}), *snapshot, kHistoryBrowserPid);
    EXPECT_EQ(result.error(), BrowserHistoryMenuFailure::menuChanged);
    EXPECT_EQ(clock.monotonic() - start, 2 * BrowserHistoryMenuService::kRaisedWindowWait);
    EXPECT_EQ(sleeper.longest(), BrowserHistoryMenuService::kPollInterval);
}

TEST_F(HistoryMenuDesktop, DiaOpensItsHistoryMenuAndWaitsForTheItem)
{
    SimulatedMenuItem history = historyItem("History", {keyed("All", "y"), pageItem("News", "https://news.example/")});
    build({history}, "Company.TheBrowser.Dia");
    const auto snapshot = service->load(kHistoryBrowserPid);
    ASSERT_TRUE(snapshot.has_value());

    EXPECT_TRUE(service->perform(child(*snapshot, {1}), *snapshot, kHistoryBrowserPid).has_value());
    EXPECT_TRUE(tabURLs().contains("https://news.example/"));

    // Once the item has gone, only 0.8 s of polling ends in a change.
    history.items.removeLast();
    desktop->setMenuBar(kHistoryBrowserPid, {history});
    const Duration start = clock.monotonic();
    EXPECT_EQ(service->perform(child(*snapshot, {1}), *snapshot, kHistoryBrowserPid).error(),
              BrowserHistoryMenuFailure::menuChanged);
    EXPECT_EQ(clock.monotonic() - start, BrowserHistoryMenuService::kDiaMenuWait);
}

// --- validator and policy ---------------------------------------------------------------------------

TEST(BrowserHistoryMenuValidation, LineageNeedsThePathToResolveExactly)
{
    BrowserHistoryMenuSnapshot snapshot;
    snapshot.root.title = "History";
    snapshot.root.path = {4};
    BrowserHistoryMenuNode page;
    page.title = "Page";
    page.path = {4, 0};
    BrowserHistoryMenuNode misplaced;
    misplaced.title = "Misplaced";
    misplaced.path = {4, 7}; // a node whose own path disagrees with where it sits
    snapshot.root.children = {page, misplaced};

    const auto lineage = BrowserHistoryMenuActionValidator::lineage({4, 0}, snapshot);
    ASSERT_TRUE(lineage.has_value());
    EXPECT_EQ(lineage->size(), 2);
    EXPECT_FALSE(BrowserHistoryMenuActionValidator::lineage({3, 0}, snapshot));
    EXPECT_FALSE(BrowserHistoryMenuActionValidator::lineage({4, 2}, snapshot));
    EXPECT_FALSE(BrowserHistoryMenuActionValidator::lineage({4, 1}, snapshot));

    const QList<BrowserHistoryMenuIdentity> current{BrowserHistoryMenuIdentity::of(snapshot.root),
                                                    BrowserHistoryMenuIdentity::of(page)};
    EXPECT_TRUE(BrowserHistoryMenuActionValidator::matches(page, snapshot, current));
    // The enabled state and the mark are not part of an item's identity; the title is.
    BrowserHistoryMenuNode changed = page;
    changed.isEnabled = false;
    changed.mark = "•";
    EXPECT_TRUE(BrowserHistoryMenuActionValidator::matches(page, snapshot,
                                                           {current[0], BrowserHistoryMenuIdentity::of(changed)}));
    changed.title = "Other";
    EXPECT_FALSE(BrowserHistoryMenuActionValidator::matches(page, snapshot,
                                                            {current[0], BrowserHistoryMenuIdentity::of(changed)}));
    EXPECT_FALSE(BrowserHistoryMenuActionValidator::matches(misplaced, snapshot, current));
}

TEST(BrowserHistoryMenuPolicyTable, ExcludesAssistantsRegardlessOfCase)
{
    struct Case {
        std::optional<QString> bundleIdentifier;
        bool supported;
    };
    const Case cases[] = {
        {"com.openai.dived", false},
        {"COM.OpenAI.Dived", false},
        {"com.anthropic.claudefordesktop", false},
        {"com.tencent.workbuddy.mac", false},
        {"com.deepseek.dsh", false},
        {"com.google.Chrome", true},
        {"com.apple.Safari", true},
        {"com.apple.TextEdit", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserHistoryMenuPolicy::supports(c.bundleIdentifier, std::nullopt), c.supported)
            << c.bundleIdentifier.value_or("<none>").toStdString();
}

} // namespace

namespace {

// A menu bar of one History menu whose attributes and action answers the test writes by hand.
class HistoryFakeAccessibility final : public platform::Accessibility {
public:
    using Element = platform::AccessibilityElement;
    QHash<quint64, QHash<QString, platform::AccessibilityValue>> attributes;
    QHash<quint64, QSet<QString>> workingActions;
    QStringList performed;

    bool isProcessTrusted() const override { return true; }
    bool promptForTrust() override { return true; }
    Element applicationElement(qint32 pid) const override { return {1, pid}; }
    std::expected<platform::AccessibilityValue, platform::AccessibilityError> copyAttribute(const Element& element,
                                                                                          const QString& name) const override
    {
        const auto values = attributes.value(element.token);
        if (!values.contains(name))
            return std::unexpected(platform::AccessibilityError::NoValue);
        return values.value(name);
    }
    std::expected<void, platform::AccessibilityError> setAttribute(const Element&, const QString&,
                                                                   const platform::AccessibilityValue&) override
    {
        return std::unexpected(platform::AccessibilityError::AttributeUnsupported);
    }
    std::expected<QStringList, platform::AccessibilityError> actionNames(const Element& element) const override
    {
        return workingActions.value(element.token).values();
    }
    std::expected<void, platform::AccessibilityError> performAction(const Element& element, const QString& action) override
    {
        performed << action;
        if (workingActions.value(element.token).contains(action))
            return {};
        return std::unexpected(platform::AccessibilityError::CannotComplete);
    }
    std::expected<void, platform::AccessibilityError> setMessagingTimeout(const Element&, Duration) override { return {}; }
    std::optional<std::expected<quint32, platform::AccessibilityError>> windowNumber(const Element&) const override
    {
        return std::nullopt;
    }
    std::optional<Element> remoteWindowElement(qint32, quint32, Duration) const override { return std::nullopt; }
    std::expected<std::unique_ptr<platform::AccessibilityObserver>, platform::AccessibilityError> createObserver(qint32) override
    {
        return std::unexpected(platform::AccessibilityError::ApiDisabled);
    }
};

class HistoryMenuOverAFakeTree : public HistoryMenuDesktop {
protected:
    void SetUp() override
    {
        build({});
        using platform::AccessibilityElement;
        const qint32 pid = kHistoryBrowserPid;
        const AccessibilityElement menuBar{2, pid}, history{3, pid}, menu{4, pid}, all{5, pid}, untitled{6, pid};
        fake->attributes[1] = {{"AXMenuBar", menuBar}};
        fake->attributes[2] = {{"AXChildren", QList<AccessibilityElement>{history}}};
        fake->attributes[3] = {{"AXTitle", "History"}, {"AXChildren", QList<AccessibilityElement>{menu}}};
        fake->attributes[4] = {{"AXRole", "AXMenu"}, {"AXChildren", QList<AccessibilityElement>{all, untitled}}};
        fake->attributes[5] = {{"AXRole", "AXMenuItem"}, {"AXTitle", "Show All History"}, {"AXMenuItemCmdChar", "y"}};
        // No title and no readable enabled state.
        fake->attributes[6] = {{"AXRole", "AXMenuItem"}};
        fakeService = std::make_unique<BrowserHistoryMenuService>(
            BrowserHistoryMenuService::Dependencies{fake, platform.workspace, &clock, &sleeper}, [](qint32) {});
    }

    std::shared_ptr<HistoryFakeAccessibility> fake = std::make_shared<HistoryFakeAccessibility>();
    std::unique_ptr<BrowserHistoryMenuService> fakeService;
};

TEST_F(HistoryMenuOverAFakeTree, AnUntitledItemWithoutAnEnabledStateIsAnEnabledItem)
{
    const auto snapshot = fakeService->load(kHistoryBrowserPid);
    ASSERT_TRUE(snapshot.has_value());
    ASSERT_EQ(snapshot->root.children.size(), 2);
    EXPECT_FALSE(snapshot->root.children[1].isSeparator);
    EXPECT_TRUE(snapshot->root.children[1].isEnabled);
    EXPECT_EQ(snapshot->root.children[1].shortcut, std::nullopt);
}

TEST_F(HistoryMenuOverAFakeTree, APressTheBrowserRefusesIsRetriedAsAPick)
{
    struct Case {
        QSet<QString> working;
        QStringList performed;
        bool succeeds;
    };
    const Case cases[] = {
        {{"AXPress"}, {"AXPress"}, true},
        {{"AXPick"}, {"AXPress", "AXPick"}, true},
        {{}, {"AXPress", "AXPick"}, false},
    };
    const auto snapshot = fakeService->load(kHistoryBrowserPid);
    ASSERT_TRUE(snapshot.has_value());
    for (const auto& c : cases) {
        fake->workingActions[5] = c.working;
        fake->performed.clear();
        const auto result = fakeService->perform(snapshot->root.children[0], *snapshot, kHistoryBrowserPid);
        EXPECT_EQ(fake->performed, c.performed);
        EXPECT_EQ(result.has_value(), c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(result.error(), BrowserHistoryMenuFailure::actionFailed);
        }
    }
}

} // namespace
