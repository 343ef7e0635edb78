#include "Services/Browsers/BrowserNativeCommandExecutor.hpp"

#include "Quaymark/Services/ForwardingAccessibility.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;

namespace native_command_executor_tests {

constexpr qint32 pid = 510;
using R = BrowserNativeCommandExecutionResult;
using C = BrowserInteractionCommand;

// Forwards to the simulated accessibility and moves the clock by `step` on every attribute read,
// as a slow browser would.
class SlowAccessibility final : public ForwardingAccessibility {
public:
    SlowAccessibility(std::shared_ptr<Accessibility> inner, ManualClock& clock)
        : ForwardingAccessibility(std::move(inner)), m_clock(clock) {}
    Duration step{0};
    int reads = 0;

    std::expected<AccessibilityValue, AccessibilityError> copyAttribute(const AccessibilityElement& e,
                                                                       const QString& a) const override
    {
        ++const_cast<SlowAccessibility*>(this)->reads;
        m_clock.advance(step);
        return inner().copyAttribute(e, a);
    }

private:
    ManualClock& m_clock;
};

SimulatedMenuItem item(const QString& title, std::optional<QString> character = std::nullopt, int modifiers = 0,
                       std::optional<int> virtualKey = std::nullopt, bool enabled = true)
{
    SimulatedMenuItem i;
    i.title = title;
    i.keyCharacter = std::move(character);
    i.keyModifiers = modifiers;
    i.virtualKey = virtualKey;
    i.isEnabled = enabled;
    return i;
}

SimulatedMenuItem menu(const QString& title, QList<SimulatedMenuItem> items)
{
    SimulatedMenuItem i;
    i.title = title;
    i.items = std::move(items);
    return i;
}

class NativeCommandExecutor : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = trustedState();
        auto browser = app(pid, "com.example.Browser", "Browser");
        browser.info.launchDate = launched;
        state.applications = {browser};
        desktop = make(state);
        platform = desktop->platform();
        slow = std::make_shared<SlowAccessibility>(platform.accessibility, clock);
        QObject::connect(desktop.get(), &SimulatedDesktop::menuItemPressed,
                         [this](qint32, const QStringList& titles) { pressed << titles.join(" > "); });
    }

    BrowserNativeCommandExecutor executor() const { return BrowserNativeCommandExecutor({slow, platform.workspace, &clock}); }

    void setMenus(QList<SimulatedMenuItem> menus) { ASSERT_TRUE(desktop->setMenuBar(pid, std::move(menus))); }

    const QDateTime launched = QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC);
    ManualClock clock;
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::shared_ptr<SlowAccessibility> slow;
    QStringList pressed;
};

TEST(BrowserNativeCommandShortcutTest, MatchesByCharacterIgnoringCaseElseByVirtualKey)
{
    struct Case {
        const char* name;
        BrowserNativeCommandShortcut item;
        C command;
        bool matches;
    };
    const Case cases[] = {
        {"capital T with Command is newTab", {"T", 0, std::nullopt, std::nullopt}, C::newTab, true},
        {"no character, key 13 is closeTab", {"", 0, 13, std::nullopt}, C::closeTab, true},
        {"T with Shift is not newTab", {"T", 1, 17, std::nullopt}, C::newTab, false},
        {"T with Shift is reopenClosed", {"T", 1, 17, std::nullopt}, C::reopenClosed, true},
        {"other character, same key: the key decides", {"x", 0, 33, std::nullopt}, C::back, true},
        {"other character, no key: no match", {"x", 0, std::nullopt, 33}, C::back, false},
        {"glyph alone never matches", {"", 0, std::nullopt, 17}, C::newTab, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.item.matches(nativeShortcut(c.command)), c.matches) << c.name;
}

TEST(BrowserNativeCommandLocatorTest, ResolvesLeavesOnly)
{
    const auto leaf = [](QList<int> path, BrowserNativeCommandShortcut s, bool enabled = true) {
        return BrowserNativeMenuItem{{}, enabled, std::move(path), s, {}};
    };
    const BrowserNativeCommandShortcut cmdT{"t", 0, 17, std::nullopt};
    const BrowserNativeCommandShortcut shiftCmdT{"T", 1, 17, std::nullopt};
    // A submenu header reporting Command+T is never a candidate.
    BrowserNativeMenuItem header{{}, true, {1}, cmdT, {leaf({1, 0}, shiftCmdT)}};
    using K = BrowserNativeCommandResolution::Kind;
    EXPECT_EQ(BrowserNativeCommandLocator::resolve(C::newTab, {header}).kind, K::unavailable);
    const auto single = BrowserNativeCommandLocator::resolve(C::reopenClosed, {header});
    ASSERT_EQ(single.kind, K::item);
    EXPECT_EQ(single.item->path, (QList<int>{1, 0}));
    EXPECT_EQ(BrowserNativeCommandLocator::resolve(C::reopenClosed, {header, leaf({2}, shiftCmdT, false)}).kind, K::ambiguous);
    EXPECT_EQ(BrowserNativeCommandLocator::resolve(C::newTab, {leaf({3}, cmdT, false)}).kind, K::disabled);
    EXPECT_EQ(BrowserNativeCommandLocator::flattened({header}).size(), 2);
}

TEST_F(NativeCommandExecutor, PressesTheItemFoundByItsKeyAndCachesEveryCommand)
{
    setMenus({menu("File", {item("New Tab", "T", 0, 17), item("Close Tab", "W", 0, 13)}),
              menu("History", {item("Back", "[", 0, 33), item("Forward", "]", 0, 30)})});
    const auto exec = executor();
    EXPECT_EQ(exec.perform(C::closeTab, pid), R::itemPressed);
    EXPECT_EQ(pressed, QStringList{"File > Close Tab"});
    // One walk remembered the four commands the menus hold.
    EXPECT_EQ(exec.cache()->count(), 4);
    EXPECT_EQ(exec.cache()->path({pid, launched, C::back}), (QList<int>{2, 0}));

    // The next command is a path lookup: far fewer reads than a walk.
    const int before = slow->reads;
    EXPECT_EQ(exec.perform(C::forward, pid), R::itemPressed);
    EXPECT_LT(slow->reads - before, 20);
    EXPECT_EQ(pressed.last(), "History > Forward");
}

TEST_F(NativeCommandExecutor, AnswersWhyNothingWasPressed)
{
    struct Case {
        const char* name;
        QList<SimulatedMenuItem> menus;
        C command;
        R expected;
    };
    const Case cases[] = {
        {"missing item", {menu("File", {item("New Window", "N", 0, 45)})}, C::closeTab, R::itemNotFound},
        {"disabled item", {menu("File", {item("Close Tab", "W", 0, 13, false)})}, C::closeTab, R::itemDisabled},
        {"two reopen items",
         {menu("File", {item("Reopen Closed Tab", "T", 1, 17)}), menu("History", {item("Reopen", "T", 1, 17)})},
         C::reopenClosed, R::itemAmbiguous},
    };
    for (const auto& c : cases) {
        setMenus(c.menus);
        const auto exec = executor();
        EXPECT_EQ(exec.perform(c.command, pid), c.expected) << c.name;
        EXPECT_FALSE(exec.cache()->path({pid, launched, c.command})) << c.name;
    }
    EXPECT_TRUE(pressed.isEmpty());
}

TEST_F(NativeCommandExecutor, RefusesWithoutTrustOrProcess)
{
    setMenus({menu("File", {item("Close Tab", "W", 0, 13)})});
    EXPECT_EQ(executor().perform(C::closeTab, 9999), R::processGone);
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_EQ(executor().perform(C::closeTab, pid), R::notTrusted);
    EXPECT_TRUE(pressed.isEmpty());
}

TEST_F(NativeCommandExecutor, CachedPathsBelongToOneLaunch)
{
    // Two Command+T items: only a cached path can press one of them.
    setMenus({menu("File", {item("New Tab", "T", 0, 17)}), menu("Tab", {item("Another New Tab", "T", 0, 17)})});
    struct Case {
        const char* name;
        QDateTime cachedLaunch;
        R expected;
    };
    const Case cases[] = {
        {"the same launch uses the path", launched, R::itemPressed},
        {"an earlier launch with the same pid walks again", launched.addSecs(-3600), R::itemAmbiguous},
    };
    for (const auto& c : cases) {
        const auto exec = executor();
        exec.cache()->store({pid, c.cachedLaunch, C::newTab}, {1, 0});
        EXPECT_EQ(exec.perform(C::newTab, pid), c.expected) << c.name;
    }
    EXPECT_EQ(pressed, QStringList{"File > New Tab"});
}

TEST_F(NativeCommandExecutor, StaleCachedPathIsReplacedInTheSameCall)
{
    setMenus({menu("File", {item("New Window", "N", 0, 45), item("Close Tab", "W", 0, 13)})});
    const auto exec = executor();
    exec.cache()->store({pid, launched, C::closeTab}, {1, 0}); // leads to Command+N now
    EXPECT_EQ(exec.perform(C::closeTab, pid), R::itemPressed);
    EXPECT_EQ(pressed, QStringList{"File > Close Tab"});
    EXPECT_EQ(exec.cache()->path({pid, launched, C::closeTab}), (QList<int>{1, 1}));
}

TEST_F(NativeCommandExecutor, BudgetRunningOutDuringTheWalkCachesNothing)
{
    QList<SimulatedMenuItem> bookmarks;
    for (int i = 0; i < 200; ++i)
        bookmarks << item(QString("Bookmark %1").arg(i));
    setMenus({menu("Bookmarks", bookmarks), menu("File", {item("New Tab", "T", 0, 17)})});
    slow->step = Duration(5);
    const auto exec = executor();
    const Duration start = clock.monotonic();
    EXPECT_EQ(exec.perform(C::newTab, pid), R::deadlinePassed);
    EXPECT_EQ(exec.cache()->count(), 0);
    EXPECT_TRUE(pressed.isEmpty());
    // Every read checks the deadline first: the call ends right after the budget.
    EXPECT_LE(clock.monotonic() - start, BrowserNativeCommandExecutor::defaultOperationTimeout + Duration(10));
}

TEST_F(NativeCommandExecutor, WalkStopsAtTheDepthAndCountLimits)
{
    // The system menu and its three items come first, then the big menu itself: element n of the
    // big menu is the (n + 6)th visited.
    const auto bigMenu = [](int closeAt) {
        QList<SimulatedMenuItem> items;
        for (int i = 0; i < 520; ++i)
            items << (i == closeAt ? item("Close Tab", "W", 0, 13) : item(QString("Entry %1").arg(i)));
        return menu("History", items);
    };
    const auto deepMenu = [](int depth) {
        SimulatedMenuItem leaf = item("Close Tab", "W", 0, 13);
        for (int d = depth - 1; d >= 1; --d)
            leaf = menu(QString("Level %1").arg(d), {leaf});
        return menu("Deep", {leaf});
    };
    struct Case {
        const char* name;
        SimulatedMenuItem menu;
        R expected;
    };
    const Case cases[] = {
        {"the 500th element is recorded", bigMenu(494), R::itemPressed},
        {"the 501st element is not", bigMenu(495), R::itemNotFound},
        {"depth 6 is recorded", deepMenu(6), R::itemPressed},
        {"depth 7 is not", deepMenu(7), R::itemNotFound},
    };
    for (const auto& c : cases) {
        setMenus({c.menu});
        EXPECT_EQ(executor().perform(C::closeTab, pid), c.expected) << c.name;
    }
}

} // namespace native_command_executor_tests
