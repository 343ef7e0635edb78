#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"

#include "Quaymark/Services/ForwardingAccessibility.hpp"
#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;

namespace {

SimulatedTab serviceTab(const QString& id, const QString& title, const QString& url)
{
    SimulatedTab t;
    t.id = id;
    t.title = title;
    t.url = url;
    return t;
}

// Favicons by title, as the browser's history would give them.
class TableIcons final : public GenericTabIconLookup {
public:
    QHash<QString, QByteArray> byTitle;
    QStringList askedTitles;
    QHash<QString, bool> askedAsPrivate; // by title
    QHash<QString, QByteArray> iconDataByTitle(const QStringList& titles, const GenericTabIconContext& context,
                                               const QList<GenericTabHistoryRecord>&, bool) override
    {
        askedTitles << titles;
        for (const QString& title : titles)
            askedAsPrivate.insert(title, context.isPrivate);
        QHash<QString, QByteArray> result;
        for (const QString& title : titles) {
            if (byTitle.contains(title))
                result.insert(title, byTitle.value(title));
        }
        return result;
    }
    QHash<QString, QByteArray> iconDataByURL(const QStringList&, const GenericTabIconContext&, bool) override { return {}; }
};

// The desktop's accessibility, with a hook run before each attribute read.
class HookedAccessibility final : public ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    std::function<void(const platform::AccessibilityElement&, const QString&)> beforeRead;
    // An answer of its own in place of the desktop's, where it gives one.
    std::function<std::optional<platform::AccessibilityValue>(const platform::AccessibilityElement&, const QString&)> answer;

    std::expected<platform::AccessibilityValue, platform::AccessibilityError> copyAttribute(const platform::AccessibilityElement& element,
                                                                                         const QString& attribute) const override
    {
        if (beforeRead)
            beforeRead(element, attribute);
        if (answer) {
            if (auto own = answer(element, attribute))
                return *own;
        }
        return inner().copyAttribute(element, attribute);
    }
    // Its own answers change with no count kept of them.
    std::optional<quint64> answerGeneration() const override { return std::nullopt; }
};

class AccessibilityTabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = trustedState();
        auto browser = app(300, "com.brave.Browser", "Brave Browser");
        browser.browserKind = SimulatedBrowserKind::Other;
        state.applications = {browser};
        desktop = make(state);
        platform = desktop->platform();
        SimulatedBrowserWindow work;
        work.tabs = {serviceTab("t1", "Inbox - Memory usage - 120 MB", "https://mail.example/inbox"),
                     serviceTab("t2", "Docs", "https://docs.example/"), serviceTab("t3", "Board", "https://board.example/")};
        work.activeTabIndex = 2;
        workWindow = *desktop->openBrowserWindow(300, work, QRectF(0, 30, 1200, 800));
        SimulatedBrowserWindow single;
        single.tabs = {serviceTab("t4", "News", "https://news.example/")};
        singleWindow = *desktop->openBrowserWindow(300, single, QRectF(100, 100, 900, 700));
        SimulatedBrowserWindow hidden;
        hidden.tabs = {serviceTab("t5", "Private tab", "https://secret.example/")};
        privateWindow = *desktop->openBrowserWindow(300, hidden, QRectF(200, 200, 900, 700));
        desktop->retitleWindow(privateWindow, "Private tab - Private");

        icons = std::make_shared<TableIcons>();
        service = std::make_unique<AccessibilityTabsService>(AccessibilityTabsService::Dependencies{
            platform.accessibility, platform.windowServer, platform.permissions, icons, nullptr});
    }

    AccessibilityTabScanTarget target(QList<quint32> windows) const
    {
        AccessibilityTabScanTarget t;
        t.ownerPID = 300;
        for (quint32 number : windows) {
            const auto* w = desktop->window(number);
            t.windows.append(WindowInfo{number, 300, "Brave Browser", QString("com.brave.Browser"), w->title, w->bounds});
        }
        GenericTabIconContext context;
        context.cacheID = "brave";
        context.fallbackIconData = QByteArray("app-icon");
        context.bundleIdentifier = QString("com.brave.Browser");
        t.iconContext = context;
        return t;
    }

    static FullDiskAccessSnapshot withFullDiskAccess(bool effective)
    {
        FullDiskAccessSnapshot s;
        s.effectiveState = effective ? FullDiskAccessEffectiveState::effective : FullDiskAccessEffectiveState::unavailable;
        return s;
    }

    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::shared_ptr<TableIcons> icons;
    std::unique_ptr<AccessibilityTabsService> service;
    quint32 workWindow = 0, singleWindow = 0, privateWindow = 0;
};

TEST_F(AccessibilityTabs, ListsTabsPerWindowWithTitlesAndSelection)
{
    icons->byTitle = {{"Docs", QByteArray("docs-icon")}};
    const auto snapshot = service->snapshot({target({workWindow, singleWindow, privateWindow})}, withFullDiskAccess(true));
    ASSERT_TRUE(snapshot.isAccessibilityTrusted);
    EXPECT_EQ(snapshot.observedWindowIDs, (QSet<quint32>{workWindow, singleWindow, privateWindow}));

    const auto work = snapshot.tabsByWindowID.value(workWindow);
    ASSERT_EQ(work.tabs.size(), 3);
    EXPECT_FALSE(work.singleTab);
    EXPECT_EQ(work.tabs[0].title, QString("Inbox - Memory usage - 120 MB"));
    EXPECT_EQ(GenericTabDisplayTitle::cleaned(work.tabs[0].title), QString("Inbox"));
    EXPECT_EQ(work.tabs[0].id, GenericTabInfo::makeID(300, workWindow, 0, "Inbox - Memory usage - 120 MB"));
    EXPECT_EQ(work.tabs[1].index, 1);
    EXPECT_TRUE(work.tabs[1].isSelected);
    EXPECT_FALSE(work.tabs[0].isSelected);
    // The selected tab's address comes from the window's web area; the others have none.
    EXPECT_EQ(work.tabs[1].url, QString("https://docs.example/"));
    EXPECT_EQ(work.tabs[0].url, std::nullopt);
    EXPECT_EQ(work.tabs[1].iconData, QByteArray("docs-icon"));
    EXPECT_EQ(work.tabs[0].iconData, std::nullopt);
    EXPECT_EQ(work.tabs[1].bundleIdentifier, QString("com.brave.Browser"));
    EXPECT_FALSE(work.isPrivate);

    const auto single = snapshot.tabsByWindowID.value(singleWindow);
    ASSERT_TRUE(single.singleTab);
    EXPECT_TRUE(single.tabs.isEmpty());
    EXPECT_EQ(single.singleTab->title, QString("News"));
    EXPECT_EQ(single.singleTab->iconData, std::nullopt); // one tab: no icon lookup
    EXPECT_FALSE(icons->askedTitles.contains("News"));

    const auto hidden = snapshot.tabsByWindowID.value(privateWindow);
    EXPECT_TRUE(hidden.isPrivate);
    EXPECT_TRUE(hidden.singleTab->isPrivate);
}

TEST_F(AccessibilityTabs, IconLookupsOfAPrivateWindowSayItIsPrivate)
{
    SimulatedBrowserWindow hidden;
    hidden.tabs = {serviceTab("p1", "Gift ideas", "https://shop.example/"), serviceTab("p2", "Flights", "https://travel.example/")};
    const quint32 privateTabs = *desktop->openBrowserWindow(300, hidden, QRectF(300, 300, 900, 700));
    desktop->retitleWindow(privateTabs, "Gift ideas - Private");
    const auto snapshot = service->snapshot({target({workWindow, privateTabs})}, withFullDiskAccess(true));
    ASSERT_TRUE(snapshot.tabsByWindowID.value(privateTabs).isPrivate);
    EXPECT_EQ(icons->askedAsPrivate.value("Gift ideas", false), true);
    EXPECT_EQ(icons->askedAsPrivate.value("Flights", false), true);
    EXPECT_EQ(icons->askedAsPrivate.value("Board", true), false);
}

TEST_F(AccessibilityTabs, WithoutFullDiskAccessEveryTabGetsTheFallbackIcon)
{
    const auto snapshot = service->snapshot({target({workWindow})}, withFullDiskAccess(false));
    const auto tabs = snapshot.tabsByWindowID.value(workWindow).tabs;
    ASSERT_EQ(tabs.size(), 3);
    for (const auto& t : tabs) {
        EXPECT_EQ(t.iconData, QByteArray("app-icon"));
        EXPECT_TRUE(t.iconIsFallback);
    }
    EXPECT_TRUE(icons->askedTitles.isEmpty());
}

TEST_F(AccessibilityTabs, OnlyTheAskedWindowsAreReportedAndTabChangesShow)
{
    desktop->addTab(singleWindow, serviceTab("t6", "Weather", "https://weather.example/"), -1, true);
    const auto snapshot = service->snapshot({target({singleWindow})}, withFullDiskAccess(true));
    EXPECT_EQ(snapshot.observedWindowIDs, (QSet<quint32>{singleWindow}));
    const auto window = snapshot.tabsByWindowID.value(singleWindow);
    ASSERT_EQ(window.tabs.size(), 2);
    EXPECT_TRUE(window.tabs[1].isSelected);
    EXPECT_EQ(window.tabs[1].url, QString("https://weather.example/"));
}

TEST_F(AccessibilityTabs, ATabOpenedWhileTheWindowIsReadLendsItsPageToNoOtherTab)
{
    // A page of the selected tab's title opens in a new tab in front as the window's page is read:
    // the strip read before it still shows the old tab selected.
    auto hooked = std::make_shared<HookedAccessibility>(platform.accessibility);
    const auto inner = platform.accessibility;
    bool opened = false;
    hooked->beforeRead = [&](const platform::AccessibilityElement& element, const QString& attribute) {
        if (opened || attribute != QLatin1String("AXURL"))
            return;
        const auto role = inner->copyAttribute(element, QStringLiteral("AXRole"));
        if (role && role->toString() == QLatin1String("AXWebArea")) {
            opened = true;
            desktop->addTab(workWindow, serviceTab("t7", "Docs", "https://docs.example/again"), -1, true);
        }
    };
    service = std::make_unique<AccessibilityTabsService>(AccessibilityTabsService::Dependencies{
        hooked, platform.windowServer, platform.permissions, icons, nullptr});

    // The torn read is done again at once: the window's settled tree has the new tab in front.
    const auto torn = service->snapshot({target({workWindow})}, withFullDiskAccess(true)).tabsByWindowID.value(workWindow);
    ASSERT_TRUE(opened);
    ASSERT_EQ(torn.tabs.size(), 4);
    EXPECT_FALSE(torn.tabs[1].isSelected);
    EXPECT_NE(torn.tabs[1].url, QString("https://docs.example/again")) << "the old tab took the new tab's page";
    EXPECT_TRUE(torn.tabs[3].isSelected);
    EXPECT_EQ(torn.tabs[3].url, QString("https://docs.example/again"));

    // So does the next read.
    const auto next = service->snapshot({target({workWindow})}, withFullDiskAccess(true)).tabsByWindowID.value(workWindow);
    ASSERT_EQ(next.tabs.size(), 4);
    EXPECT_TRUE(next.tabs[3].isSelected);
    EXPECT_EQ(next.tabs[3].url, QString("https://docs.example/again"));
    EXPECT_EQ(next.tabs[1].url, std::nullopt);
}

// Three tabs of one title whose pages the tree links to their tabs (as Firefox does), a selection
// left behind on the first: each tab takes its own page's address, and only the tab whose page
// shows stays selected. A background tab's address is kept while its title stays, once its page
// has loaded.
TEST_F(AccessibilityTabs, AlikeTabsTakeTheirOwnPagesAddressesAndTheShownPageKeepsTheSelection)
{
    SimulatedBrowserWindow alike;
    alike.tabs = {serviceTab("a1", "Notes", "https://notes.example/1"), serviceTab("a2", "Notes", "https://notes.example/2"),
                  serviceTab("a3", "Notes", "https://notes.example/3")};
    alike.activeTabIndex = 2;
    const quint32 alikeWindow = *desktop->openBrowserWindow(300, alike, QRectF(50, 50, 1000, 700));
    const auto inner = platform.accessibility;
    const auto windows = service->elementsAttribute(QStringLiteral("AXWindows"), inner->applicationElement(300));
    const auto axWindow = service->matchingBrowserWindow(300, alikeWindow, windows);
    ASSERT_TRUE(axWindow.has_value());
    const auto buttons = service->tabElements(*axWindow, 3);
    ASSERT_TRUE(buttons && buttons->size() == 3);

    // Each tab's page, a token of the test's own; the second page is the one shown.
    const QStringList addresses{"https://notes.example/1", "https://notes.example/2", "https://notes.example/3"};
    constexpr quint64 pageMark = quint64(1) << 61;
    QHash<quint64, int> pageOfTab;
    for (int i = 0; i < 3; ++i)
        pageOfTab.insert((*buttons)[i].token, i);
    int addressReads = 0;
    bool linked = true;
    bool thirdLoading = true;
    auto hooked = std::make_shared<HookedAccessibility>(inner);
    hooked->answer = [&](const platform::AccessibilityElement& element,
                         const QString& attribute) -> std::optional<platform::AccessibilityValue> {
        if (element.token & pageMark) {
            const int page = int(element.token & ~pageMark);
            if (attribute == platform::ax::kRole)
                return platform::AccessibilityValue(platform::ax::kWebArea);
            if (attribute == platform::ax::kHidden)
                return platform::AccessibilityValue(page != 1);
            if (attribute == platform::ax::kElementBusy)
                return platform::AccessibilityValue(page == 2 && thirdLoading);
            if (attribute == platform::ax::kURL) {
                ++addressReads;
                return platform::AccessibilityValue(QUrl(addresses[page]));
            }
            return std::nullopt;
        }
        const auto tab = pageOfTab.constFind(element.token);
        if (tab == pageOfTab.cend())
            return std::nullopt;
        if (attribute == platform::ax::kLinkedUIElements && linked)
            return platform::AccessibilityValue(QList<platform::AccessibilityElement>{{pageMark | quint64(*tab), 300}});
        if (attribute == platform::ax::kSelected && *tab == 0)
            return platform::AccessibilityValue(true); // left behind by a switch
        return std::nullopt;
    };
    service = std::make_unique<AccessibilityTabsService>(AccessibilityTabsService::Dependencies{
        hooked, platform.windowServer, platform.permissions, icons, nullptr});

    const auto read = [&] { return service->snapshot({target({alikeWindow})}, withFullDiskAccess(true)).tabsByWindowID.value(alikeWindow); };
    const auto first = read();
    ASSERT_EQ(first.tabs.size(), 3);
    QList<bool> selected;
    QList<std::optional<QString>> urls;
    for (const GenericTabInfo& tab : first.tabs) {
        selected << tab.isSelected;
        urls << tab.url;
    }
    EXPECT_EQ(selected, (QList<bool>{false, true, false}));
    EXPECT_EQ(urls, (QList<std::optional<QString>>{addresses[0], addresses[1], addresses[2]}));
    EXPECT_EQ(addressReads, 3);
    const auto loading = service->snapshot({target({alikeWindow})}, withFullDiskAccess(true)).loadingTabIDs;
    EXPECT_EQ(loading, (QSet<QString>{first.tabs[2].id}));
    EXPECT_EQ(addressReads, 5); // the selected page and the loading one asked again

    // Loaded: read once more, then only the selected tab's page is asked; the others keep what
    // their pages gave.
    thirdLoading = false;
    EXPECT_TRUE(read().tabs.size() == 3);
    EXPECT_EQ(addressReads, 7);
    const auto settled = read();
    ASSERT_EQ(settled.tabs.size(), 3);
    EXPECT_EQ(addressReads, 8);
    EXPECT_EQ(settled.tabs[0].url, addresses[0]);
    EXPECT_EQ(settled.tabs[2].url, addresses[2]);

    // Where the tree links no page, the tabs left selected stay as the tree marks them.
    linked = false;
    service = std::make_unique<AccessibilityTabsService>(AccessibilityTabsService::Dependencies{
        hooked, platform.windowServer, platform.permissions, icons, nullptr});
    const auto unlinked = read();
    ASSERT_EQ(unlinked.tabs.size(), 3);
    EXPECT_TRUE(unlinked.tabs[0].isSelected);
    EXPECT_TRUE(unlinked.tabs[1].isSelected);
    EXPECT_EQ(unlinked.tabs[2].url, std::nullopt);
}

// A page whose document is still loading marks its own tab and no other; a loaded page marks none.
TEST_F(AccessibilityTabs, ATabWhosePageIsStillLoadingIsMarkedLoading)
{
    for (const bool loading : {true, false}) {
        SCOPED_TRACE(loading ? "loading" : "loaded");
        auto hooked = std::make_shared<HookedAccessibility>(platform.accessibility);
        const auto inner = platform.accessibility;
        hooked->answer = [&](const platform::AccessibilityElement& element,
                             const QString& attribute) -> std::optional<platform::AccessibilityValue> {
            if (attribute != platform::ax::kElementBusy)
                return std::nullopt;
            const auto role = inner->copyAttribute(element, platform::ax::kRole);
            return platform::AccessibilityValue(loading && role && role->toString() == QLatin1String("AXWebArea"));
        };
        service = std::make_unique<AccessibilityTabsService>(AccessibilityTabsService::Dependencies{
            hooked, platform.windowServer, platform.permissions, icons, nullptr});
        const auto snapshot = service->snapshot({target({workWindow, singleWindow})}, withFullDiskAccess(true));
        const auto work = snapshot.tabsByWindowID.value(workWindow);
        ASSERT_EQ(work.tabs.size(), 3);
        ASSERT_TRUE(work.tabs[1].isSelected);
        const auto single = snapshot.tabsByWindowID.value(singleWindow);
        ASSERT_TRUE(single.singleTab);
        if (loading) {
            EXPECT_EQ(snapshot.loadingTabIDs, (QSet<QString>{work.tabs[1].id, single.singleTab->id}));
        } else {
            EXPECT_TRUE(snapshot.loadingTabIDs.isEmpty());
        }
    }
}

// A dialog over a window (Firefox's Quit or clear-data dialog) leaves its tree without a tab strip:
// the window is found, but a read without any tab is no record of its tabs.
TEST_F(AccessibilityTabs, AWindowFoundWithoutAnyTabHoldsNoRecord)
{
    auto hooked = std::make_shared<HookedAccessibility>(platform.accessibility);
    const auto inner = platform.accessibility;
    const auto workElement = [&] {
        for (const auto& window : service->elementsAttribute("AXWindows", inner->applicationElement(300)))
            if (service->stringAttribute("AXTitle", window) == desktop->window(workWindow)->title)
                return window;
        return platform::AccessibilityElement{};
    }();
    ASSERT_FALSE(workElement.isNull());
    hooked->answer = [&](const platform::AccessibilityElement& element,
                         const QString& attribute) -> std::optional<platform::AccessibilityValue> {
        if (attribute != QLatin1String("AXChildren") && attribute != QLatin1String("AXTabs"))
            return std::nullopt;
        const auto role = inner->copyAttribute(element, QStringLiteral("AXRole"));
        const auto parent = inner->copyAttribute(element, QStringLiteral("AXParent"));
        if (role && role->toString() == QLatin1String("AXTabGroup") && parent && parent->toElement() == workElement)
            return platform::AccessibilityValue(QList<platform::AccessibilityElement>{});
        return std::nullopt;
    };
    service = std::make_unique<AccessibilityTabsService>(AccessibilityTabsService::Dependencies{
        hooked, platform.windowServer, platform.permissions, icons, nullptr});

    const auto snapshot = service->snapshot({target({workWindow, singleWindow})}, withFullDiskAccess(true));
    EXPECT_EQ(snapshot.observedWindowIDs, (QSet<quint32>{workWindow, singleWindow}));
    EXPECT_EQ(snapshot.tablessWindowIDs, QSet<quint32>{workWindow});
    EXPECT_FALSE(snapshot.tabsByWindowID.contains(workWindow)) << "no tab found is no tab closed";
    EXPECT_FALSE(snapshot.childlessWindowIDs.contains(workWindow)) << "the window has a tree";
    ASSERT_TRUE(snapshot.tabsByWindowID.value(singleWindow).singleTab);

    hooked->answer = nullptr;
    const auto back = service->snapshot({target({workWindow})}, withFullDiskAccess(true));
    EXPECT_TRUE(back.tablessWindowIDs.isEmpty());
    EXPECT_EQ(back.tabsByWindowID.value(workWindow).tabs.size(), 3);
}

TEST_F(AccessibilityTabs, UntrustedScansAreEmpty)
{
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    const auto snapshot = service->snapshot({target({workWindow})}, withFullDiskAccess(true));
    EXPECT_FALSE(snapshot.isAccessibilityTrusted);
    EXPECT_TRUE(snapshot.observedWindowIDs.isEmpty());
    EXPECT_TRUE(snapshot.tabsByWindowID.isEmpty());
}

TEST_F(AccessibilityTabs, FindsTheBrowserWindowOfANumber)
{
    const auto windows = service->elementsAttribute("AXWindows", platform.accessibility->applicationElement(300));
    ASSERT_EQ(windows.size(), 3);
    const auto found = service->matchingBrowserWindow(300, singleWindow, windows);
    ASSERT_TRUE(found);
    const auto tabs = service->indexedTabs(*found, 1);
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->front().title, QString("News"));
    EXPECT_FALSE(service->matchingBrowserWindow(300, 424242, windows));
}

} // namespace
