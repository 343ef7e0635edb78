#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Platform/System/FileEvents.hpp"
#include "Services/Browsers/Favicons/BrowserFaviconLookup.hpp"
#include "Stores/Browsers/Favicons/BrowserTabFaviconMaps.hpp"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>

#include <qcoro/qcorotask.h>

#include <condition_variable>
#include <map>
#include <mutex>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

const QString faviconRefreshChrome = QStringLiteral("com.google.Chrome");

// Icon lookups answered from a table the test fills; any thread. A closed gate holds every
// lookup until the test opens it.
class FakeFaviconLookup final : public BrowserFaviconLookup {
public:
    QStringList profileFolders(const GenericTabIconContext& context) override
    {
        const QMutexLocker locker(&m_lock);
        return m_folders.value(context.bundleIdentifier.value_or(QString()));
    }
    QHash<QString, QByteArray> iconDataByURL(const QStringList& urls, const GenericTabIconContext& context, bool forceRefresh) override
    {
        {
            std::unique_lock guard(m_gateLock);
            m_gateOpened.wait(guard, [&] { return m_gateOpen; });
        }
        const QMutexLocker locker(&m_lock);
        m_lookups.append({urls, context.cacheID, forceRefresh, context.isPrivate});
        QHash<QString, QByteArray> answers;
        for (const QString& url : urls) {
            if (m_icons.contains(url))
                answers.insert(url, m_icons.value(url));
            else if (m_answersMissesWithFallback && context.fallbackIconData)
                answers.insert(url, *context.fallbackIconData);
        }
        return answers;
    }

    QHash<QString, QByteArray> iconDataByTitle(const QStringList& titles, const GenericTabIconContext& context,
                                               bool requiresUnambiguousTitle) override
    {
        const QMutexLocker locker(&m_lock);
        m_titleLookups.append(titles);
        EXPECT_TRUE(requiresUnambiguousTitle);
        QHash<QString, QByteArray> answers;
        for (const QString& title : titles) {
            if (m_titleIcons.contains(title))
                answers.insert(title, m_titleIcons.value(title));
            else if (context.fallbackIconData)
                answers.insert(title, *context.fallbackIconData);
        }
        return answers;
    }
    QHash<QString, QByteArray> cachedRecentIcons(const QStringList& titles, const GenericTabIconContext&) override
    {
        const QMutexLocker locker(&m_lock);
        QHash<QString, QByteArray> answers;
        for (const QString& title : titles) {
            if (m_cachedTitleIcons.contains(title))
                answers.insert(title, m_cachedTitleIcons.value(title));
        }
        return answers;
    }
    void setTitleIcon(const QString& title, const QByteArray& bytes, bool cached)
    {
        const QMutexLocker locker(&m_lock);
        (cached ? m_cachedTitleIcons : m_titleIcons).insert(title, bytes);
    }
    QList<QStringList> titleLookups() const
    {
        const QMutexLocker locker(&m_lock);
        return m_titleLookups;
    }

    struct Lookup {
        QStringList urls;
        QString cacheID;
        bool forced = false;
        bool isPrivate = false;
    };
    void setIcon(const QString& url, const QByteArray& bytes)
    {
        const QMutexLocker locker(&m_lock);
        m_icons.insert(url, bytes);
    }
    void setFolders(const QString& bundle, const QStringList& folders)
    {
        const QMutexLocker locker(&m_lock);
        m_folders.insert(bundle, folders);
    }
    void answerMissesWithFallback()
    {
        const QMutexLocker locker(&m_lock);
        m_answersMissesWithFallback = true;
    }
    QList<Lookup> lookups() const
    {
        const QMutexLocker locker(&m_lock);
        return m_lookups;
    }
    void closeGate()
    {
        const std::lock_guard guard(m_gateLock);
        m_gateOpen = false;
    }
    void openGate()
    {
        {
            const std::lock_guard guard(m_gateLock);
            m_gateOpen = true;
        }
        m_gateOpened.notify_all();
    }

private:
    mutable QMutex m_lock;
    QHash<QString, QByteArray> m_icons;
    QHash<QString, QStringList> m_folders;
    QList<Lookup> m_lookups;
    QHash<QString, QByteArray> m_titleIcons;
    QHash<QString, QByteArray> m_cachedTitleIcons;
    QList<QStringList> m_titleLookups;
    bool m_answersMissesWithFallback = false;
    std::mutex m_gateLock;
    std::condition_variable m_gateOpened;
    bool m_gateOpen = true;
};

// File events the test raises by hand; watches of paths the test marked missing fail.
class FakeFileEvents final : public platform::FileEvents {
public:
    std::unique_ptr<Watch> watch(const QString& path, Handler handler) override
    {
        const QMutexLocker locker(&m_state->lock);
        const quint64 id = m_state->next++;
        m_state->watches.emplace(id, std::pair{path, std::move(handler)});
        return std::make_unique<FakeWatch>(m_state, id);
    }
    QStringList watchedPaths() const
    {
        const QMutexLocker locker(&m_state->lock);
        QStringList paths;
        for (const auto& [id, watch] : m_state->watches)
            paths.append(watch.first);
        paths.sort();
        return paths;
    }
    // Calls the handlers of every watch of the path.
    void raise(const QString& path)
    {
        const QMutexLocker locker(&m_state->lock);
        for (const auto& [id, watch] : m_state->watches) {
            if (watch.first == path)
                watch.second(Event{path, false});
        }
    }

private:
    struct State {
        QRecursiveMutex lock;
        std::map<quint64, std::pair<QString, Handler>> watches;
        quint64 next = 1;
    };
    class FakeWatch final : public Watch {
    public:
        FakeWatch(std::shared_ptr<State> state, quint64 id) : m_state(std::move(state)), m_id(id) {}
        ~FakeWatch() override
        {
            const QMutexLocker locker(&m_state->lock);
            m_state->watches.erase(m_id);
        }

    private:
        std::shared_ptr<State> m_state;
        quint64 m_id;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The tab-preview cache: what it was given and what it answers.
class RecordingPreviewCache final : public TabPreviewSeam {
public:
    QHash<BrowserTabFaviconKey, QByteArray> held;
    struct Stored {
        BrowserTabFaviconKey key;
        QByteArray data;
        BrowserTabFaviconSource source;
        QString title;
    };
    QList<Stored> stored;
    QList<QList<BrowserTabFaviconKey>> readBacks;

    void startRecorder() override {}
    QCoro::Task<void> ensureCacheIndexLoaded() override { co_return; }
    void ingest(const BrowserTabPreviewSnapshot&) override {}
    QCoro::Task<QHash<BrowserTabFaviconKey, QByteArray>> favicons(QList<BrowserTabFaviconKey> keys) override
    {
        readBacks.append(keys);
        QHash<BrowserTabFaviconKey, QByteArray> answer;
        for (const BrowserTabFaviconKey& key : keys) {
            if (held.contains(key))
                answer.insert(key, held.value(key));
        }
        co_return answer;
    }
    QCoro::Task<void> storeFavicon(QByteArray data, BrowserTabFaviconKey key, BrowserTabFaviconSource source, QString title) override
    {
        stored.append({key, data, source, title});
        co_return;
    }
};

ChromeTabInfo faviconRefreshChromeTab(const char* window, const char* tab, const char* url, bool incognito = false)
{
    ChromeTabInfo info;
    info.chromeWindowID = QString::fromUtf8(window);
    info.chromeTabID = QString::fromUtf8(tab);
    info.id = info.chromeWindowID + QLatin1Char(':') + info.chromeTabID;
    info.url = QString::fromUtf8(url);
    info.title = QStringLiteral("Title of ") + info.url;
    info.isIncognito = incognito;
    return info;
}

QHash<QString, ChromeWindowTabsInfo> faviconRefreshChromeMap(const QList<ChromeTabInfo>& tabs)
{
    QHash<QString, ChromeWindowTabsInfo> map;
    for (const ChromeTabInfo& tab : tabs) {
        ChromeWindowTabsInfo& window = map[tab.chromeWindowID];
        window.id = window.chromeWindowID = tab.chromeWindowID;
        window.systemWindowID = tab.chromeWindowID.toUInt() + 9000;
        ChromeTabInfo indexed = tab;
        indexed.index = int(window.tabs.size()) + 1;
        window.tabs.append(indexed);
    }
    return map;
}

GenericTabInfo faviconRefreshGenericTab(quint32 window, const char* id, const char* bundle, const char* url, bool isPrivate = false)
{
    GenericTabInfo tab;
    tab.id = QString::fromUtf8(id);
    tab.windowID = window;
    tab.ownerPID = 0;
    tab.bundleIdentifier = QString::fromUtf8(bundle);
    tab.url = QString::fromUtf8(url);
    tab.title = QStringLiteral("Title of ") + *tab.url;
    tab.isPrivate = isPrivate;
    return tab;
}

BrowserTabFaviconKey faviconRefreshKey(const QString& bundle, const char* url, bool isPrivate = false)
{
    return *BrowserTabFaviconKey::make(bundle, QString::fromUtf8(url), isPrivate);
}

std::optional<QByteArray> faviconOfChromeTab(const AppState& state, const QString& tabID)
{
    for (const ChromeWindowTabsInfo& window : state.chromeTabsByChromeWindowID()) {
        for (const ChromeTabInfo& tab : window.tabs) {
            if (tab.id == tabID)
                return tab.faviconData;
        }
    }
    return std::nullopt;
}

// A central state with Chrome and another browser running, the fake lookups and file events.
struct FaviconRefreshBench : ::testing::Test {
    Harness h;
    std::shared_ptr<FakeFaviconLookup> lookup = std::make_shared<FakeFaviconLookup>();
    std::shared_ptr<FakeFileEvents> files = std::make_shared<FakeFileEvents>();
    std::shared_ptr<RecordingPreviewCache> cache;
    AppState* state = nullptr;
    QSet<QString> chromeLoading;

    void SetUp() override
    {
        startProcess(*h.desktop, faviconRefreshChrome, QStringLiteral("Google Chrome"));
        startProcess(*h.desktop, QStringLiteral("org.example.Browser"), QStringLiteral("Example Browser"));
        startProcess(*h.desktop, QStringLiteral("company.thebrowser.dia"), QStringLiteral("Dia"));
        h.beforeCreate = [this](AppState::Environment& env) {
            env.browserFaviconRefreshService = lookup;
            env.fileEvents = files;
            if (cache)
                env.seams.tabPreviews = cache;
        };
    }
    AppState& create()
    {
        state = &h.create();
        state->loadInitialRunningApps();
        return *state;
    }
    // Through a Chrome read's merge: the browser's whole list of windows and their loading tabs.
    void publishChrome(const QList<ChromeTabInfo>& tabs, const QSet<QString>& loading = {})
    {
        QHash<quint32, ChromeWindowTabsInfo> byWindow;
        QSet<QString> live;
        for (const ChromeWindowTabsInfo& window : faviconRefreshChromeMap(tabs)) {
            byWindow.insert(window.systemWindowID, window);
            live.insert(window.chromeWindowID);
        }
        state->updateChromeTabs(byWindow, {}, {}, loading, live);
    }
    // Through an accessibility read's merge: every window read, with its tabs and the loading ones.
    void publishGeneric(const QList<GenericTabInfo>& tabs, const QSet<QString>& diaLoading = {})
    {
        AccessibilityTabsSnapshot read;
        read.isAccessibilityTrusted = true;
        for (const GenericTabInfo& tab : tabs) {
            GenericWindowTabsInfo& window = read.tabsByWindowID[tab.windowID];
            window.id = tab.windowID;
            window.isPrivate = tab.isPrivate;
            window.tabs.append(tab);
            read.observedWindowIDs.insert(tab.windowID);
        }
        state->updateGenericTabs(read, read.observedWindowIDs, false, diaLoading);
    }
    // Advances the clock, then waits until the passes that finished reach `passes`.
    void advanceToPass(Duration by, quint64 passes)
    {
        h.advance(by);
        ASSERT_TRUE(waitUntil([&] { return state->browserFaviconRuntimeStatus().finishedPasses >= passes; }))
            << "pass " << passes << " did not come back";
        QCoreApplication::processEvents();
    }
    quint64 passes() const { return state->browserFaviconRuntimeStatus().finishedPasses; }
};

} // namespace

TEST(BrowserFaviconObservationPolicy, ChangesFollowKeysAndLoadingStates)
{
    const BrowserTabFaviconKey a = faviconRefreshKey(faviconRefreshChrome, "https://a.example/");
    const BrowserTabFaviconKey b = faviconRefreshKey(faviconRefreshChrome, "https://b.example/");
    const BrowserTabFaviconKey aPrivate = faviconRefreshKey(faviconRefreshChrome, "https://a.example/", true);
    using Loading = std::optional<bool>;
    struct Case {
        const char* name;
        std::optional<std::pair<BrowserTabFaviconKey, Loading>> before;
        std::pair<BrowserTabFaviconKey, Loading> after;
        bool changed, settled, unknown;
    };
    const Case cases[] = {
        {"new tab loading", std::nullopt, {a, true}, true, false, false},
        {"new tab loaded", std::nullopt, {a, false}, true, true, false},
        {"new tab, no loading state", std::nullopt, {a, std::nullopt}, true, false, true},
        {"navigated while loaded", std::pair{a, Loading(false)}, {b, false}, true, true, false},
        {"navigated while loading", std::pair{a, Loading(false)}, {b, true}, true, false, false},
        {"navigated, no loading state", std::pair{a, Loading()}, {b, std::nullopt}, true, false, true},
        {"went private is another key", std::pair{a, Loading(false)}, {aPrivate, false}, true, true, false},
        {"started loading", std::pair{a, Loading(false)}, {a, true}, true, false, false},
        {"finished loading", std::pair{a, Loading(true)}, {a, false}, false, true, false},
        {"loading state lost", std::pair{a, Loading(true)}, {a, std::nullopt}, false, true, false},
        {"still loading", std::pair{a, Loading(true)}, {a, true}, false, false, false},
        {"still loaded", std::pair{a, Loading(false)}, {a, false}, false, false, false},
        {"no loading state before", std::pair{a, Loading()}, {a, true}, false, false, false},
        {"loaded, then no state", std::pair{a, Loading(false)}, {a, std::nullopt}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserFaviconObservations previous;
        if (c.before)
            previous.insert(QStringLiteral("1|7"), {QStringLiteral("1|7"), c.before->first, c.before->second});
        // A tab of the previous map that closed contributes nothing.
        previous.insert(QStringLiteral("1|8"), {QStringLiteral("1|8"), faviconRefreshKey(faviconRefreshChrome, "https://gone.example/"), true});
        const BrowserFaviconObservations current{{QStringLiteral("1|7"), {QStringLiteral("1|7"), c.after.first, c.after.second}}};
        const BrowserFaviconObservationChanges changes = BrowserFaviconObservationPolicy::changes(previous, current);
        const QSet<BrowserTabFaviconKey> only{c.after.first};
        EXPECT_EQ(changes.changedKeys, c.changed ? only : QSet<BrowserTabFaviconKey>());
        EXPECT_EQ(changes.settledKeys, c.settled ? only : QSet<BrowserTabFaviconKey>());
        EXPECT_EQ(changes.loadingUnknownKeys, c.unknown ? only : QSet<BrowserTabFaviconKey>());
    }
}

TEST(BrowserTabFaviconMaps, ObservationsKeyTabsByTheirRuntimeIdentityAndCarryLoadingWhereKnown)
{
    const auto chrome = faviconRefreshChromeMap({faviconRefreshChromeTab("1", "7", "https://a.example/#x"),
                                                 faviconRefreshChromeTab("1", "8", "https://b.example/", true),
                                                 faviconRefreshChromeTab("2", "7", "  ")});
    const BrowserFaviconObservations chromeObservations =
        BrowserTabFaviconMaps::chromeObservations(chrome, {QStringLiteral("1:8")});
    ASSERT_EQ(chromeObservations.size(), 2) << "a tab whose address normalises to nothing is left out";
    EXPECT_EQ(chromeObservations.value(QStringLiteral("1|7")),
              (BrowserFaviconObservation{QStringLiteral("1|7"), faviconRefreshKey(faviconRefreshChrome, "https://a.example/"), false}));
    EXPECT_EQ(chromeObservations.value(QStringLiteral("1|8")).isLoading, std::optional(true));
    EXPECT_TRUE(chromeObservations.value(QStringLiteral("1|8")).key.isPrivate);

    GenericWindowTabsInfo dia;
    dia.id = 41;
    dia.tabs = {faviconRefreshGenericTab(41, "d1", "Company.TheBrowser.Dia", "https://a.example/"),
                faviconRefreshGenericTab(41, "d2", "company.thebrowser.dia", "https://c.example/")};
    dia.singleTab = faviconRefreshGenericTab(41, "d3", "company.thebrowser.dia", "https://d.example/");
    GenericWindowTabsInfo other;
    other.id = 42;
    GenericTabInfo unnamed = faviconRefreshGenericTab(42, "x2", "org.example.Browser", "https://e.example/");
    unnamed.bundleIdentifier.reset();
    other.tabs = {faviconRefreshGenericTab(42, "x1", "org.example.Browser", "https://a.example/"), unnamed};
    const BrowserFaviconObservations generic =
        BrowserTabFaviconMaps::genericObservations({{41, dia}, {42, other}}, {QStringLiteral("d2"), QStringLiteral("x1")});
    EXPECT_EQ(generic.keys().size(), 4) << "a tab without a bundle identifier is left out";
    EXPECT_EQ(generic.value(QStringLiteral("41|d1")).isLoading, std::optional(false));
    EXPECT_EQ(generic.value(QStringLiteral("41|d2")).isLoading, std::optional(true));
    EXPECT_EQ(generic.value(QStringLiteral("41|d3")).key, faviconRefreshKey(QStringLiteral("company.thebrowser.dia"), "https://d.example/"))
        << "the single tab counts beside the listed ones";
    EXPECT_EQ(generic.value(QStringLiteral("42|x1")).isLoading, std::nullopt) << "only Dia reports loading";
    EXPECT_NE(generic.value(QStringLiteral("41|d1")).key, generic.value(QStringLiteral("42|x1")).key)
        << "the same page in two browsers has two keys";
}

TEST(BrowserTabFaviconMaps, KnownIconsFillOnlyTabsWithoutOne)
{
    const QByteArray known = "known icon";
    const QHash<BrowserTabFaviconKey, QByteArray> dataByKey{
        {faviconRefreshKey(faviconRefreshChrome, "https://a.example/"), known},
        {faviconRefreshKey(QStringLiteral("org.example.Browser"), "https://a.example/"), known}};
    QHash<QString, ChromeWindowTabsInfo> chrome;
    ChromeWindowTabsInfo window;
    window.systemWindowID = 5;
    window.tabs = {faviconRefreshChromeTab("1", "1", "https://A.example/#top"), faviconRefreshChromeTab("1", "2", "https://a.example/"),
                   faviconRefreshChromeTab("1", "3", "https://a.example/", true)};
    window.tabs[1].faviconData = QByteArray("own icon");
    chrome.insert(QStringLiteral("1"), window);
    EXPECT_TRUE(BrowserTabFaviconMaps::applyToChromeTabs(chrome, dataByKey, false));
    EXPECT_EQ(chrome.value("1").tabs[0].faviconData, std::optional(known));
    EXPECT_EQ(chrome.value("1").tabs[1].faviconData, std::optional(QByteArray("own icon"))) << "an icon the tab has stays";
    EXPECT_EQ(chrome.value("1").tabs[2].faviconData, std::nullopt) << "the private page has a key of its own";

    QHash<quint32, GenericWindowTabsInfo> generic;
    GenericWindowTabsInfo window42;
    window42.id = 42;
    window42.singleTab = faviconRefreshGenericTab(42, "x1", "org.example.Browser", "https://a.example/");
    window42.singleTab->iconData = QByteArray("browser icon");
    window42.singleTab->iconIsFallback = true;
    generic.insert(42, window42);
    const QHash<quint32, GenericWindowTabsInfo> before = generic;
    EXPECT_FALSE(BrowserTabFaviconMaps::applyToGenericTabs(generic, {}, false));
    EXPECT_EQ(generic, before);
    EXPECT_TRUE(BrowserTabFaviconMaps::applyToGenericTabs(generic, dataByKey, false));
    EXPECT_EQ(generic.value(42).singleTab->iconData, std::optional(known));
    EXPECT_FALSE(generic.value(42).singleTab->iconIsFallback);
}

TEST_F(FaviconRefreshBench, AppliedIconsRepublishOnlyMapsWhoseTabsGotOtherBytes)
{
    create();
    ChromeTabInfo shown = faviconRefreshChromeTab("1", "1", "https://a.example/");
    shown.faviconData = QByteArray("old");
    state->setChromeTabsByChromeWindowID(faviconRefreshChromeMap({shown, faviconRefreshChromeTab("1", "2", "https://b.example/")}));
    GenericTabInfo fallback = faviconRefreshGenericTab(42, "x1", "org.example.Browser", "https://a.example/");
    fallback.iconData = QByteArray("new");
    fallback.iconIsFallback = true;
    state->setGenericTabsByWindowID({{42, GenericWindowTabsInfo{42, 0, false, {}, fallback}}});
    const quint64 revision = state->browserTabSnapshotRevision();

    const QHash<BrowserTabFaviconKey, QByteArray> icons{{faviconRefreshKey(faviconRefreshChrome, "https://a.example/"), "new"},
                                                        {faviconRefreshKey(QStringLiteral("org.example.Browser"), "https://a.example/"), "new"}};
    state->applyCachedBrowserTabFavicons(icons, false);
    EXPECT_EQ(faviconOfChromeTab(*state, QStringLiteral("1:1")), std::optional(QByteArray("old"))) << "kept without replacing";
    const GenericTabInfo updated = *state->genericTabsByWindowID().value(42).singleTab;
    EXPECT_EQ(updated.iconData, std::optional(QByteArray("new")));
    EXPECT_FALSE(updated.iconIsFallback) << "the same bytes marked as the browser's icon are updated";
    EXPECT_EQ(state->browserTabSnapshotRevision(), revision + 1) << "only the generic map changed";

    state->applyCachedBrowserTabFavicons(icons, false);
    EXPECT_EQ(state->browserTabSnapshotRevision(), revision + 1) << "icons the tabs already have publish nothing";

    state->applyCachedBrowserTabFavicons(icons, true);
    EXPECT_EQ(faviconOfChromeTab(*state, QStringLiteral("1:1")), std::optional(QByteArray("new"))) << "a pass replaces";
    EXPECT_EQ(state->browserTabSnapshotRevision(), revision + 2);
}

TEST_F(FaviconRefreshBench, ALoadedNewTabIsLookedUpAfterItSettlesAndItsIconWrittenIntoTheMap)
{
    create();
    lookup->setIcon(QStringLiteral("https://a.example/"), "icon of a");
    publishChrome({faviconRefreshChromeTab("1", "1", "https://a.example/")});
    const BrowserTabFaviconKey key = faviconRefreshKey(faviconRefreshChrome, "https://a.example/");
    ASSERT_TRUE(state->pendingBrowserFaviconRefreshes().contains(key));
    EXPECT_TRUE(state->pendingBrowserFaviconRefreshes().value(key).isReady);

    h.advance(170ms);
    EXPECT_TRUE(state->browserFaviconRuntimeStatus().refreshScheduled) << "no pass before the tab settled for 180 ms";
    EXPECT_TRUE(lookup->lookups().isEmpty());
    advanceToPass(10ms, 1);
    ASSERT_EQ(lookup->lookups().size(), 1);
    EXPECT_EQ(lookup->lookups()[0].urls, QStringList{QStringLiteral("https://a.example/")});
    EXPECT_TRUE(lookup->lookups()[0].forced) << "the browser's files are read again";
    EXPECT_EQ(faviconOfChromeTab(*state, QStringLiteral("1:1")), std::optional(QByteArray("icon of a")));
    EXPECT_FALSE(state->pendingBrowserFaviconRefreshes().contains(key));
    EXPECT_EQ(state->browserFaviconRuntimeStatus(), (AppState::BrowserFaviconRuntimeStatus{false, false, false, false, 1}))
        << "the last entry gone, everything stops";
}

TEST_F(FaviconRefreshBench, AMissIsLookedUpOnceMoreByTheFallbackPassAndTheBrowsersOwnIconCountsAsAMiss)
{
    create();
    lookup->answerMissesWithFallback();
    publishChrome({faviconRefreshChromeTab("1", "1", "https://a.example/")});
    advanceToPass(180ms, 1);
    EXPECT_EQ(faviconOfChromeTab(*state, QStringLiteral("1:1")), std::nullopt) << "the browser's icon is no favicon";
    ASSERT_TRUE(state->browserFaviconRuntimeStatus().fallbackScheduled);

    lookup->setIcon(QStringLiteral("https://a.example/"), "written late");
    h.advance(1790ms);
    EXPECT_TRUE(state->browserFaviconRuntimeStatus().fallbackScheduled);
    EXPECT_EQ(lookup->lookups().size(), 1);
    advanceToPass(10ms, 2);
    EXPECT_EQ(faviconOfChromeTab(*state, QStringLiteral("1:1")), std::optional(QByteArray("written late")));
}

TEST_F(FaviconRefreshBench, ATabOfABrowserWithoutLoadingStatesWaitsForTheFallbackPass)
{
    create();
    lookup->setIcon(QStringLiteral("https://e.example/"), "icon of e");
    publishGeneric({faviconRefreshGenericTab(42, "x1", "org.example.Browser", "https://e.example/")});
    const BrowserTabFaviconKey key = faviconRefreshKey(QStringLiteral("org.example.Browser"), "https://e.example/");
    ASSERT_TRUE(state->pendingBrowserFaviconRefreshes().contains(key));
    EXPECT_FALSE(state->pendingBrowserFaviconRefreshes().value(key).isReady);
    EXPECT_FALSE(state->browserFaviconRuntimeStatus().refreshScheduled);

    h.advance(1790ms);
    EXPECT_TRUE(state->browserFaviconRuntimeStatus().fallbackScheduled);
    EXPECT_TRUE(lookup->lookups().isEmpty());
    advanceToPass(10ms, 1);
    const GenericTabInfo tab = state->genericTabsByWindowID().value(42).tabs.value(0);
    EXPECT_EQ(tab.iconData, std::optional(QByteArray("icon of e")));
    EXPECT_FALSE(tab.iconIsFallback);
}

TEST_F(FaviconRefreshBench, PrivateTabsAreLookedUpApartUnderAContextMarkedPrivate)
{
    create();
    lookup->setIcon(QStringLiteral("https://secret.example/"), "secret icon");
    publishChrome({faviconRefreshChromeTab("1", "1", "https://open.example/"),
                   faviconRefreshChromeTab("2", "1", "https://secret.example/", true)});
    advanceToPass(180ms, 1);
    QList<FakeFaviconLookup::Lookup> lookups = lookup->lookups();
    ASSERT_EQ(lookups.size(), 2);
    std::sort(lookups.begin(), lookups.end(), [](const auto& l, const auto& r) { return l.isPrivate < r.isPrivate; });
    EXPECT_EQ(lookups[0].urls, QStringList{QStringLiteral("https://open.example/")});
    EXPECT_FALSE(lookups[0].isPrivate);
    EXPECT_EQ(lookups[1].urls, QStringList{QStringLiteral("https://secret.example/")})
        << "no private address travels with an ordinary one, which the service may ask the web for";
    EXPECT_TRUE(lookups[1].isPrivate);
    EXPECT_EQ(lookups[0].cacheID, lookups[1].cacheID);
    EXPECT_EQ(faviconOfChromeTab(*state, QStringLiteral("2:1")), std::optional(QByteArray("secret icon")));
}

TEST_F(FaviconRefreshBench, OnlyTheLastOfTwoQuickChangesStartsAPass)
{
    create();
    publishChrome({faviconRefreshChromeTab("1", "1", "https://a.example/")});
    h.advance(100ms);
    publishChrome({faviconRefreshChromeTab("1", "1", "https://a.example/"), faviconRefreshChromeTab("1", "2", "https://b.example/")});
    h.advance(170ms);
    EXPECT_TRUE(state->browserFaviconRuntimeStatus().refreshScheduled) << "the first change's pass was replaced";
    EXPECT_TRUE(lookup->lookups().isEmpty());
    advanceToPass(10ms, 1);
    ASSERT_EQ(lookup->lookups().size(), 1);
    QStringList urls = lookup->lookups()[0].urls;
    urls.sort();
    EXPECT_EQ(urls, (QStringList{QStringLiteral("https://a.example/"), QStringLiteral("https://b.example/")}))
        << "one lookup per browser with all its queued addresses";
}

TEST_F(FaviconRefreshBench, AStorageChangeOfAQueuedBrowserLooksItsTabsUpAgainAfter220ms)
{
    QTemporaryDir profiles;
    const QString profile = profiles.filePath(QStringLiteral("Default"));
    QDir().mkpath(profile);
    lookup->setFolders(faviconRefreshChrome, {profile});
    create();
    publishChrome({faviconRefreshChromeTab("1", "1", "https://a.example/")}, {QStringLiteral("1:1")});
    ASSERT_FALSE(state->pendingBrowserFaviconRefreshes().isEmpty()) << "a loading tab is queued, not ready";
    ASSERT_TRUE(waitUntil([&] { return files->watchedPaths() == QStringList{profile}; }))
        << files->watchedPaths().join(", ").toStdString();
    EXPECT_TRUE(state->browserFaviconRuntimeStatus().isWatching);

    lookup->setIcon(QStringLiteral("https://a.example/"), "stored icon");
    files->raise(profile);
    ASSERT_TRUE(waitUntil([&] { return state->pendingBrowserFaviconRefreshes().value(faviconRefreshKey(faviconRefreshChrome, "https://a.example/")).isReady; }));
    EXPECT_TRUE(state->browserFaviconRuntimeStatus().refreshScheduled);
    h.advance(210ms);
    EXPECT_TRUE(state->browserFaviconRuntimeStatus().refreshScheduled);
    EXPECT_TRUE(lookup->lookups().isEmpty());
    advanceToPass(10ms, 1);
    EXPECT_EQ(faviconOfChromeTab(*state, QStringLiteral("1:1")), std::optional(QByteArray("stored icon")));
    EXPECT_TRUE(waitUntil([&] { return files->watchedPaths().isEmpty(); })) << "nothing queued, nothing watched";

    // A storage change of a browser with nothing queued schedules nothing.
    state->handleBrowserFaviconStorageChange({state->runningApps().first().id});
    EXPECT_FALSE(state->browserFaviconRuntimeStatus().refreshScheduled);
}

TEST_F(FaviconRefreshBench, AnEntryNeverReArmedExpiresAfter20Seconds)
{
    create();
    publishChrome({faviconRefreshChromeTab("1", "1", "https://a.example/")}, {QStringLiteral("1:1")});
    ASSERT_EQ(state->pendingBrowserFaviconRefreshes().size(), 1);
    EXPECT_TRUE(state->browserFaviconRuntimeStatus().expiryScheduled);
    h.advance(19900ms);
    EXPECT_EQ(state->pendingBrowserFaviconRefreshes().size(), 1);
    h.advance(100ms);
    EXPECT_TRUE(state->pendingBrowserFaviconRefreshes().isEmpty()) << "dropped although its tab is still open";
    EXPECT_EQ(state->browserFaviconRuntimeStatus(), (AppState::BrowserFaviconRuntimeStatus{}));
}

TEST_F(FaviconRefreshBench, ClosingTheQueuedTabStopsTheRuntimeAndALateLookupAppliesNothing)
{
    create();
    lookup->setIcon(QStringLiteral("https://b.example/"), "icon of b");
    publishGeneric({faviconRefreshGenericTab(42, "x1", "org.example.Browser", "https://b.example/")});
    lookup->closeGate();
    h.advance(1800ms); // the fallback pass starts its lookup, which the gate holds
    ASSERT_TRUE(state->browserFaviconRuntimeStatus().expiryScheduled);

    publishGeneric({});
    EXPECT_TRUE(state->pendingBrowserFaviconRefreshes().isEmpty());
    EXPECT_EQ(state->browserFaviconRuntimeStatus(), (AppState::BrowserFaviconRuntimeStatus{}));
    lookup->openGate();
    ASSERT_TRUE(waitUntil([&] { return lookup->lookups().size() == 1; }));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(passes(), 0u) << "the stale lookup was dropped";
}

TEST_F(FaviconRefreshBench, ADiaTabAskedForIsNotLookedUpByTheFallbackButAnotherBrowsersIs)
{
    create();
    const GenericTabInfo dia = faviconRefreshGenericTab(41, "d1", "company.thebrowser.dia", "https://d.example/");
    const GenericTabInfo other = faviconRefreshGenericTab(42, "x1", "org.example.Browser", "https://x.example/");
    state->setGenericTabsByWindowID({{41, GenericWindowTabsInfo{41, 0, false, {}, dia}}, {42, GenericWindowTabsInfo{42, 0, false, {}, other}}});
    state->requestBrowserFaviconRefresh(dia);
    state->requestBrowserFaviconRefresh(other);
    EXPECT_FALSE(state->pendingBrowserFaviconRefreshes().value(faviconRefreshKey(QStringLiteral("company.thebrowser.dia"), "https://d.example/")).allowsTimedFallback);
    advanceToPass(1800ms, 1);
    ASSERT_EQ(lookup->lookups().size(), 1);
    EXPECT_EQ(lookup->lookups()[0].urls, QStringList{QStringLiteral("https://x.example/")});
}

TEST_F(FaviconRefreshBench, AnInteractionQueuesTheFirstActiveChromeTab)
{
    create();
    ChromeTabInfo active = faviconRefreshChromeTab("2", "5", "https://active.example/");
    active.isActive = true;
    state->setChromeTabsByChromeWindowID(faviconRefreshChromeMap({faviconRefreshChromeTab("1", "1", "https://idle.example/"), active}));
    const RunningAppInfo chrome = *std::find_if(state->runningApps().begin(), state->runningApps().end(),
                                                [](const RunningAppInfo& app) { return app.bundleIdentifier == faviconRefreshChrome; });
    state->requestActiveBrowserFaviconRefresh(chrome);
    EXPECT_EQ(state->pendingBrowserFaviconRefreshes().keys(), QList{faviconRefreshKey(faviconRefreshChrome, "https://active.example/")});
    EXPECT_FALSE(state->browserFaviconRuntimeStatus().fallbackScheduled) << "no timed fallback for an interaction";
}

TEST_F(FaviconRefreshBench, TheCacheSyncStoresShownIconsButNothingOfPrivateTabs)
{
    cache = std::make_shared<RecordingPreviewCache>();
    cache->held.insert(faviconRefreshKey(faviconRefreshChrome, "https://cached.example/"), "from the cache");
    create();
    ChromeTabInfo shown = faviconRefreshChromeTab("1", "1", "https://shown.example/");
    shown.faviconData = QByteArray("shown icon");
    ChromeTabInfo secret = faviconRefreshChromeTab("2", "1", "https://secret.example/", true);
    secret.faviconData = QByteArray("private icon");
    GenericTabInfo privateGeneric = faviconRefreshGenericTab(42, "x1", "com.apple.Safari", "https://hidden.example/", true);
    privateGeneric.iconData = QByteArray("private safari icon");
    GenericTabInfo safari = faviconRefreshGenericTab(43, "s1", "com.apple.Safari", "https://open.example/");
    safari.iconData = QByteArray("safari icon");
    state->setGenericTabsByWindowID({{42, GenericWindowTabsInfo{42, 0, true, {}, privateGeneric}},
                                     {43, GenericWindowTabsInfo{43, 0, false, {}, safari}}});
    publishChrome({shown, secret, faviconRefreshChromeTab("1", "2", "https://cached.example/")});
    ASSERT_TRUE(waitUntil([&] { return !cache->readBacks.isEmpty(); }));
    QCoreApplication::processEvents();

    QStringList storedURLs;
    for (const auto& entry : cache->stored) {
        storedURLs << entry.key.normalizedURL;
        EXPECT_FALSE(entry.key.isPrivate);
        EXPECT_FALSE(entry.title.contains(QStringLiteral("secret")) || entry.title.contains(QStringLiteral("hidden")));
    }
    storedURLs.sort();
    EXPECT_EQ(storedURLs, (QStringList{QStringLiteral("https://open.example/"), QStringLiteral("https://shown.example/")}));
    for (const auto& entry : cache->stored) {
        EXPECT_EQ(entry.source, entry.key.browserIdentifier == QStringLiteral("com.apple.Safari") ? BrowserTabFaviconSource::network
                                                                                                   : BrowserTabFaviconSource::browserDatabase);
    }
    for (const auto& keys : cache->readBacks) {
        for (const BrowserTabFaviconKey& key : keys)
            EXPECT_FALSE(key.isPrivate) << "no private address is asked for either";
    }
    EXPECT_EQ(faviconOfChromeTab(*state, QStringLiteral("1:2")), std::optional(QByteArray("from the cache")));
    EXPECT_EQ(faviconOfChromeTab(*state, QStringLiteral("1:1")), std::optional(QByteArray("shown icon")));
}

TEST_F(FaviconRefreshBench, WithTheBrowserModuleOffTheSyncTouchesNoCache)
{
    cache = std::make_shared<RecordingPreviewCache>();
    create();
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.browserModuleEnabled = false; });
    ChromeTabInfo shown = faviconRefreshChromeTab("1", "1", "https://shown.example/");
    shown.faviconData = QByteArray("shown icon");
    publishChrome({shown});
    QCoreApplication::processEvents();
    EXPECT_TRUE(cache->stored.isEmpty());
    EXPECT_TRUE(cache->readBacks.isEmpty());
}

namespace {

RunningAppInfo faviconRefreshApp(const AppState& state, const QString& bundle)
{
    return *std::find_if(state.runningApps().begin(), state.runningApps().end(),
                         [&](const RunningAppInfo& app) { return app.bundleIdentifier == bundle; });
}

void faviconRefreshUnlock(AppState& state, const RunningAppInfo& app, BrowserProgramAccessState accessState)
{
    BrowserProgramAccessSnapshot snapshot;
    snapshot.programID = app.id;
    snapshot.processID = app.pid;
    snapshot.state = accessState;
    state.applyBrowserProgramAccessSnapshots({{app.id, snapshot}});
}

} // namespace

TEST_F(FaviconRefreshBench, RecentActivityTitlesGetKnownIconsAtOnceAndTheRestFromOneLookupEvery30Seconds)
{
    create();
    const RunningAppInfo browser = faviconRefreshApp(*state, QStringLiteral("org.example.Browser"));
    lookup->setTitleIcon(QStringLiteral("Known"), "known icon", true);
    lookup->setTitleIcon(QStringLiteral("Found"), "found icon", false);
    QVariantMap announced;
    int announcements = 0;
    QObject observer;
    h.notifications.observe(AppState::browserFaviconsDidChangeNotification, &observer, [&](const Notification& n) {
        ++announcements;
        announced = n.userInfo;
    });
    const QStringList titles{QStringLiteral("Known"), QStringLiteral("Found"), QStringLiteral("Nowhere")};

    // Only a browser whose access is unlocked is searched.
    faviconRefreshUnlock(*state, browser, BrowserProgramAccessState::locked);
    EXPECT_TRUE(QCoro::waitFor(state->recentActivityFavicons(titles, browser)).isEmpty());
    faviconRefreshUnlock(*state, browser, BrowserProgramAccessState::unlocked);
    RunningAppInfo restarted = browser;
    restarted.pid += 1000;
    EXPECT_TRUE(QCoro::waitFor(state->recentActivityFavicons(titles, restarted)).isEmpty()) << "another process of it";
    EXPECT_TRUE(lookup->titleLookups().isEmpty());

    const QHash<QString, QByteArray> first = QCoro::waitFor(state->recentActivityFavicons(titles, browser));
    EXPECT_EQ(first, (QHash<QString, QByteArray>{{QStringLiteral("Known"), "known icon"}, {QStringLiteral("Found"), "found icon"}}))
        << "the browser's own icon answering a miss is no favicon";
    EXPECT_EQ(lookup->titleLookups(), (QList<QStringList>{{QStringLiteral("Found"), QStringLiteral("Nowhere")}}))
        << "only the titles without a known icon are looked up";
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(announced.value(QStringLiteral("bundleIdentifier")).toString(), QStringLiteral("org.example.Browser"));
    EXPECT_FALSE(state->browserFaviconValues().recentFaviconLookupIsRunning);

    // Within 30 s the browser gets what is known only.
    h.advance(29s);
    EXPECT_EQ(QCoro::waitFor(state->recentActivityFavicons(titles, browser)).keys(), QList{QStringLiteral("Known")});
    EXPECT_EQ(lookup->titleLookups().size(), 1);
    h.advance(1s);
    QCoro::waitFor(state->recentActivityFavicons({QStringLiteral("Nowhere")}, browser));
    EXPECT_EQ(lookup->titleLookups().size(), 2);
    EXPECT_EQ(announcements, 1) << "nothing found, nothing announced";
}

namespace {

TEST_F(FaviconRefreshBench, ALoadingMarkDroppedInAnUnchangedWindowSettlesItsTabAndUnchangedWindowsQueueNothingAgain)
{
    create();
    const GenericTabInfo dia = faviconRefreshGenericTab(41, "d1", "company.thebrowser.dia", "https://d.example/");
    const GenericTabInfo other = faviconRefreshGenericTab(42, "x1", "org.example.Browser", "https://x.example/");
    const BrowserTabFaviconKey diaKey = faviconRefreshKey(QStringLiteral("company.thebrowser.dia"), "https://d.example/");
    const BrowserTabFaviconKey otherKey = faviconRefreshKey(QStringLiteral("org.example.Browser"), "https://x.example/");
    publishGeneric({dia, other}, {dia.id});
    ASSERT_TRUE(state->pendingBrowserFaviconRefreshes().contains(diaKey));
    EXPECT_FALSE(state->pendingBrowserFaviconRefreshes().value(diaKey).isReady) << "still loading";
    state->finishPendingBrowserFavicon(otherKey);

    // The same windows again; only the Dia tab's loading mark went.
    publishGeneric({dia, other}, {});
    ASSERT_TRUE(state->pendingBrowserFaviconRefreshes().contains(diaKey));
    EXPECT_TRUE(state->pendingBrowserFaviconRefreshes().value(diaKey).isReady) << "settled, its window unchanged";
    EXPECT_FALSE(state->pendingBrowserFaviconRefreshes().contains(otherKey)) << "an unchanged window queues nothing";
}

} // namespace
