#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"

#include "Simulated/Browsers/SimulatedScriptRunner.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;

namespace javascript_access_store_tests {

constexpr qint32 edgePid = 710;
const QString edge = "com.microsoft.edgemac";

SimulatedMenuItem entry(const QString& title, QList<SimulatedMenuItem> items = {})
{
    SimulatedMenuItem item;
    item.title = title;
    item.items = std::move(items);
    return item;
}

class JavaScriptAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = trustedState();
        auto browser = app(edgePid, edge, "Microsoft Edge");
        browser.browserKind = SimulatedBrowserKind::Chromium;
        state.applications = {browser};
        desktop = make(state);
        platform = desktop->platform();
        desktop->setAutomationPermission(edge, PermissionStatus::Allowed);
    }

    void openWindowWithTab()
    {
        SimulatedBrowserWindow window;
        SimulatedTab tab;
        tab.id = "t1";
        tab.title = "Video";
        tab.url = "https://video.example/";
        window.tabs = {tab};
        ASSERT_TRUE(desktop->openBrowserWindow(edgePid, window, QRectF(0, 30, 800, 600)));
    }

    std::optional<bool> probe(const QString& name = "Microsoft Edge")
    {
        return BrowserJavaScriptAccessStore::probeVerdict(*platform.scriptRunner, name);
    }

    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
};

TEST(BrowserJavaScriptAccessStoreTest, RecordsVerdictsByExactScriptingName)
{
    BrowserJavaScriptAccessStore store;
    store.record("Google Chrome Canary", true);
    EXPECT_TRUE(store.isDisabled("com.google.chrome.canary"));
    EXPECT_TRUE(store.isDisabled("COM.GOOGLE.CHROME.CANARY"));
    store.record("google chrome canary", false); // not the exact name: nothing changes
    store.record("Netscape", false);
    EXPECT_TRUE(store.isDisabled("com.google.chrome.canary"));
    store.record("Google Chrome Canary", false);
    EXPECT_FALSE(store.isDisabled("com.google.chrome.canary"));
    store.record("Google Chrome", true);
    EXPECT_TRUE(store.isDisabled("com.google.chrome"));
}

TEST(BrowserJavaScriptAccessStoreTest, TranslatesNamesAndIdentifiers)
{
    struct Case {
        QString name;
        std::optional<QString> identifier;
    };
    const Case byName[] = {
        {"Google Chrome", QString("com.google.Chrome")},
        {"Google Chrome Canary", QString("com.google.Chrome.canary")},
        {"Chrome Canary", QString("com.google.Chrome.canary")},
        {"Brave Browser", QString("com.brave.Browser")},
        {"brave browser", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : byName)
        EXPECT_EQ(BrowserJavaScriptAccessStore::bundleIdentifier(c.name), c.identifier) << qPrintable(c.name);
    EXPECT_EQ(BrowserJavaScriptAccessStore::appName("COM.BRAVE.BROWSER"), QString("Brave Browser"));
    EXPECT_EQ(BrowserJavaScriptAccessStore::appName("com.example.none"), std::nullopt);
    EXPECT_EQ(BrowserJavaScriptAccessStore::automationTargets().size(), 13);
    EXPECT_EQ(BrowserJavaScriptAccessStore::automationTargets().last().first, "System Events");
}

TEST(BrowserJavaScriptAccessStoreTest, ProbeScriptKeepsAHostileNameInsideItsString)
{
    struct Case {
        QString name;
        QString firstLine;
    };
    const Case cases[] = {
        {"Microsoft Edge", R"(const app = Application("Microsoft Edge");)"},
        {R"(Evil"); Application.currentApplication().doShellScript("x)",
         R"(const app = Application("Evil\"); Application.currentApplication().doShellScript(\"x");)"},
        {R"(Back\"slash)", R"(const app = Application("Back\\\"slash");)"},
        {"Line\nbreak", R"(const app = Application("Line\nbreak");)"},
    };
    for (const auto& c : cases) {
        const QStringList lines = BrowserJavaScriptAccessStore::probeScript(c.name).split('\n');
        ASSERT_EQ(lines.size(), 13) << qPrintable(c.name);
        EXPECT_EQ(lines.first(), c.firstLine);
        EXPECT_EQ(lines[4], R"(    app.windows[0].tabs[0].execute({ javascript: "1" });)");
        EXPECT_EQ(lines.last(), "result;");
    }
}

TEST_F(JavaScriptAccess, ProbeAnswersOffOnlyWhenThePageScriptWasDeclined)
{
    // No window: nothing is sent, so it never counts as off.
    desktop->setAllowsJavaScriptFromAppleEvents(edgePid, false);
    EXPECT_NE(probe(), std::optional(false));
    openWindowWithTab();
    EXPECT_EQ(probe(), std::optional(false));
    desktop->setAllowsJavaScriptFromAppleEvents(edgePid, true);
    EXPECT_EQ(probe(), std::optional(true));
    const auto& request = desktop->scriptRunner().requests().last();
    EXPECT_EQ(request.targetBundleIdentifier, edge);
    EXPECT_EQ(request.language, ScriptLanguage::JavaScript);
    EXPECT_EQ(request.timeout, std::optional<Duration>(BrowserJavaScriptAccessStore::probeTimeout));
    EXPECT_EQ(request.source, BrowserJavaScriptAccessStore::probeScript("Microsoft Edge"));
}

TEST_F(JavaScriptAccess, ProbeFailuresNeverCountAsOff)
{
    openWindowWithTab();
    desktop->setAllowsJavaScriptFromAppleEvents(edgePid, false);
    desktop->setAutomationPermission(edge, PermissionStatus::Denied); // the script fails
    EXPECT_NE(probe(), std::optional(false));
    EXPECT_NE(probe("Browser Nobody Installed"), std::optional(false));
}

TEST_F(JavaScriptAccess, MenuPathListsTheVisibleTitlesToTheOption)
{
    ASSERT_TRUE(desktop->setMenuBar(
        edgePid, {entry("File", {entry("New Tab")}),
                  entry("View", {entry("JavaScript Console", {entry("Clear")}),
                                 entry("Developer", {entry("View Source"), entry("Allow JavaScript from Apple Events")})})}));
    EXPECT_EQ(BrowserJavaScriptAccessStore::menuPath(*platform.accessibility, *platform.workspace, edge),
              (QStringList{"View", "Developer", "Allow JavaScript from Apple Events"}));
    EXPECT_EQ(BrowserJavaScriptAccessStore::menuPath(*platform.accessibility, *platform.workspace, "com.example.none"),
              std::nullopt);
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_EQ(BrowserJavaScriptAccessStore::menuPath(*platform.accessibility, *platform.workspace, edge), std::nullopt);
}

TEST_F(JavaScriptAccess, MenuSearchStopsBelowItsDepth)
{
    // Untitled menus sit between titled items, so the titled item at nesting n is tested at depth
    // 2(n - 1); the search tests titles down to depth 6.
    const auto nested = [](int levels) {
        SimulatedMenuItem item = entry("Allow JavaScript from Apple Events");
        for (int level = levels; level >= 1; --level)
            item = entry(QString("Level %1").arg(level), {item});
        return item;
    };
    struct Case {
        int levels;
        bool found;
    };
    for (const Case c : {Case{3, true}, Case{4, false}}) {
        ASSERT_TRUE(desktop->setMenuBar(edgePid, {nested(c.levels)}));
        const auto path = BrowserJavaScriptAccessStore::menuPath(*platform.accessibility, *platform.workspace, edge);
        EXPECT_EQ(path.has_value(), c.found) << c.levels;
        if (path) {
            EXPECT_EQ(path->size(), c.levels + 1);
        }
    }
}

} // namespace javascript_access_store_tests
