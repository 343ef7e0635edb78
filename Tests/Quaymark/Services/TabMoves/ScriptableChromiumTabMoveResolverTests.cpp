#include "Services/Browsers/Chromium/ScriptableChromiumTabMoveResolver.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabReopenService.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include "TabMoveFixture.hpp"

using namespace quaymark;

namespace {

constexpr qint32 resolverPid = 41;

ScriptableChromiumWindowIdentity resolverWindow(const QString& id, const QRectF& bounds, int tabs, int activeTabIndex = 1,
                                                const QString& mode = "normal")
{
    ScriptableChromiumWindowIdentity window;
    window.windowID = id;
    window.bounds = bounds;
    window.activeTabIndex = activeTabIndex;
    window.mode = mode;
    for (int i = 1; i <= tabs; ++i)
        window.tabs.append({id + "-" + QString::number(i), i, "Tab " + id + QString::number(i),
                            "https://" + id + QString::number(i) + ".example/"});
    return window;
}

WindowInfo resolverSystemWindow(quint32 id, const QRectF& frame, const QString& title = "")
{
    return {id, resolverPid, "Browser", QString("com.example.browser"), title, frame};
}

GenericTabInfo resolverTab(quint32 window, const QRectF& frame, int index, const QString& title, std::optional<QString> url)
{
    GenericTabInfo tab;
    tab.ownerPID = resolverPid;
    tab.windowID = window;
    tab.windowFrame = frame;
    tab.index = index;
    tab.title = title;
    tab.url = std::move(url);
    tab.id = GenericTabInfo::makeID(resolverPid, window, index, title);
    return tab;
}

const QRectF resolverFrameA(0, 0, 800, 600);
const QRectF resolverFrameB(900, 0, 800, 600);

} // namespace

TEST(ScriptableChromiumIdentity, WindowsAreFoundByFrameThenByTheirActiveTabsCleanedTitle)
{
    namespace R = ScriptableChromiumTabMoveResolver;
    auto twin = resolverWindow("T", resolverFrameA, 2, 2);
    twin.tabs[1].title = QStringLiteral("Re\u200Bport");
    const QList snapshots{resolverWindow("A", resolverFrameA, 2, 1), resolverWindow("B", resolverFrameB, 2, 1), twin};
    struct Case {
        const char* name;
        WindowInfo window;
        std::optional<QString> found;
    };
    const Case cases[] = {
        {"one window with the frame", resolverSystemWindow(1, resolverFrameB), "B"},
        {"within 4 points", resolverSystemWindow(1, resolverFrameB.adjusted(3, -4, 5, 0)), "B"},
        {"two with the frame, told by the active title", resolverSystemWindow(1, resolverFrameA, QStringLiteral("Report\u200E ")), "T"},
        {"two with the frame, the other title", resolverSystemWindow(1, resolverFrameA, "Tab A1"), "A"},
        {"two with the frame and no title", resolverSystemWindow(1, resolverFrameA, ""), std::nullopt},
        {"no frame: any window by title", resolverSystemWindow(1, QRectF(5, 500, 10, 10), "Tab B1"), "B"},
        {"no frame and no title", resolverSystemWindow(1, QRectF(5, 500, 10, 10), "\u200B"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = R::uniqueIdentityWindow(c.window, snapshots);
        EXPECT_EQ(found ? std::optional(found->windowID) : std::nullopt, c.found) << c.name;
    }
}

TEST(ScriptableChromiumIdentity, TabsAreFoundAtTheirPlaceOrElseOnlyOnce)
{
    namespace R = ScriptableChromiumTabMoveResolver;
    auto window = resolverWindow("A", resolverFrameA, 4);
    window.tabs[3].url = window.tabs[1].url; // tabs 2 and 4 show one page
    window.tabs[3].title = window.tabs[1].title;
    struct Case {
        const char* name;
        GenericTabInfo tab;
        std::optional<QString> found;
    };
    const Case cases[] = {
        {"at its place", resolverTab(1, resolverFrameA, 2, "x", "https://A3.example/"), "A-3"},
        {"moved: the only one with the address", resolverTab(1, resolverFrameA, 0, "x", "https://A3.example/"), "A-3"},
        {"the address twice, at its place", resolverTab(1, resolverFrameA, 3, "x", "https://A2.example/"), "A-4"},
        {"the address twice, elsewhere", resolverTab(1, resolverFrameA, 0, "x", "https://A2.example/"), std::nullopt},
        {"no address: by the title", resolverTab(1, resolverFrameA, 9, "Tab A1", std::nullopt), "A-1"},
        {"no address: the title twice", resolverTab(1, resolverFrameA, 9, "Tab A2", std::nullopt), std::nullopt},
        {"an address is compared exactly", resolverTab(1, resolverFrameA, 9, "Tab A1", "https://A1.example"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = R::uniqueIdentityTab(c.tab, window.tabs);
        EXPECT_EQ(found ? std::optional(found->tabID) : std::nullopt, c.found) << c.name;
    }
}

TEST(ScriptableChromiumResolve, MovesArePinnedToTheSnapshotOrRefused)
{
    namespace R = ScriptableChromiumTabMoveResolver;
    using P = BrowserTabDropPosition;
    const QList snapshots{resolverWindow("A", resolverFrameA, 8), resolverWindow("B", resolverFrameB, 3),
                          resolverWindow("P", QRectF(0, 700, 500, 300), 2, 1, "incognito")};
    const WindowInfo a = resolverSystemWindow(1, resolverFrameA);
    const WindowInfo b = resolverSystemWindow(2, resolverFrameB);
    const WindowInfo p = resolverSystemWindow(3, QRectF(0, 700, 500, 300));
    const QList windows{a, b, p};
    const auto tabOf = [](const WindowInfo& w, const QString& id, int index) {
        return resolverTab(w.id, w.frame, index, "stale", "https://" + id + ".example/");
    };
    struct Case {
        const char* name;
        GenericTabInfo source;
        WindowInfo destination;
        std::optional<GenericTabInfo> target;
        P position;
        std::optional<int> destinationIndex;
    };
    const Case cases[] = {
        {"tab 4 after tab 6 of its window of 8", tabOf(a, "A4", 3), a, tabOf(a, "A6", 5), P::after, 5},
        {"to the end of another window", tabOf(a, "A4", 3), b, std::nullopt, P::end, 3},
        {"before the first of another window", tabOf(a, "A4", 3), b, tabOf(b, "B1", 0), P::before, 0},
        {"before without a target", tabOf(a, "A4", 3), b, std::nullopt, P::before, std::nullopt},
        {"the last tab to the end of its window", tabOf(a, "A8", 7), a, std::nullopt, P::end, std::nullopt},
        {"into a private window", tabOf(a, "A4", 3), p, std::nullopt, P::end, std::nullopt},
        {"a target that is not in the destination", tabOf(a, "A4", 3), b, tabOf(b, "A5", 0), P::before, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto move = R::resolve(c.source, c.destination, c.target, c.position, snapshots, windows);
        ASSERT_EQ(move.has_value(), c.destinationIndex.has_value()) << c.name;
        if (!move)
            continue;
        EXPECT_EQ(move->request.destinationIndex, *c.destinationIndex) << c.name;
        EXPECT_EQ(move->expectedIndex, *c.destinationIndex + 1) << c.name;
        EXPECT_EQ(move->request.source.index, 3) << c.name << ": the snapshot position";
        EXPECT_EQ(move->stableTabID, "A-4") << c.name;
        EXPECT_EQ(move->stableDestinationWindowID, c.destination.id == 1 ? "A" : "B") << c.name;
        EXPECT_EQ(move->expectedURL, "https://A4.example/") << c.name;
        EXPECT_EQ(move->request.verification, BrowserAccessibilityTabMoveVerification::accessibility) << c.name;
        EXPECT_EQ(move->request.capability, BrowserTabMoveCapability::chromium) << c.name;
    }
    auto foreign = tabOf(a, "A4", 3);
    foreign.ownerPID = 99;
    EXPECT_FALSE(R::resolve(foreign, b, std::nullopt, P::end, snapshots, windows)) << "another process";
    EXPECT_FALSE(R::resolve(tabOf(a, "A4", 3), b, std::nullopt, P::end, snapshots, {b})) << "the source window is unknown";
}

TEST(ScriptableChromiumResolve, AFollowUpReorderGoesBesideTheTabAtTheExpectedPlace)
{
    namespace R = ScriptableChromiumTabMoveResolver;
    const WindowInfo b = resolverSystemWindow(2, resolverFrameB);
    ScriptableChromiumResolvedMove move;
    move.request.source.ownerPID = resolverPid;
    move.stableTabID = "moved";
    move.stableDestinationWindowID = "B";
    move.expectedIndex = 5;
    move.expectedTitle = "Moved";
    move.expectedURL = "https://moved.example/";
    const auto windowWithMovedAt = [](int position, const QString& id = "moved") {
        auto window = resolverWindow("B", resolverFrameB, 8);
        window.tabs[position - 1] = {id, position, "Moved", "https://moved.example/"};
        return QList{window};
    };
    struct Case {
        const char* name;
        QList<ScriptableChromiumWindowIdentity> snapshot;
        std::optional<BrowserTabDropPosition> position;
        int sourceIndex;
    };
    const Case cases[] = {
        {"landed at 2", windowWithMovedAt(2), BrowserTabDropPosition::after, 1},
        {"landed at 7", windowWithMovedAt(7), BrowserTabDropPosition::before, 6},
        {"found by address and title", windowWithMovedAt(2, "new-id"), BrowserTabDropPosition::after, 1},
        {"already in place", windowWithMovedAt(5), std::nullopt, 0},
        {"the window is gone", {resolverWindow("A", resolverFrameA, 8)}, std::nullopt, 0},
        {"not found", {resolverWindow("B", resolverFrameB, 8)}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto reorder = R::followUpReorder(move, c.snapshot, b);
        ASSERT_EQ(reorder.has_value(), c.position.has_value()) << c.name;
        if (!reorder)
            continue;
        EXPECT_EQ(reorder->position, *c.position) << c.name;
        EXPECT_EQ(reorder->destinationIndex, 4) << c.name;
        EXPECT_EQ(reorder->source.index, c.sourceIndex) << c.name;
        EXPECT_EQ(reorder->source.windowID, 2u) << c.name;
        ASSERT_TRUE(reorder->target) << c.name;
        EXPECT_EQ(reorder->target->index, 4) << c.name;
        EXPECT_EQ(reorder->target->title, "Tab B5") << c.name;
    }
}

namespace {

// The fixture's browser, reopening tabs by its script on the simulated desktop.
class ChromiumReopen : public TabMoveFixture {
protected:
    void SetUp() override
    {
        TabMoveFixture::SetUp();
        desktop->setAutomationPermission("com.example.chromium", PermissionStatus::Allowed);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(desktop->addTab(leftWindow, tab(QStringLiteral("e%1").arg(i), QStringLiteral("Extra %1").arg(i))));
    }
    ScriptableChromiumResolvedMove move(const QString& tabID, quint32 destination, int expectedIndex) const
    {
        ScriptableChromiumResolvedMove m;
        m.stableTabID = tabID;
        m.stableDestinationWindowID = desktop->browserWindowFor(destination)->id;
        m.expectedIndex = expectedIndex;
        m.expectedURL = simulatedTab(tabID).url;
        return m;
    }
    QStringList urlsOf(quint32 window) const
    {
        QStringList hosts;
        for (const auto& t : desktop->browserWindowFor(window)->tabs)
            hosts << QUrl(t.url).host().section('.', 0, 0);
        return hosts;
    }
    ScriptableChromiumTabReopenService reopen{"com.example.chromium", nullptr};
};

} // namespace

TEST_F(ChromiumReopen, ThePageOpensAtTheExpectedPlaceAndTheSourceCloses)
{
    reopen = ScriptableChromiumTabReopenService("com.example.chromium", platform.scriptRunner);
    // Left: a b c d e0 e1 e2 e3 (8 tabs); right: x y.
    struct Case {
        const char* name;
        QString tab;
        bool toRight;
        int expectedIndex;
        std::optional<QString> failingStep;
        QString answer;
        QStringList left, right;
    };
    const Case cases[] = {
        {"tab 4 after tab 6 of its window", "d", false, 6, std::nullopt, "reopened",
         {"a", "b", "c", "e0", "e1", "d", "e2", "e3"}, {"x", "y"}},
        {"past the end of the other window", "a", true, 9, std::nullopt, "reopened", {"b", "c", "e0", "e1", "d", "e2", "e3"},
         {"x", "y", "a"}},
        {"below 1: at the front", "b", true, 0, std::nullopt, "reopened", {"c", "e0", "e1", "d", "e2", "e3"}, {"b", "x", "y", "a"}},
        {"an error after the new tab was made", "c", true, 2, QString("activateNewTab"), "failed",
         {"c", "e0", "e1", "d", "e2", "e3"}, {"b", "x", "y", "a"}},
        {"the source does not close", "c", true, 2, QString("closeSource"), "openedOnly", {"c", "e0", "e1", "d", "e2", "e3"},
         {"b", "c", "x", "y", "a"}},
        {"a tab that is gone", "gone", true, 1, std::nullopt, "failed", {"c", "e0", "e1", "d", "e2", "e3"},
         {"b", "c", "x", "y", "a"}},
    };
    for (const auto& c : cases) {
        desktop->scriptRunner().setFailingStep(ScriptOperation::chromiumReopenTab, c.failingStep);
        auto m = move(c.tab, c.toRight ? rightWindow : leftWindow, c.expectedIndex);
        if (m.expectedURL.isEmpty())
            m.expectedURL = "https://gone.example/";
        const auto answer = reopen.reopen(m);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->trimmed(), c.answer) << c.name;
        EXPECT_EQ(urlsOf(leftWindow), c.left) << c.name;
        EXPECT_EQ(urlsOf(rightWindow), c.right) << c.name;
    }
}

TEST(ScriptableChromiumReopenScript, AnErrorAfterTheNewTabClosesItAndValuesStayLiterals)
{
    ScriptableChromiumResolvedMove move;
    move.stableTabID = "7\" then quit";
    move.stableDestinationWindowID = "3";
    move.expectedIndex = 2;
    move.expectedURL = "https://x.example/?a=\"b\"\nc";
    const QString script = ScriptableChromiumTabReopenService::reopenScript("com.example.chromium", move);
    const QStringList lines = script.split('\n');
    const auto lineOf = [&](const QString& text) { return lines.indexOf(text); };
    const qsizetype guard = lineOf("    try");
    const qsizetype made = script.indexOf("make new tab");
    const qsizetype handler = lineOf("    on error");
    ASSERT_GE(guard, 0);
    ASSERT_GT(handler, guard);
    EXPECT_LT(script.indexOf("if sourceWindow is missing value"), script.indexOf(lines[handler])) << "the search is guarded too";
    EXPECT_GT(made, script.indexOf(lines[guard]));
    EXPECT_LT(made, script.indexOf(lines[handler]));
    EXPECT_EQ(lines.value(handler + 3).trimmed(), "close newTab");
    EXPECT_TRUE(script.contains("my tabIndexForID(candidateWindow, \"7\\\" then quit\")"));
    EXPECT_TRUE(script.contains("{URL:\"https://x.example/?a=\\\"b\\\" c\"}"));
    EXPECT_TRUE(script.startsWith("tell application id \"com.example.chromium\"\n"));

    ScriptableChromiumTabReopenService refused("com.example\" to quit", nullptr);
    EXPECT_FALSE(refused.reopenRequest(move)) << "a bundle identifier that may not be named";
}
