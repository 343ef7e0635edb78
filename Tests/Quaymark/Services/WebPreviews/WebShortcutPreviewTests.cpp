#include "Quaymark/Services/EventLoopWait.hpp"
#include "Quaymark/Services/FakeAppBindings.hpp"
#include "Services/WebPreviews/WebDefaultBrowser.hpp"
#include "Services/WebPreviews/WebShortcutPreview.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace web_shortcut_preview_tests {

namespace W = WebShortcutPreview;

ShortcutItem shortcut(const QString& value, ShortcutKind kind = ShortcutKind::url, const QString& title = {})
{
    ShortcutItem item = ShortcutItem::empty();
    item.value = value;
    item.kind = kind;
    item.title = title;
    return item;
}

BrowserTabPreviewTarget tab(const QString& id, const std::optional<QString>& url, bool active = false)
{
    BrowserTabPreviewTarget target;
    target.id = id;
    target.url = url;
    target.isActive = active;
    target.key.browserKind = BrowserTabPreviewBrowserKind::chrome;
    target.key.tabID = id;
    target.ownerPID = 10;
    return target;
}

QStringList ids(const QList<BrowserTabPreviewTarget>& tabs)
{
    QStringList result;
    for (const BrowserTabPreviewTarget& t : tabs)
        result.append(t.id);
    return result;
}

BrowserClosedTabStore::Entry closed(const QString& url, const QString& title = {})
{
    return {url, title, QStringLiteral("com.google.Chrome"), {}};
}

TEST(WebShortcutPreview, SiteHostsOfAddresses)
{
    const struct {
        const char* name;
        std::optional<QString> address;
        std::optional<QString> host;
    } cases[] = {
        {"typed without scheme", QString("Example.com/docs"), QString("example.com")},
        {"one www. goes", QString("https://WWW.example.com/a"), QString("example.com")},
        {"only one www. goes", QString("https://www.www.example.com"), QString("www.example.com")},
        {"port never counts", QString("http://example.com:8080/x"), QString("example.com")},
        {"bare localhost", QString("localhost"), QString("localhost")},
        {"localhost with port", QString("http://localhost:3000"), QString("localhost")},
        {"single word", QString("intranet"), std::nullopt},
        {"other scheme", QString("ftp://example.com"), std::nullopt},
        {"browser page", QString("chrome://settings"), std::nullopt},
        {"about page", QString("about:blank"), std::nullopt},
        {"blank", QString("   "), std::nullopt},
        {"no address", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W::host(c.address), c.host) << c.name;
    EXPECT_EQ(W::shortcutHost(shortcut("example.com", ShortcutKind::scheme)), std::nullopt) << "only web shortcuts have a site";
}

TEST(WebShortcutPreview, TabsOfTheSiteAreMatchedByHostAndSubDomain)
{
    const QList<BrowserTabPreviewTarget> tabs{
        tab("http", QString("http://example.com/a")),
        tab("www", QString("https://www.EXAMPLE.com/b")),
        tab("port", QString("https://example.com:8443/")),
        tab("sub", QString("https://docs.example.com/")),
        tab("wwwwww", QString("https://www.www.example.com/")),
        tab("suffix", QString("https://notexample.com/")),
        tab("longer", QString("https://example.com.evil.org/")),
        tab("internal", QString("chrome://newtab")),
        tab("none", std::nullopt),
    };
    const struct {
        const char* name;
        ShortcutItem shortcut;
        QStringList matched;
    } cases[] = {
        {"bare domain covers sub-domains", shortcut("example.com"), {"http", "www", "port", "sub", "wwwwww"}},
        {"a sub-domain does not cover its parent", shortcut("https://docs.example.com"), {"sub"}},
        {"single word has no site", shortcut("example"), {}},
        {"other scheme has no site", shortcut("ftp://example.com"), {}},
        {"other kind", shortcut("example.com", ShortcutKind::scheme), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(W::matchingTabs(c.shortcut, tabs)), c.matched) << c.name;

    const QList<BrowserTabPreviewTarget> local{tab("l1", QString("http://localhost:3000/")),
                                               tab("l2", QString("http://localhost:8080/x"))};
    EXPECT_EQ(ids(W::matchingTabs(shortcut("localhost"), local)), (QStringList{"l1", "l2"}));
    EXPECT_EQ(ids(W::matchingTabs(shortcut("http://localhost:5000"), local)), (QStringList{"l1", "l2"}));
    // The parse writes a numeric host out in full: the address text never holds it as typed.
    EXPECT_EQ(ids(W::matchingTabs(shortcut("1"), {tab("n", QString("1"))})), QStringList{"n"});
    EXPECT_EQ(ids(W::matchingTabs(shortcut("example.com"), {tab("escaped", QString("https://ex%61mple.com/"))})).size(),
              W::host(QString("https://ex%61mple.com/")) == QString("example.com") ? 1 : 0);
}

TEST(WebShortcutPreview, DuplicatePagesFoldWithTheActiveOneWinning)
{
    BrowserTabPreviewTarget a = tab("a", QString("https://example.com/"));
    BrowserTabPreviewTarget b = tab("b", QString("https://example.com/b"));
    BrowserTabPreviewTarget a2 = tab("a2", QString("https://example.com/"), true);
    a2.key.tabID = a.key.tabID;
    BrowserTabPreviewTarget aActive = a;
    aActive.isActive = true;
    BrowserTabPreviewTarget otherProcess = a;
    otherProcess.id = "other process";
    otherProcess.ownerPID = 11;
    const struct {
        const char* name;
        QList<BrowserTabPreviewTarget> tabs;
        QStringList pages;
    } cases[] = {
        {"active duplicate takes the first place", {a, b, a2}, {"a2", "b"}},
        {"two active: the first stays", {aActive, a2}, {"a"}},
        {"another process is another page", {a, otherProcess}, {"a", "other process"}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(W::uniquePages(c.tabs)), c.pages) << c.name;
}

TEST(WebShortcutPreview, ALoneTabGetsACaptionOnlyWhenItsTitleSaysSomethingNew)
{
    const auto titled = [](const QString& title) {
        BrowserTabPreviewTarget t = tab("t", QString("https://example.com"));
        t.title = title;
        return t;
    };
    const struct {
        const char* name;
        QList<BrowserTabPreviewTarget> tabs;
        double height;
    } cases[] = {
        {"same title with blanks around", {titled("  Example\n")}, 0},
        {"other letter case", {titled("example")}, 24},
        {"other title", {titled("Example — Docs")}, 24},
        {"blank title", {titled("   ")}, 0},
        {"two tabs", {titled("A"), titled("B")}, 0},
        {"no tab", {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W::singleTabCaptionHeight(c.tabs, QStringLiteral(" Example ")), c.height) << c.name;
}

TEST(WebShortcutPreview, PageKeysIgnoreSchemeWwwPortQueryAndTrailingSlashes)
{
    const struct {
        const char* name;
        std::optional<QString> address;
        std::optional<QString> key;
    } cases[] = {
        {"typed without scheme", QString("example.com/docs"), QString("example.com/docs")},
        {"other scheme, www, trailing slashes", QString("http://www.Example.com/docs//"), QString("example.com/docs")},
        {"query and fragment", QString("https://example.com/docs?page=2#top"), QString("example.com/docs")},
        {"port", QString("https://example.com:8443/docs"), QString("example.com/docs")},
        {"path keeps its case", QString("https://example.com/Docs"), QString("example.com/Docs")},
        {"root", QString("https://example.com/"), QString("example.com")},
        {"no site", QString("mailto:a@example.com"), std::nullopt},
        {"nothing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W::pageKey(c.address), c.key) << c.name;
}

TEST(WebShortcutPreview, RecentlyClosedPagesAreLimitedAndHiddenWhileOpenAgain)
{
    const auto entries = [](int count) {
        QList<BrowserClosedTabStore::Entry> list;
        for (int i = 0; i < count; ++i)
            list.append(closed(QStringLiteral("https://example.com/p%1").arg(i)));
        return list;
    };
    const ShortcutItem site = shortcut("example.com");
    const struct {
        const char* name;
        int entries;
        bool expanded;
        int shown;
        bool canExpand;
    } limits[] = {
        {"seven, collapsed", 7, false, 5, true},
        {"seven, expanded", 7, true, 7, true},
        {"twenty-five, expanded", 25, true, 20, true},
        {"exactly five", 5, false, 5, false},
        {"exactly six", 6, false, 5, true},
        {"none", 0, false, 0, false},
    };
    for (const auto& c : limits) {
        const W::RecentlyClosed result = W::recentlyClosed(site, {}, entries(c.entries), c.expanded);
        EXPECT_EQ(result.items.size(), c.shown) << c.name;
        EXPECT_EQ(result.canExpand, c.canExpand) << c.name;
        if (!result.items.isEmpty()) {
            EXPECT_EQ(result.items.first().url, "https://example.com/p0") << c.name << ": newest first";
        }
    }

    const struct {
        const char* name;
        QString open;
        bool shown;
    } openAgain[] = {
        {"other scheme", "http://example.com/docs", false},
        {"with www.", "https://www.example.com/docs", false},
        {"trailing slash", "https://example.com/docs/", false},
        {"other query", "https://example.com/docs?x=1", false},
        {"other letter case in the path", "https://example.com/DOCS", true},
        {"another page of the site", "https://example.com/blog", true},
    };
    const QList<BrowserClosedTabStore::Entry> docs{closed("https://example.com/docs")};
    for (const auto& c : openAgain) {
        const W::RecentlyClosed result = W::recentlyClosed(site, {tab("o", c.open)}, docs, false);
        EXPECT_EQ(result.items.size() == 1, c.shown) << c.name;
    }

    const QList<BrowserClosedTabStore::Entry> mixed{closed("https://other.org/x"), closed("chrome://history"),
                                                    closed("https://news.example.com/a", "News")};
    EXPECT_EQ(W::recentlyClosed(site, {}, mixed, false).items, (QList<BrowserClosedTabStore::Entry>{mixed.at(2)}));
    EXPECT_TRUE(W::recentlyClosed(shortcut("example"), {}, docs, false).items.isEmpty()) << "no site, no entries";

    // A page closed in two browsers is one row, its newest close, and counts once toward the limit.
    BrowserClosedTabStore::Entry inFirefox = closed("https://example.com/docs", "Older");
    inFirefox.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
    QList<BrowserClosedTabStore::Entry> twice = entries(5);
    twice.insert(1, closed("https://example.com/p0"));
    twice.prepend(closed("https://example.com/docs", "Newest"));
    twice.append(inFirefox);
    const W::RecentlyClosed folded = W::recentlyClosed(site, {}, twice, true);
    QStringList shown;
    for (const BrowserClosedTabStore::Entry& entry : folded.items)
        shown << entry.url.section(u'/', -1) + QLatin1Char('=') + entry.title;
    EXPECT_EQ(shown, (QStringList{"docs=Newest", "p0=", "p1=", "p2=", "p3=", "p4="}));
    EXPECT_TRUE(folded.canExpand);
}

TEST(WebShortcutPreview, LockedBrowsersAreRunningBrowsersWithACurrentSnapshotNotUnlocked)
{
    const auto app = [](const QString& id, qint32 pid, bool running = true) {
        RunningAppInfo info;
        info.id = id;
        info.pid = pid;
        info.isRunning = running;
        return info;
    };
    const auto snapshot = [](qint32 pid, BrowserProgramKind kind, BrowserProgramAccessState state) {
        BrowserProgramAccessSnapshot s;
        s.processID = pid;
        s.kind = kind;
        s.state = state;
        return s;
    };
    const QList<RunningAppInfo> apps{app("checking", 1), app("old", 2), app("assistant", 3), app("open", 4),
                                     app("quit", 5, false), app("unknown", 6), app("restart", 7)};
    const QHash<QString, BrowserProgramAccessSnapshot> access{
        {"checking", snapshot(1, BrowserProgramKind::chrome, BrowserProgramAccessState::checking)},
        {"old", snapshot(99, BrowserProgramKind::safari, BrowserProgramAccessState::locked)},
        {"assistant", snapshot(3, BrowserProgramKind::chatGPT, BrowserProgramAccessState::locked)},
        {"open", snapshot(4, BrowserProgramKind::edge, BrowserProgramAccessState::unlocked)},
        {"quit", snapshot(5, BrowserProgramKind::chrome, BrowserProgramAccessState::locked)},
        {"restart", snapshot(7, BrowserProgramKind::otherBrowser, BrowserProgramAccessState::needsRestart)},
    };
    QStringList locked;
    for (const RunningAppInfo& info : W::lockedBrowserApps(apps, access))
        locked.append(info.id);
    EXPECT_EQ(locked, (QStringList{"checking", "restart"}));
}

TEST(WebShortcutPreview, TheFooterMakesRoomForWhatThePreviewLacks)
{
    using R = ScreenRecordingEffectiveState;
    const struct {
        const char* name;
        int tabs;
        bool locked;
        R recording;
        double height;
    } cases[] = {
        {"no tab, no locked browser", 0, false, R::unavailable, 0},
        {"no tab, a locked browser", 0, true, R::effective, 36},
        {"tabs, recording in effect", 3, true, R::effective, 0},
        {"tabs, waiting for a restart", 3, false, R::needsRestart, 36},
        {"tabs, no recording", 1, false, R::unavailable, 36},
        {"nonsense count", -1, true, R::unavailable, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W::permissionFooterHeight(c.tabs, c.locked, c.recording), c.height) << c.name;
}

TEST(WebShortcutPreview, TheShortcutsOwnTabIsItsPageInTheDefaultBrowser)
{
    const auto in = [](const QString& id, const QString& url, quint32 window, const QString& browser) {
        BrowserTabPreviewTarget t = tab(id, url);
        t.windowID = window;
        t.bundleIdentifier = browser;
        return t;
    };
    const QString chrome = QStringLiteral("google-chrome.desktop");
    const QList<BrowserTabPreviewTarget> tabs{
        in("b-812", "https://example.com/docs", 812, chrome),
        in("b-77", "http://www.example.com/docs/", 77, "Google-Chrome"),
        in("a-77", "https://example.com/docs?x", 77, chrome),
        in("other browser", "https://example.com/docs", 1, "firefox.desktop"),
        in("other page", "https://example.com/blog", 2, chrome),
    };
    const struct {
        const char* name;
        ShortcutItem shortcut;
        std::optional<QString> browser;
        std::optional<QString> found;
    } cases[] = {
        {"lowest window, then lowest id", shortcut("example.com/docs"), chrome, QString("a-77")},
        {"another default browser", shortcut("example.com/docs"), QString("firefox.desktop"), QString("other browser")},
        {"no default browser named: any browser", shortcut("example.com/docs"), std::nullopt, QString("other browser")},
        {"a browser with no such tab", shortcut("example.com/docs"), QString("epiphany.desktop"), std::nullopt},
        {"page not open", shortcut("example.com/about"), chrome, std::nullopt},
        {"no site", shortcut("example"), chrome, std::nullopt},
        {"not a web shortcut", shortcut("https://example.com/docs", ShortcutKind::scheme), chrome, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = W::shortcutTab(c.shortcut, tabs, c.browser);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.found) << c.name;
    }
}

TEST(WebShortcutPreview, OpenSitesAreAnsweredFromOneSetOfHosts)
{
    const QSet<QString> hosts = W::openHosts({tab("a", QString("https://www.docs.example.com/")), tab("b", QString("about:blank")),
                                              tab("c", std::nullopt), tab("d", QString("http://localhost:8000"))});
    EXPECT_EQ(hosts, (QSet<QString>{"docs.example.com", "localhost"}));
    const struct {
        const char* name;
        ShortcutItem shortcut;
        bool open;
    } cases[] = {
        {"parent domain", shortcut("example.com"), true},
        {"the host itself", shortcut("https://docs.example.com"), true},
        {"a sub-domain of the open host", shortcut("a.docs.example.com"), false},
        {"localhost", shortcut("localhost"), true},
        {"no site", shortcut("docs"), false},
        {"other kind", shortcut("example.com", ShortcutKind::app), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W::isOpen(c.shortcut, hosts), c.open) << c.name;
}

TEST(WebDefaultBrowser, ReadsTheHandlerOfWebAddressesOffTheMainThread)
{
    auto bindings = std::make_shared<FakeAppBindings>();
    bindings->defaultByType.insert(WebDefaultBrowser::handlerType, "/usr/share/applications/harbour-browser.desktop");
    bindings->addApplication("/usr/share/applications/harbour-browser.desktop", "harbour-browser.desktop", "Harbour");
    WebDefaultBrowser browser(bindings);
    EXPECT_EQ(browser.current(), std::nullopt);
    browser.refresh();
    ASSERT_TRUE(waitUntil([&] { return browser.completedReads() == 1; }));
    EXPECT_EQ(browser.current(), QString("harbour-browser.desktop"));

    {
        const std::lock_guard lock(bindings->mutex);
        bindings->defaultByType.clear();
    }
    browser.refresh();
    ASSERT_TRUE(waitUntil([&] { return browser.completedReads() == 2; }));
    EXPECT_EQ(browser.current(), std::nullopt) << "a default that went is forgotten";
}

} // namespace web_shortcut_preview_tests
} // namespace quaymark
