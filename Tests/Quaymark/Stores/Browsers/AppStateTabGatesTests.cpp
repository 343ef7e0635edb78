#include "Quaymark/Stores/TabActionsFixture.hpp"

#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Services/Finder/FinderWindowContentsService.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <QClipboard>
#include <QGuiApplication>

using namespace appstatetest;

namespace {

using GateKind = QuaymarkPermission::Kind;

QuaymarkPermission chromeAutomation()
{
    return QuaymarkPermission::automation("com.google.Chrome", "Google Chrome");
}

struct GateCase {
    const char* name;
    std::function<void(AppState&, std::function<void()> onBlocked, std::function<void()> action)> gate;
    QList<QuaymarkPermission> permissions;
    bool marksChromeCache;
};

TEST_F(TabActionsFixture, EachGateAsksForItsPermissionsInOrderAndRunsOnceGranted)
{
    const GateCase cases[] = {
        {"chrome with Full Disk Access",
         [](AppState& s, auto blocked, auto act) {
             s.runAfterChromeAutomationPermission("F", true, PermissionResumePolicy::automaticOnce, {}, blocked, act);
         },
         {QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess(), chromeAutomation()}, true},
        {"chrome alone",
         [](AppState& s, auto blocked, auto act) {
             s.runAfterChromeAutomationPermission("F", false, PermissionResumePolicy::automaticOnce, {}, blocked, act);
         },
         {chromeAutomation()}, true},
        {"browser",
         [](AppState& s, auto blocked, auto act) {
             s.runAfterBrowserPermissions("F", PermissionResumePolicy::automaticOnce, {}, blocked, act);
         },
         {QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess(), chromeAutomation()}, true},
        {"finder",
         [](AppState& s, auto blocked, auto act) {
             s.runAfterFinderAutomationPermission("F", PermissionResumePolicy::automaticOnce, {}, blocked, act);
         },
         {QuaymarkPermission::automation("com.apple.finder", "Finder")}, false},
        {"automation",
         [](AppState& s, auto blocked, auto act) {
             s.runAfterAutomationPermission("F", "Music", "com.apple.Music", PermissionResumePolicy::automaticOnce, {},
                                            blocked, act);
         },
         {QuaymarkPermission::automation("com.apple.Music", "Music")}, false},
        {"generic browsers, none named",
         [](AppState& s, auto blocked, auto act) {
             s.runAfterGenericBrowserPermissions("F", PermissionResumePolicy::automaticOnce, {}, {}, blocked, act);
         },
         {QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess()}, false},
        {"generic browsers, one not running",
         [](AppState& s, auto blocked, auto act) {
             s.runAfterGenericBrowserPermissions("F", PermissionResumePolicy::automaticOnce, {"company.thebrowser.dia"}, {},
                                                 blocked, act);
         },
         {QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess(),
          QuaymarkPermission::automation("company.thebrowser.dia", "company.thebrowser.dia")},
         false},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool granted : {false, true}) {
            // Not granted: the last permission of the list is missing.
            const QuaymarkPermission& last = c.permissions.last();
            const auto status = granted ? platform::PermissionStatus::Allowed : platform::PermissionStatus::Denied;
            if (last.kind == GateKind::automation)
                h.desktop->setAutomationPermission(last.targetBundleIdentifier, status);
            else if (last.kind == GateKind::fullDiskAccess)
                fullDiskAccess.apply([&] {
                    auto s = tabActionsSnapshot(granted ? FullDiskAccessEffectiveState::effective
                                                        : FullDiskAccessEffectiveState::needsRestart);
                    s.generation = granted ? 3 : 2;
                    return s;
                }());
            state().noteChromeTabScanResult(false); // no fast path
            int ran = 0;
            int blocked = 0;
            openedPagesFor.clear();
            c.gate(state(), [&] { ++blocked; }, [&] { ++ran; });
            ASSERT_TRUE(flow->pendingRequest().has_value());
            EXPECT_EQ(flow->pendingRequest()->permissions, c.permissions);
            settle();
            EXPECT_EQ(ran, granted ? 1 : 0);
            EXPECT_EQ(blocked, granted ? 0 : 1);
            EXPECT_EQ(openedPagesFor.size(), granted ? 0 : 1);
            if (c.marksChromeCache) {
                EXPECT_EQ(values().chromeAutomationPermissionCache.isConfirmed, granted);
            }
        }
    }
}

TEST_F(TabActionsFixture, TheChromeFastPathWithoutFullDiskAccessNeedsOnlyTheCacheAndStillAsksIsStillValid)
{
    ASSERT_NO_FATAL_FAILURE(confirmCache());
    h.desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    int ran = 0;
    state().runAfterChromeAutomationPermission("F", false, PermissionResumePolicy::automaticOnce, {}, {}, [&] { ++ran; });
    EXPECT_EQ(ran, 1) << "the cache alone opens it";
    EXPECT_FALSE(flow->pendingRequest().has_value());
    state().runAfterChromeAutomationPermission("F", true, PermissionResumePolicy::automaticOnce, {}, {}, [&] { ++ran; });
    EXPECT_EQ(ran, 1) << "with Full Disk Access asked, Accessibility must be trusted too";
    EXPECT_TRUE(flow->pendingRequest().has_value());

    h.desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
    settle();
    EXPECT_EQ(ran, 2) << "the request ran once Accessibility was back";
    ASSERT_NO_FATAL_FAILURE(confirmCache());
    state().runAfterChromeAutomationPermission("F", true, PermissionResumePolicy::automaticOnce, [] { return false; }, {},
                                               [&] { ++ran; });
    EXPECT_EQ(ran, 2) << "no longer valid: the fast path drops it";
}

TEST_F(TabActionsFixture, WhileAFailureCheckRunsTheChromeGateCallsItsDeniedCallbackAndBeeps)
{
    denyChrome();
    state().reportChromeAutomationFailure("Reload", AppState::ChromeAutomationFailureContext::browserAction);
    int denied = 0;
    int ran = 0;
    state().runAfterChromeAutomationPermission("F", true, PermissionResumePolicy::automaticOnce, {}, [&] { ++denied; },
                                               [&] { ++ran; });
    EXPECT_EQ(denied, 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(ran, 0);
}

TEST_F(TabActionsFixture, AFailureCheckReplacedByAnotherGateBeforeItsAnswerNoLongerHoldsChromeActionsBack)
{
    denyChrome();
    state().reportChromeAutomationFailure("Reload", AppState::ChromeAutomationFailureContext::browserAction);
    ASSERT_TRUE(values().isChromeAutomationFailureProbeInProgress);
    // A Finder action's gate takes the flow's place before the check was evaluated.
    state().runAfterFinderAutomationPermission("Copy Finder Window Path", PermissionResumePolicy::automaticOnce, {}, {}, {});
    EXPECT_FALSE(values().isChromeAutomationFailureProbeInProgress);
    settle();
    EXPECT_FALSE(values().isChromeAutomationFailureProbeInProgress);
    h.desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), platform::PermissionStatus::Allowed);
    int ran = 0;
    state().runAfterChromeAutomationPermission("F", true, PermissionResumePolicy::automaticOnce, {}, {}, [&] { ++ran; });
    settle();
    EXPECT_EQ(ran, 1) << "the Chrome gate works again";
    EXPECT_EQ(beeps, 0);
}

TEST(AppStateWebURL, OnlyHttpAndHttpsAddressesCount)
{
    struct Case {
        std::optional<QString> text;
        std::optional<QString> url;
    };
    const Case cases[] = {
        {QStringLiteral("https://a.example/x?y=1"), QStringLiteral("https://a.example/x?y=1")},
        {QStringLiteral("HTTP://A.example/"), QStringLiteral("http://a.example/")},
        {QStringLiteral("  https://b.example/  "), QStringLiteral("https://b.example/")},
        {QStringLiteral("file:///Users/me/a.html"), std::nullopt},
        {QStringLiteral("about:blank"), std::nullopt},
        {QStringLiteral("chrome://newtab/"), std::nullopt},
        {QStringLiteral("a.example/path"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = AppState::webURL(c.text);
        EXPECT_EQ(url.has_value(), c.url.has_value()) << qPrintable(c.text.value_or("<none>"));
        if (url && c.url) {
            EXPECT_EQ(url->toString(), *c.url);
        }
    }
}

// ---- Preview targets ------------------------------------------------------------------------------

ChromeTabInfo previewChromeTab(const QString& window, const QString& tab, const QString& title, const QString& url)
{
    ChromeTabInfo info;
    info.id = window + ':' + tab;
    info.chromeWindowID = window;
    info.chromeTabID = tab;
    info.index = 1;
    info.title = title;
    info.url = url;
    return info;
}

GenericTabInfo previewGenericTab(const QString& id, quint32 window, const QString& title, std::optional<QString> url)
{
    GenericTabInfo tab;
    tab.id = id;
    tab.ownerPID = 700;
    tab.windowID = window;
    tab.title = title;
    tab.url = std::move(url);
    tab.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
    return tab;
}

TEST_F(TabActionsFixture, APreviewTargetResolvesToTheTabItStandsForWhileItsKeyStillMatches)
{
    // Two Chrome windows drawn in system window 50: "a" comes first and lacks tab 9.
    ChromeWindowTabsInfo first{QStringLiteral("a"), 50, QStringLiteral("a"), 1,
                               {previewChromeTab("a", "1", "One", " https://one.example/\n")}};
    ChromeWindowTabsInfo second{QStringLiteral("b"), 50, QStringLiteral("b"), 1,
                                {previewChromeTab("b", "9", "Nine", "https://nine.example/")}};
    ChromeWindowTabsInfo blank{QStringLiteral("c"), 60, QStringLiteral("c"), 1, {previewChromeTab("c", "3", "Blank", "   ")}};
    state().setChromeTabsByChromeWindowID({{"a", first}, {"b", second}, {"c", blank}});
    GenericWindowTabsInfo single{80, 700, false, {}, previewGenericTab("g1", 80, "Single", "https://single.example/")};
    GenericWindowTabsInfo strip{81, 700, false, {previewGenericTab("g2", 81, "Strip", std::nullopt)}, std::nullopt};
    state().setGenericTabsByWindowID({{80, single}, {81, strip}});

    const auto chromeTarget = [](const ChromeWindowTabsInfo& window, const ChromeTabInfo& tab) {
        return BrowserTabPreviewTarget::chrome(tab, window, 300, QRectF());
    };
    struct Case {
        const char* name;
        BrowserTabPreviewTarget target;
        std::optional<QString> resolvedID;
    };
    BrowserTabPreviewTarget otherIdentifier = chromeTarget(first, first.tabs[0]);
    otherIdentifier.key.browserIdentifier = QStringLiteral("com.google.Chrome.canary");
    BrowserTabPreviewTarget renamedWindow = chromeTarget(first, first.tabs[0]);
    renamedWindow.key.browserWindowID = QStringLiteral("zz");
    BrowserTabPreviewTarget navigated = chromeTarget(first, first.tabs[0]);
    navigated.key.navigationFingerprint = QStringLiteral("https://elsewhere.example/");
    BrowserTabPreviewTarget genericOtherBrowser = BrowserTabPreviewTarget::accessibility(*single.singleTab);
    genericOtherBrowser.key.browserIdentifier = QStringLiteral("com.apple.Safari");
    BrowserTabPreviewTarget goneWindow = BrowserTabPreviewTarget::accessibility(strip.tabs[0]);
    goneWindow.windowID = 99;
    const Case cases[] = {
        {"chrome, address trimmed", chromeTarget(first, first.tabs[0]), QStringLiteral("a:1")},
        {"chrome, blank address falls back to the title", chromeTarget(blank, blank.tabs[0]), QStringLiteral("c:3")},
        {"chrome, copied fields may differ", otherIdentifier, QStringLiteral("a:1")},
        {"chrome, other window id copied too", renamedWindow, QStringLiteral("a:1")},
        {"chrome, only the first window of the number is searched", chromeTarget(second, second.tabs[0]), std::nullopt},
        {"chrome, navigated", navigated, std::nullopt},
        {"generic single tab", BrowserTabPreviewTarget::accessibility(*single.singleTab), QStringLiteral("g1")},
        {"generic strip tab without address", BrowserTabPreviewTarget::accessibility(strip.tabs[0]), QStringLiteral("g2")},
        {"generic, other browser identifier", genericOtherBrowser, std::nullopt},
        {"generic, window gone", goneWindow, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<BrowserTabPreviewResolvedTarget> resolved = state().resolveBrowserTabPreviewTarget(c.target);
        ASSERT_EQ(resolved.has_value(), c.resolvedID.has_value()) << c.name;
        if (!resolved)
            continue;
        const bool isChrome = c.target.key.browserKind == BrowserTabPreviewBrowserKind::chrome;
        ASSERT_EQ(resolved->asChrome() != nullptr, isChrome) << c.name;
        EXPECT_EQ(isChrome ? resolved->asChrome()->id : resolved->asGeneric()->id, *c.resolvedID) << c.name;
    }
}

// ---- Finder window path ---------------------------------------------------------------------------

struct FinderPathFixture : TabActionsFixture {
    qint32 finderPID = 410;
    quint32 documents = 0;
    quint32 recents = 0;
    WindowInfo window(quint32 number)
    {
        const platform::SimulatedWindow* shown = h.desktop->window(number);
        return WindowInfo{number, finderPID, QStringLiteral("Finder"), QStringLiteral("com.apple.finder"), shown->title,
                          shown->bounds};
    }
    void SetUp() override
    {
        TabActionsFixture::SetUp();
        if (const auto* finder = h.desktop->installedApplication("com.apple.finder"); finder && finder->isRunning)
            finderPID = finder->info.pid;
        else
            h.desktop->installApplication(desktopbuilder::app(finderPID, "com.apple.finder", "Finder",
                                                              "/System/Library/CoreServices/Finder.app"));
        platform::SimulatedWindow folder = desktopbuilder::window(0, finderPID, "Documents", QRectF(40, 60, 700, 420));
        folder.folderPath = QStringLiteral("/Users/me/Documents");
        documents = *h.desktop->openWindow(folder);
        recents = *h.desktop->openWindow(desktopbuilder::window(0, finderPID, "Recents", QRectF(80, 90, 600, 400)));
        h.desktop->setAutomationPermission("com.apple.finder", platform::PermissionStatus::Allowed);
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    }
    void copy(const WindowInfo& w)
    {
        state().copyPath(w);
        settle();
        SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(5000));
        h.deliver();
    }
};

TEST_F(FinderPathFixture, TheFolderOfTheWindowReplacesTheClipboardAndNoFolderBeeps)
{
    copy(window(documents));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/Users/me/Documents"));
    EXPECT_EQ(beeps, 0);

    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    copy(window(recents));
    EXPECT_EQ(beeps, 1) << "a window without a folder";
    WindowInfo renamed = window(documents);
    renamed.title = QStringLiteral("Elsewhere");
    copy(renamed);
    EXPECT_EQ(beeps, 2) << "no Finder window of that name";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
}

TEST_F(FinderPathFixture, WithoutFinderAutomationTheGuidanceShowsAndNothingIsCopied)
{
    h.desktop->setAutomationPermission("com.apple.finder", platform::PermissionStatus::Denied);
    copy(window(documents));
    EXPECT_EQ(openedPagesFor, QStringList{"Copy Finder Window Path"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
    EXPECT_EQ(beeps, 0);
}

TEST(FinderWindowContentsServiceScript, TheTitleAndRoundedEdgesTravelAsArgumentsNotInTheScript)
{
    WindowInfo w;
    w.title = QStringLiteral("My \"Files\" \\ here");
    w.frame = QRectF(10.5, -20.5, 300.2, 199.6);
    EXPECT_EQ(FinderWindowContentsService::scriptArguments(w),
              (QStringList{w.title, QStringLiteral("11"), QStringLiteral("-21"), QStringLiteral("311"), QStringLiteral("179")}));
    EXPECT_FALSE(FinderWindowContentsService::folderScript().contains(QStringLiteral("Files")));
    EXPECT_TRUE(FinderWindowContentsService::folderScript().startsWith(QStringLiteral("on run argv\n")));
}

} // namespace
