#include "Quaymark/Stores/Browsers/ChromeTabsFixture.hpp"

using namespace appstatetest;
using namespace std::chrono_literals;

namespace app_state_tab_recency_tests {

using app_state_chrome_tabs_tests::ChromeTabsFixture;
using app_state_chrome_tabs_tests::chromeID;
using app_state_chrome_tabs_tests::chromePID;

ChromeTabInfo recencyChromeTab(const QString& window, const QString& tab, const QString& url, bool incognito, bool active)
{
    ChromeTabInfo info;
    info.id = window + QLatin1Char(':') + tab;
    info.chromeWindowID = window;
    info.chromeTabID = tab;
    info.title = QStringLiteral("Title ") + tab;
    info.url = url;
    info.isIncognito = incognito;
    info.isActive = active;
    return info;
}

GenericTabInfo recencyGenericTab(const QString& id, std::optional<QString> bundle, std::optional<QString> url, bool isPrivate,
                                 bool selected)
{
    GenericTabInfo tab;
    tab.id = id;
    tab.title = QStringLiteral("Title ") + id;
    tab.bundleIdentifier = std::move(bundle);
    tab.url = std::move(url);
    tab.isPrivate = isPrivate;
    tab.isSelected = selected;
    return tab;
}

struct TabRecencyFixture : ChromeTabsFixture {
    const QString safari = QStringLiteral("com.apple.Safari");

    void SetUp() override
    {
        ChromeTabsFixture::SetUp();
        read();
        ChromeWindowTabsInfo privateWindow;
        privateWindow.id = privateWindow.chromeWindowID = QStringLiteral("3");
        privateWindow.systemWindowID = 777;
        privateWindow.tabs = {recencyChromeTab("3", "30", "https://secret.example/", true, true)};
        auto chrome = published();
        chrome["1"].tabs.append(recencyChromeTab("1", "12", QString(), false, false));
        chrome.insert("3", privateWindow);
        state().setChromeTabsByChromeWindowID(chrome);

        GenericWindowTabsInfo listed;
        listed.id = 40;
        listed.tabs = {recencyGenericTab("g1", safari, "https://one.example/", false, false),
                       recencyGenericTab("g2", safari, "https://two.example/", true, true),
                       recencyGenericTab("g3", std::nullopt, "https://three.example/", false, false),
                       recencyGenericTab("g4", safari, QString(), false, false)};
        GenericWindowTabsInfo single;
        single.id = 41;
        single.singleTab = recencyGenericTab("g5", safari, "https://five.example/", false, false);
        GenericWindowTabsInfo hidden;
        hidden.id = 42;
        hidden.isPrivate = true;
        hidden.singleTab = recencyGenericTab("g6", safari, "https://six.example/", false, false);
        // Shares its id with a Chrome tab by accident.
        GenericWindowTabsInfo clash;
        clash.id = 43;
        clash.singleTab = recencyGenericTab("1:10", safari, "https://clash.example/", false, false);
        state().setGenericTabsByWindowID({{40, listed}, {41, single}, {42, hidden}, {43, clash}});
    }
};

TEST_F(TabRecencyFixture, ClosedTabTrackingLeavesPrivateTabsOutAndCountsThoseWithoutAnAddress)
{
    const QList<BrowserOpenTab> open = state().closedTabTrackingTabs();
    QStringList chromeURLs;
    QStringList otherURLs;
    qsizetype lastChrome = -1;
    qsizetype firstOther = open.size();
    for (qsizetype i = 0; i < open.size(); ++i) {
        if (open[i].bundleIdentifier == chromeID) {
            chromeURLs << open[i].url;
            lastChrome = i;
        } else {
            otherURLs << open[i].url;
            firstOther = std::min(firstOther, i);
        }
    }
    chromeURLs.sort();
    otherURLs.sort();
    EXPECT_EQ(chromeURLs, (QStringList{"https://alpha.example/", "https://beta.example/", "https://gamma.example/"}))
        << "incognito and address-less Chrome tabs are left out";
    EXPECT_EQ(otherURLs, (QStringList{"", "https://clash.example/", "https://five.example/", "https://one.example/"}))
        << "private tabs, private windows and tabs without a browser are left out; a tab whose address was not read "
           "counts, with none";
    EXPECT_LT(lastChrome, firstOther) << "Chrome's tabs come first";
    EXPECT_EQ(h.history->lastOpenTabs, open) << "the tab activity hands them to the closed-tab store";
}

TEST_F(TabRecencyFixture, FocusedKeysComeFromTheActiveBrowsersFrontWindow)
{
    h.startState();
    h.desktop->activate(chromePID);
    h.desktop->raiseWindow(windowOf("2"));
    h.advance(0ms);
    ASSERT_EQ(state().activeBundleIdentifier(), chromeID);
    EXPECT_EQ(state().focusedTabRecentKeys(), QSet<QString>{"com.google.Chrome|https://gamma.example/"});

    // The front window is not in the map: every Chrome window's active tab.
    auto withoutFront = published();
    withoutFront.remove("2");
    state().setChromeTabsByChromeWindowID(withoutFront);
    EXPECT_EQ(state().focusedTabRecentKeys(),
              (QSet<QString>{"com.google.Chrome|https://beta.example/", "com.google.Chrome|private|https://secret.example/"}));

    startProcess(*h.desktop, safari, QStringLiteral("Safari"));
    qint32 safariPID = 0;
    for (const auto& app : h.desktop->platform().workspace->runningApplications())
        safariPID = app.bundleIdentifier == safari ? app.pid : safariPID;
    h.desktop->activate(safariPID);
    h.advance(0ms);
    ASSERT_EQ(state().activeBundleIdentifier(), safari);
    // Safari shows no window at the front: the focused tab of every Safari window.
    EXPECT_EQ(state().focusedTabRecentKeys(),
              (QSet<QString>{"com.apple.Safari|private|https://two.example/", "com.apple.Safari|https://five.example/",
                             "com.apple.Safari|https://clash.example/", "com.apple.Safari|private|https://six.example/"}));
}

TEST_F(TabRecencyFixture, TheKeyOfOneTabPrefersChromeAndNeedsABrowserAndAnAddress)
{
    struct Case {
        const char* id;
        std::optional<QString> key;
    };
    const Case cases[] = {
        {"1:10", QStringLiteral("com.google.Chrome|https://alpha.example/")},
        {"3:30", QStringLiteral("com.google.Chrome|private|https://secret.example/")},
        {"1:12", std::nullopt},
        {"g1", QStringLiteral("com.apple.Safari|https://one.example/")},
        {"g2", QStringLiteral("com.apple.Safari|private|https://two.example/")},
        {"g3", std::nullopt},
        {"g4", std::nullopt},
        {"g6", QStringLiteral("com.apple.Safari|private|https://six.example/")},
        {"missing", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(state().recentKey(QString::fromLatin1(c.id)), c.key) << c.id;
}

} // namespace app_state_tab_recency_tests
