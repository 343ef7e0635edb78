#include "Services/TabMoves/BrowserTabMoveCoordinator.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include "TabMoveFixture.hpp"

using namespace quaymark;

namespace {

BrowserAccessibilityTabMoveRequest routedRequest(std::optional<QString> bundle, BrowserTabMoveCapability capability,
                                                 quint32 sourceWindow, quint32 destinationWindow)
{
    BrowserAccessibilityTabMoveRequest request;
    request.source.windowID = sourceWindow;
    request.destinationWindow.id = destinationWindow;
    request.destinationWindow.bundleIdentifier = std::move(bundle);
    request.capability = capability;
    return request;
}

} // namespace

TEST(BrowserTabMoveRoutes, TheBrowserFamilyChoosesTheRouteBeforeTheWindow)
{
    using C = BrowserTabMoveCapability;
    using R = BrowserTabMoveCoordinator::Route;
    struct Case {
        const char* name;
        BrowserAccessibilityTabMoveRequest request;
        R route;
    };
    const Case cases[] = {
        {"Chrome between windows", routedRequest(QString("com.google.Chrome"), C::chromium, 1, 2), R::chrome},
        {"Chrome inside a window", routedRequest(QString("com.google.Chrome"), C::chromium, 1, 1), R::chrome},
        {"Chrome in capitals", routedRequest(QString("COM.GOOGLE.CHROME"), C::chromium, 1, 2), R::chrome},
        {"Edge inside a window", routedRequest(QString("com.microsoft.edgemac"), C::chromium, 1, 1), R::edge},
        {"Edge in another case", routedRequest(QString("Com.Microsoft.EdgeMac"), C::chromium, 1, 2), R::edge},
        {"Safari", routedRequest(QString("com.apple.Safari"), C::safari, 1, 2), R::safari},
        {"no bundle, Safari's capability", routedRequest(std::nullopt, C::safari, 1, 1), R::safari},
        {"no bundle, inside a window", routedRequest(std::nullopt, C::chromium, 1, 1), R::genericSameWindow},
        {"another Chromium, inside a window", routedRequest(QString("com.brave.Browser"), C::chromium, 3, 3), R::genericSameWindow},
        {"another Chromium, between windows", routedRequest(QString("com.brave.Browser"), C::chromium, 3, 4), R::genericCrossWindow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserTabMoveCoordinator::route(c.request), c.route) << c.name;
}

TEST(BrowserTabMoveRoutes, TheFallbacksTabCarriesTheWholeTitleInItsID)
{
    BrowserAccessibilityTabLocator locator{300, 7, QRectF(1, 2, 3, 4), 0, "A:B", QString("https://a.example/")};
    WindowInfo window{7, 300, "Browser", QString("com.example"), "A:B", {}};
    const auto tab = ScriptableBrowserTabReopenFallback::genericTab(locator, window, "com.example.chromium");
    EXPECT_EQ(tab.id, "300:7:0:A:B");
    EXPECT_EQ(tab.bundleIdentifier, "com.example.chromium");
    EXPECT_EQ(tab.url, "https://a.example/");
    EXPECT_EQ(tab.windowFrame, QRectF(1, 2, 3, 4));
    EXPECT_TRUE(tab.isSelected) << "the window bears its title";
    EXPECT_FALSE(tab.isPrivate);
    window.title = "Other";
    EXPECT_FALSE(ScriptableBrowserTabReopenFallback::genericTab(locator, window, "x").isSelected);
}

namespace {

// The fixture's Chromium browser moved by the coordinator's routes and its reopen fallback.
class CoordinatedMoves : public TabMoveFixture {
protected:
    static inline const QString bundle = QStringLiteral("com.example.chromium");

    void SetUp() override
    {
        TabMoveFixture::SetUp();
        quaymark::AccessibilityTabsService::Dependencies deps;
        deps.accessibility = platform.accessibility;
        deps.windowServer = platform.windowServer;
        deps.permissions = platform.permissions;
        deps.mouseEvents = platform.mouseEvents;
        deps.keyEvents = platform.keyEvents;
        deps.clock = &clock;
        deps.sleeper = sleeper.get();
        accessibility = std::make_shared<quaymark::AccessibilityTabsService>(deps);
        listed = {leftWindow, rightWindow};
    }
    ScriptableBrowserTabReopenFallback::Dependencies fallbackDeps()
    {
        ScriptableBrowserTabReopenFallback::Dependencies deps;
        deps.permissions = platform.permissions;
        deps.identity = std::make_shared<ScriptableChromiumTabIdentityService>(platform.scriptRunner);
        deps.scriptRunner = platform.scriptRunner;
        deps.windowsOfProcess = [this](qint32 owner) {
            QList<WindowInfo> windows;
            for (quint32 number : listed)
                if (owner == pid)
                    windows.append(windowInfo(number));
            return windows;
        };
        return deps;
    }
    int reopenScriptsRun() const
    {
        int count = 0;
        for (const auto& request : desktop->scriptRunner().requests())
            count += request.operation == ScriptOperation::chromiumReopenTab;
        return count;
    }

    std::shared_ptr<quaymark::AccessibilityTabsService> accessibility;
    QList<quint32> listed;
};

} // namespace

TEST_F(CoordinatedMoves, TheReopenFallbackUsesOnlyAGrantedPermissionAndKnownWindows)
{
    using F = BrowserTabMoveFailure;
    struct Case {
        const char* name;
        PermissionStatus automation;
        QList<quint32> listedWindows;
        QString tab;
        bool withURL;
        BrowserTabMoveResult result;
        int reopenScripts;
    };
    // Each case starts where the previous left the tabs.
    const Case cases[] = {
        {"Automation not granted", PermissionStatus::NotDetermined, {leftWindow, rightWindow}, "b", true,
         BrowserTabMoveResult::failed(F::nativeMoveFailed), 0},
        {"the source window is not listed", PermissionStatus::Allowed, {rightWindow}, "b", true,
         BrowserTabMoveResult::failed(F::nativeMoveFailed), 0},
        {"reopened", PermissionStatus::Allowed, {leftWindow, rightWindow}, "b", true, BrowserTabMoveResult::reopened(), 1},
        {"the destination on another Space is added", PermissionStatus::Allowed, {leftWindow}, "c", true,
         BrowserTabMoveResult::reopened(), 1},
    };
    for (const auto& c : cases) {
        desktop->setAutomationPermission(bundle, c.automation);
        listed = c.listedWindows;
        desktop->scriptRunner().clearRequests();
        ScriptableBrowserTabReopenFallback fallback(fallbackDeps());
        auto r = request(c.tab, rightWindow, std::nullopt, BrowserTabDropPosition::end, 2);
        r.source.index = int(ids(leftWindow).indexOf(c.tab));
        const QStringList rightBefore = ids(rightWindow);
        EXPECT_EQ(fallback.move(r, bundle), c.result) << c.name;
        EXPECT_EQ(reopenScriptsRun(), c.reopenScripts) << c.name;
        const bool reopened = c.result == BrowserTabMoveResult::reopened();
        EXPECT_EQ(ids(leftWindow).contains(c.tab), !reopened) << c.name;
        EXPECT_EQ(ids(rightWindow).size(), rightBefore.size() + (reopened ? 1 : 0)) << c.name;
        if (reopened) {
            EXPECT_EQ(desktop->browserWindowFor(rightWindow)->tabs.last().url, "https://" + c.tab + ".example/") << c.name;
        }
    }
}

TEST_F(CoordinatedMoves, ATabWithoutAnAddressIsResolvedButNotReopened)
{
    desktop->setAutomationPermission(bundle, PermissionStatus::Allowed);
    ASSERT_TRUE(desktop->updateTab(pid, "b", "Beta", ""));
    ScriptableBrowserTabReopenFallback fallback(fallbackDeps());
    auto r = request("b", rightWindow, std::nullopt, BrowserTabDropPosition::end, 2);
    r.source.url.reset();
    r.source.index = 1;
    EXPECT_EQ(fallback.move(r, bundle), BrowserTabMoveResult::failed(BrowserTabMoveFailure::urlUnavailable));
    EXPECT_EQ(reopenScriptsRun(), 0);
    EXPECT_EQ(ids(leftWindow), QStringList({"a", "b", "c", "d"}));
}

TEST_F(CoordinatedMoves, EachRouteTakesItsOwnFirstStep)
{
    int safariMoves = 0;
    bool safariAnswer = true;
    BrowserTabMoveCoordinator::Dependencies deps;
    deps.accessibilityService = accessibility;
    deps.fallback = fallbackDeps();
    deps.safariMove = [&](const BrowserAccessibilityTabMoveRequest&) {
        ++safariMoves;
        return safariAnswer;
    };
    const BrowserTabMoveCoordinator coordinator(std::move(deps));

    // Inside one window: the browser's own move through accessibility.
    auto inside = request("a", leftWindow, "c", BrowserTabDropPosition::after, 2);
    EXPECT_EQ(coordinator.moveNow(inside), BrowserTabMoveResult::moved());
    EXPECT_EQ(ids(leftWindow), QStringList({"b", "c", "a", "d"}));

    // Safari goes to its own move, whatever it answers.
    auto safari = request("b", rightWindow, std::nullopt, BrowserTabDropPosition::end, 2);
    safari.capability = BrowserTabMoveCapability::safari;
    EXPECT_EQ(coordinator.moveNow(safari), BrowserTabMoveResult::moved());
    safariAnswer = false;
    EXPECT_EQ(coordinator.moveNow(safari), BrowserTabMoveResult::failed(BrowserTabMoveFailure::nativeMoveFailed));
    EXPECT_EQ(safariMoves, 2);
    EXPECT_EQ(ids(leftWindow), QStringList({"b", "c", "a", "d"})) << "the accessibility service was not asked";
}
