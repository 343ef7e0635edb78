#include "Quaymark/Stores/TabActionsFixture.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"

#include <QSemaphore>

using namespace appstatetest;

namespace {

constexpr qint32 liveWebPID = 720;
constexpr quint32 liveWebWindow = 7201;

GenericTabInfo liveWebTab(int index, const QString& title, std::optional<QString> url)
{
    GenericTabInfo tab;
    tab.ownerPID = liveWebPID;
    tab.windowID = liveWebWindow;
    tab.index = index;
    tab.title = title;
    tab.url = std::move(url);
    tab.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
    tab.id = GenericTabInfo::makeID(tab.ownerPID, tab.windowID, tab.index, tab.title);
    return tab;
}

// A browser window whose tabs the central state lists; the desktop has no such window, so a tab
// whose address must be read from the browser gives none.
struct LiveWebURLsFixture : TabActionsFixture {
    QList<GenericTabInfo> tabs{liveWebTab(0, "Secure", QStringLiteral("https://secure.example/a")),
                               liveWebTab(1, "Blank", QStringLiteral("about:blank")),
                               liveWebTab(2, "Shouting", QStringLiteral("HTTP://LOUD.example/")),
                               liveWebTab(3, "Unknown", std::nullopt)};
    void SetUp() override
    {
        TabActionsFixture::SetUp();
        state().setGenericTabsByWindowID({{liveWebWindow, GenericWindowTabsInfo{liveWebWindow, liveWebPID, false, tabs, {}}}});
    }
    void finish()
    {
        settle();
        for (int round = 0; round < 5; ++round) {
            SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(5000));
            h.deliver();
        }
    }
};

TEST_F(LiveWebURLsFixture, AnEmptyListAnswersAtOnce)
{
    std::optional<QList<GenericTabWebLocation>> answered;
    state().withLiveWebURLs({}, [&](const QList<GenericTabWebLocation>& locations) { answered = locations; });
    ASSERT_TRUE(answered.has_value());
    EXPECT_TRUE(answered->isEmpty());
}

TEST_F(LiveWebURLsFixture, UsableCachedAddressesNeedNoGateAndTheRestAreReadOrLeftOut)
{
    struct Case {
        const char* name;
        QList<int> given;
        bool gated;
        QStringList urls;
        int beeps;
    };
    const Case cases[] = {
        {"all cached", {0, 2}, false, {"https://secure.example/a", "http://loud.example/"}, 0},
        {"some unreadable", {0, 1, 2, 3}, true, {"https://secure.example/a", "http://loud.example/"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beeps = 0;
        QList<GenericTabInfo> given;
        for (int i : c.given)
            given.append(tabs[i]);
        std::optional<QList<GenericTabWebLocation>> answered;
        state().withLiveWebURLs(given, [&](const QList<GenericTabWebLocation>& locations) { answered = locations; });
        EXPECT_EQ(flow->pendingRequest().has_value(), c.gated);
        if (c.gated) {
            EXPECT_EQ(flow->pendingRequest()->featureName, QStringLiteral("Read Browser Tabs"));
        }
        finish();
        ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }));
        QStringList urls;
        for (const GenericTabWebLocation& location : *answered)
            urls << location.url.toString();
        EXPECT_EQ(urls, c.urls);
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST_F(LiveWebURLsFixture, OneTabIsAlwaysReadAndASupersededReadStaysSilent)
{
    for (const bool superseded : {false, true}) {
        SCOPED_TRACE(superseded ? "superseded" : "current");
        beeps = 0;
        // The browser process's executor is busy until the test lets it go.
        QSemaphore busy;
        auto blocker = state().browserInteractionCoordinator()->serializedFuture(liveWebPID, [&busy] {
            busy.acquire();
            return 0;
        });
        std::optional<QUrl> answered;
        state().withLiveWebURL(tabs[0], [&](const QUrl& url) { answered = url; });
        EXPECT_TRUE(flow->pendingRequest().has_value()) << "gated although the cached address is usable";
        settle();
        if (superseded)
            state().clearBrowserTabShortcutTargetNow(); // a newer tab interaction
        busy.release();
        blocker.waitForFinished();
        ASSERT_TRUE(waitUntil([&] {
            state().browserInteractionCoordinator()->serializedFuture(liveWebPID, [] { return 0; }).waitForFinished();
            h.deliver();
            return true;
        }));
        finish();
        EXPECT_FALSE(answered.has_value()) << "the cached address is not used; the browser gave none";
        EXPECT_EQ(beeps, superseded ? 0 : 1);
        EXPECT_TRUE(openedPagesFor.isEmpty());
    }
}

} // namespace
