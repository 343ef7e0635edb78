#include "Services/Browsers/BrowserWindowInventoryService.hpp"

#include "Platform/Workspace/WindowServer.hpp"
#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

namespace quaymark::browser_window_inventory_tests {

using Candidate = BrowserWindowInventoryCandidate;
using State = WindowPreviewWindowServerState;
namespace Policy = BrowserWindowInventoryPolicy;

constexpr quint64 kTag0 = 1;
constexpr quint64 kTag60 = quint64(1) << 60;
constexpr quint64 kFullscreenMask = 0x20;

AccessibilityWindowDetails standardWindow(quint32 id, bool minimized = false, bool fullscreen = false)
{
    return {id, QStringLiteral("AX title"), QRectF(0, 0, 800, 600), QStringLiteral("AXWindow"),
            QStringLiteral("AXStandardWindow"), minimized, fullscreen};
}

Candidate candidate(quint32 id, bool onScreen, double alpha = 1.0, QRectF frame = QRectF(10, 10, 800, 600),
                    QString title = QStringLiteral("Page"))
{
    return {id, 100, std::move(title), frame, onScreen, alpha};
}

// Rule C, one window at a time: its Accessibility window (if any), listing entry, state and Spaces.
struct StateCase {
    const char* name;
    std::optional<AccessibilityWindowDetails> ax;
    Candidate window;
    std::optional<State> state;
    std::optional<QSet<quint64>> spaces;
    bool isAppHidden;
    std::optional<QString> bundleIdentifier;
    bool accepted;
};

TEST(BrowserWindowInventoryPolicyTests, AcceptanceWithWindowServerStates)
{
    const State plain{0, 1, kTag0};
    const QSet<quint64> hiddenSpace{7};
    const QSet<quint64> shownSpace{1};
    const auto dia = std::optional<QString>(QStringLiteral("Company.TheBrowser.Dia"));
    AccessibilityWindowDetails sheet = standardWindow(1);
    sheet.subrole = QStringLiteral("AXDialog");
    const StateCase cases[] = {
        // Without an Accessibility window.
        {"off screen on hidden Spaces", {}, candidate(1, false), plain, hiddenSpace, false, {}, true},
        {"off screen on a shown Space", {}, candidate(1, false), plain, shownSpace, false, {}, false},
        {"no state", {}, candidate(1, true), {}, shownSpace, false, {}, false},
        {"level above 0", {}, candidate(1, true), State{3, 1, kTag0}, shownSpace, false, {}, false},
        {"tag bit 0 missing", {}, candidate(1, true), State{0, 1, 0}, shownSpace, false, {}, false},
        {"space mask 0", {}, candidate(1, true), State{0, 0, kTag0}, shownSpace, false, {}, false},
        {"99 points wide", {}, candidate(1, true, 1, QRectF(0, 0, 99, 400)), plain, shownSpace, false, {}, false},
        {"100 points wide", {}, candidate(1, true, 1, QRectF(0, 0, 100, 100)), plain, shownSpace, false, {}, true},
        {"alpha 0", {}, candidate(1, false, 0), plain, hiddenSpace, false, {}, false},
        {"alpha 0, full-screen mask", {}, candidate(1, false, 0), State{0, kFullscreenMask, kTag0}, shownSpace, false, {}, true},
        {"alpha 0, tag bit 60", {}, candidate(1, false, 0), State{0, 1, kTag0 | kTag60}, shownSpace, false, {}, true},
        {"alpha 0, hidden app", {}, candidate(1, false, 0), plain, shownSpace, true, {}, true},
        {"no Spaces, titled", {}, candidate(1, false), plain, {}, false, {}, true},
        {"no Spaces, untitled", {}, candidate(1, false, 1, QRectF(0, 0, 500, 500), QStringLiteral("  ")), plain, {}, false, {}, false},
        {"empty Spaces, titled", {}, candidate(1, false), plain, QSet<quint64>{}, false, {}, true},
        {"Dia blank title on screen", {}, candidate(1, true, 1, QRectF(0, 0, 500, 500), QStringLiteral(" \n")), plain, shownSpace, false, dia, false},
        {"other browser blank title on screen", {}, candidate(1, true, 1, QRectF(0, 0, 500, 500), QStringLiteral(" \n")), plain, shownSpace, false, {}, true},
        {"Dia blank title, hidden app", {}, candidate(1, true, 1, QRectF(0, 0, 500, 500), QStringLiteral(" ")), plain, shownSpace, true, dia, true},
        // With an Accessibility window.
        {"AX on screen", standardWindow(1), candidate(1, true), {}, shownSpace, false, {}, true},
        {"AX not standard", sheet, candidate(1, true), plain, shownSpace, false, {}, false},
        {"AX 99 points high", standardWindow(1), candidate(1, true, 1, QRectF(0, 0, 400, 99)), plain, shownSpace, false, {}, false},
        {"AX level above 0", standardWindow(1), candidate(1, true), State{1, 1, kTag0}, shownSpace, false, {}, false},
        {"AX minimised, alpha 0", standardWindow(1, true), candidate(1, false, 0), plain, shownSpace, false, {}, true},
        {"AX alpha 0", standardWindow(1), candidate(1, true, 0), plain, shownSpace, false, {}, false},
        {"AX full screen, off screen", standardWindow(1, false, true), candidate(1, false), plain, shownSpace, false, {}, true},
        {"AX off screen on shown Space", standardWindow(1), candidate(1, false), plain, shownSpace, false, {}, false},
        {"AX off screen on hidden Space", standardWindow(1), candidate(1, false), plain, hiddenSpace, false, {}, true},
        {"AX off screen, Spaces unknown", standardWindow(1), candidate(1, false), plain, {}, false, {}, false},
    };
    for (const StateCase& c : cases) {
        QList<AccessibilityWindowDetails> ax;
        if (c.ax)
            ax.append(*c.ax);
        QHash<quint32, State> states;
        if (c.state)
            states.insert(1, *c.state);
        QHash<quint32, QSet<quint64>> spaces;
        if (c.spaces)
            spaces.insert(1, *c.spaces);
        const auto accepted =
            Policy::acceptedWindowServerWindowIDs(ax, {c.window}, {1}, spaces, c.isAppHidden, states, c.bundleIdentifier);
        EXPECT_EQ(accepted == QList<quint32>{1}, c.accepted) << c.name;
    }
}

TEST(BrowserWindowInventoryPolicyTests, StateAcceptanceKeepsListingOrderAndFirstOccurrence)
{
    const State plain{0, 1, kTag0};
    const QList<Candidate> listing{candidate(9, true), candidate(3, true), candidate(9, false, 0), candidate(5, true)};
    const auto accepted =
        Policy::acceptedWindowServerWindowIDs({}, listing, {1}, {}, false, {{9, plain}, {3, plain}, {5, plain}}, std::nullopt);
    EXPECT_EQ(accepted, (QList<quint32>{9, 3, 5}));
}

TEST(BrowserWindowInventoryPolicyTests, AcceptanceWithoutStates)
{
    AccessibilityWindowDetails dialog = standardWindow(6);
    dialog.role = QStringLiteral("AXSheet");
    AccessibilityWindowDetails unnumbered = standardWindow(0);
    unnumbered.id.reset();
    const QList<AccessibilityWindowDetails> ax{
        standardWindow(5),             // on screen
        standardWindow(4),             // off screen on a shown Space
        standardWindow(3, true),       // minimised
        standardWindow(2, false, true), // full screen
        standardWindow(8),             // off screen on a hidden Space
        standardWindow(5, true),       // repeated number
        dialog, unnumbered,
        standardWindow(11),            // no listing entry, no Spaces
    };
    const QList<Candidate> listing{candidate(4, false), candidate(5, true), candidate(8, false), candidate(6, true)};
    const QHash<quint32, QSet<quint64>> spaces{{4, {1}}, {5, {1}}, {8, {2}}};
    EXPECT_EQ(Policy::acceptedAccessibilityWindowIDs(ax, listing, {1}, spaces, false), (QList<quint32>{5, 3, 2, 8}));
    // A hidden application keeps every standard window.
    EXPECT_EQ(Policy::acceptedAccessibilityWindowIDs(ax, listing, {1}, spaces, true), (QList<quint32>{5, 4, 3, 2, 8, 11}));
}

TEST(BrowserWindowInventoryPolicyTests, CleanedTitle)
{
    const struct {
        std::optional<QString> title;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("News - google chrome"), QStringLiteral("News")},
        {QStringLiteral("A - B - Google Chrome - Profile 1"), QStringLiteral("A - B")},
        {QStringLiteral("  \u200BMail\u2066 \t"), QStringLiteral("Mail")},
        {QStringLiteral("\u200B\u200F\u202A\u2060\u2069\uFEFF"), std::nullopt},
        {QStringLiteral("Tab\u0007 one"), QStringLiteral("Tab one")},
        // Every format character goes, not only the listed invisible ones: a soft hyphen, an
        // Arabic letter mark, an interlinear annotation anchor.
        {QStringLiteral("Re\u00ADport\u061C\uFFF9 - Google Chrome"), QStringLiteral("Report")},
        {QStringLiteral("Google Chrome"), QStringLiteral("Google Chrome")},
        {QStringLiteral(" - Google Chrome"), QStringLiteral("- Google Chrome")}, // trimmed before the search
        {QStringLiteral("x - Google Chrome "), QStringLiteral("x")},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Policy::cleanedTitle(c.title, QStringLiteral("Google Chrome")), c.expected) << c.title.value_or("<none>").toStdString();
    // Without a name nothing is cut.
    EXPECT_EQ(Policy::cleanedTitle(QStringLiteral("a - b"), QString()), QStringLiteral("a - b"));
}

// A service over fixed sources that records what it was asked.
struct Sources {
    std::optional<WindowPreviewWindowList> list;
    std::optional<QList<Candidate>> basic;
    bool screenRecording = false;
    bool requiresAuthority = true;
    QHash<qint32, AccessibilityWindowInventoryResult> accessibility;
    std::optional<BrowserWindowSpaceSnapshot> spaces = BrowserWindowSpaceSnapshot{{1}, {}};
    std::shared_ptr<QSet<quint32>> askedSpaces = std::make_shared<QSet<quint32>>();
    std::shared_ptr<QSet<qint32>> askedAccessibility = std::make_shared<QSet<qint32>>();

    BrowserWindowInventoryService service() const
    {
        BrowserWindowInventoryService::Providers p;
        p.windowListProvider = [list = list] { return list; };
        p.requiresWindowServerAuthority = requiresAuthority;
        p.screenRecordingAccessProvider = [on = screenRecording] { return on; };
        p.basicCGWindowProvider = [basic = basic] { return basic; };
        p.accessibilityProvider = [ax = accessibility, asked = askedAccessibility](const QSet<qint32>& pids) {
            *asked = pids;
            return ax;
        };
        p.spaceProvider = [spaces = spaces, asked = askedSpaces](const QSet<quint32>& ids) {
            *asked = ids;
            auto answer = spaces;
            if (answer)
                for (const quint32 id : ids)
                    if (!answer->spacesByWindowID.contains(id))
                        answer->spacesByWindowID.insert(id, {1});
            return answer;
        };
        return BrowserWindowInventoryService(std::move(p));
    }
};

BrowserWindowScanTarget chrome(QSet<qint32> pids, QSet<qint32> hidden = {})
{
    return {QStringLiteral("bundle:com.google.Chrome"), QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"),
            std::move(pids), std::move(hidden)};
}

Candidate owned(qint32 pid, quint32 id, bool onScreen, QString title = QStringLiteral("Page - Google Chrome"))
{
    return {id, pid, std::move(title), QRectF(0, 0, 900, 700), onScreen, 1};
}

bool allUnavailable(const BrowserWindowInventorySnapshot& snapshot)
{
    for (const auto& app : snapshot.apps)
        for (const auto& result : app.resultsByPID)
            if (result.isVerified)
                return false;
    return true;
}

TEST(BrowserWindowInventoryServiceTests, WholeScanIsUnavailableWhenASourceFails)
{
    Sources base;
    base.basic = QList<Candidate>{owned(100, 1, true)};
    base.accessibility = {{100, AccessibilityWindowInventoryResult::verified({standardWindow(1)})}};
    const struct {
        const char* name;
        std::function<void(Sources&)> change;
    } cases[] = {
        {"basic listing fails", [](Sources& s) { s.basic.reset(); }},
        {"Spaces fail", [](Sources& s) { s.spaces.reset(); }},
        {"full listing fails", [](Sources& s) { s.screenRecording = true; }},
        {"listing without states", [](Sources& s) { s.screenRecording = true; s.list = WindowPreviewWindowList{{owned(100, 1, true)}, {}, true}; }},
        {"listing of shown Spaces only", [](Sources& s) { s.screenRecording = true; s.list = WindowPreviewWindowList{{owned(100, 1, true)}, QHash<quint32, State>{{1, State{0, 1, kTag0}}}, false}; }},
    };
    for (const auto& c : cases) {
        Sources sources = base;
        c.change(sources);
        const auto snapshot = sources.service().snapshot({chrome({100, 101}), chrome({102})});
        ASSERT_EQ(snapshot.apps.size(), 2) << c.name;
        EXPECT_EQ(snapshot.apps[0].resultsByPID.size(), 2) << c.name;
        EXPECT_EQ(snapshot.apps[1].activeProcessIDs, (QSet<qint32>{102})) << c.name;
        EXPECT_TRUE(allUnavailable(snapshot)) << c.name;
    }
    EXPECT_TRUE(base.service().snapshot({}).apps.isEmpty());
    EXPECT_FALSE(allUnavailable(base.service().snapshot({chrome({100})})));
}

TEST(BrowserWindowInventoryServiceTests, ScansEachProcessFromOneReadingOfEverySource)
{
    Sources sources;
    sources.basic = QList<Candidate>{owned(100, 12, false, QStringLiteral("\u200B")), owned(999, 50, true),
                                     owned(100, 11, true), owned(101, 20, true)};
    AccessibilityWindowDetails titled = standardWindow(12);
    titled.title = QStringLiteral("Docs - Google Chrome");
    sources.accessibility = {{100, AccessibilityWindowInventoryResult::verified({standardWindow(11), titled})},
                             {101, AccessibilityWindowInventoryResult::verified({})}};
    sources.spaces = BrowserWindowSpaceSnapshot{{1}, {{12, {4}}}};
    const auto snapshot = sources.service().snapshot({chrome({100, 101, 102})});

    EXPECT_EQ(*sources.askedAccessibility, (QSet<qint32>{100, 101, 102}));
    EXPECT_EQ(*sources.askedSpaces, (QSet<quint32>{12, 11, 20})); // the other process's window is not asked about
    const auto& results = snapshot.apps.at(0).resultsByPID;
    const auto& first = results.value(100);
    ASSERT_TRUE(first.isVerified);
    ASSERT_EQ(first.windows.size(), 2);
    EXPECT_EQ(first.windows[0].id, 11u);
    EXPECT_EQ(first.windows[0].title, QStringLiteral("Page"));
    EXPECT_EQ(first.windows[0].ownerName, QStringLiteral("Google Chrome"));
    EXPECT_EQ(first.windows[1].id, 12u); // on a hidden Space
    EXPECT_EQ(first.windows[1].title, QStringLiteral("Docs")); // listing title is blank
    EXPECT_EQ(first.onScreenWindowIDs, (QSet<quint32>{11}));
    // No standard window while owning a listed window: unreadable. No Accessibility answer: the same.
    EXPECT_FALSE(results.value(101).isVerified);
    EXPECT_FALSE(results.value(102).isVerified);
}

TEST(BrowserWindowInventoryServiceTests, StatesLetAProcessWithoutAccessibilityBeScanned)
{
    Sources sources;
    sources.screenRecording = true;
    sources.list = WindowPreviewWindowList{{owned(100, 7, true), owned(100, 8, false)}, QHash<quint32, State>{{7, State{0, 1, kTag0}}, {8, State{0, 1, kTag0}}}, true};
    sources.spaces = BrowserWindowSpaceSnapshot{{1}, {{8, {1}}}};
    const auto result = sources.service().snapshot({chrome({100})}).apps.at(0).resultsByPID.value(100);
    ASSERT_TRUE(result.isVerified);
    ASSERT_EQ(result.windows.size(), 1);
    EXPECT_EQ(result.windows[0].id, 7u);
}

TEST(BrowserWindowInventoryServiceTests, WindowWithoutListingEntryTakesItsAccessibilityFrame)
{
    AccessibilityWindowDetails minimized = standardWindow(30, true);
    minimized.frame = QRectF(5, 6, 700, 500);
    AccessibilityWindowDetails frameless = standardWindow(31, true);
    frameless.frame.reset();
    const auto result = BrowserWindowInventoryService::processResult(
        100, chrome({100}), {}, AccessibilityWindowInventoryResult::verified({minimized, frameless}), {{1}, {}}, std::nullopt);
    ASSERT_TRUE(result.isVerified);
    ASSERT_EQ(result.windows.size(), 1);
    EXPECT_EQ(result.windows[0].frame, QRectF(5, 6, 700, 500));
    EXPECT_EQ(result.windows[0].title, QStringLiteral("AX title"));
    EXPECT_TRUE(result.onScreenWindowIDs.isEmpty());
}

// A window server holding a fixed listing.
class ListedWindowServer final : public platform::WindowServer {
public:
    std::optional<QList<platform::WindowServerWindow>> listing;
    mutable platform::WindowListOptions askedOptions;
    std::optional<QList<platform::WindowServerWindow>> windowList(platform::WindowListOptions options) const override
    {
        askedOptions = options;
        return listing;
    }
    std::optional<platform::WindowServerWindow> window(quint32) const override { return std::nullopt; }
    QList<platform::Space> spaces() const override { return {}; }
    std::optional<quint64> currentSpace(quint32) const override { return std::nullopt; }
};

TEST(BrowserWindowInventoryServiceTests, PublicListingKeepsNormalLevelWindows)
{
    ListedWindowServer server;
    EXPECT_FALSE(BrowserWindowSystemProvider::copyCGWindows(server).has_value());
    server.listing = QList<platform::WindowServerWindow>{
        {4, 0, 100, QStringLiteral("Chrome"), QStringLiteral("Inbox"), QRectF(1, 2, 300, 200), false, 0.5, 2},
        {5, 25, 100, QStringLiteral("Chrome"), QStringLiteral("Menu"), QRectF(0, 0, 20, 20), true, 1, 0},
        {6, 0, 101, QStringLiteral("Edge"), std::nullopt, QRectF(0, 0, 600, 400), true, 1, 0},
    };
    const auto listed = BrowserWindowSystemProvider::copyCGWindows(server);
    EXPECT_TRUE(server.askedOptions.testFlag(platform::WindowListOption::ExcludeDesktopElements));
    EXPECT_FALSE(server.askedOptions.testFlag(platform::WindowListOption::OnScreenOnly));
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(*listed, (QList<Candidate>{{4, 100, QStringLiteral("Inbox"), QRectF(1, 2, 300, 200), false, 0.5},
                                         {6, 101, QString(), QRectF(0, 0, 600, 400), true, 1}}));
}

} // namespace quaymark::browser_window_inventory_tests
