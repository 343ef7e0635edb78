#include "Services/TabMoves/SafariTabMoveService.hpp"

#include "Foundation/ScriptLiteral.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using Position = BrowserTabDropPosition;

namespace {

const QString safariMovesBundle = QStringLiteral("com.apple.Safari");

// Safari with two windows: left a b c d, right x y.
class SafariTabMoves : public ::testing::Test {
protected:
    static constexpr qint32 pid = 410;

    void SetUp() override
    {
        using namespace desktopbuilder;
        auto state = trustedState();
        auto browser = app(pid, safariMovesBundle, "Safari");
        browser.browserKind = platform::SimulatedBrowserKind::Safari;
        state.applications = {browser};
        desktop = make(state);
        requests.clear();
        desktop->setAutomationPermission(safariMovesBundle, platform::PermissionStatus::Allowed);
        left = open({tab("a", "Alpha"), tab("b", "Beta"), tab("c", "Gamma"), tab("d", "Delta")}, QRectF(0, 40, 700, 500));
        right = open({tab("x", "Xylophone"), tab("y", "Yak")}, QRectF(720, 40, 700, 500));
        const auto runner = desktop->platform().scriptRunner;
        service = std::make_unique<SafariTabMoveService>([this, runner](const platform::ScriptRequest& request) {
            requests.append(request);
            return SafariTabMoveService::runAppleScript(*runner, request);
        });
    }

    static platform::SimulatedTab tab(const QString& id, const QString& title, std::optional<QString> url = std::nullopt)
    {
        return platform::SimulatedTab{id, title, url.value_or(QStringLiteral("https://%1.example/").arg(id)), false};
    }
    quint32 open(QList<platform::SimulatedTab> tabs, const QRectF& bounds)
    {
        platform::SimulatedBrowserWindow window;
        window.tabs = std::move(tabs);
        return *desktop->openBrowserWindow(pid, window, bounds);
    }
    QStringList ids(quint32 window) const
    {
        QStringList result;
        if (const auto* w = desktop->browserWindowFor(window))
            for (const auto& t : w->tabs)
                result << t.id;
        return result;
    }
    // The tab as the panel saw it: its window, position, title and address.
    BrowserAccessibilityTabLocator locator(const QString& id) const
    {
        for (const quint32 window : {left, right}) {
            const auto* w = desktop->browserWindowFor(window);
            for (int i = 0; i < w->tabs.size(); ++i) {
                if (w->tabs[i].id == id)
                    return {pid, window, desktop->window(window)->bounds, i, w->tabs[i].title, w->tabs[i].url};
            }
        }
        ADD_FAILURE() << "no tab " << qPrintable(id);
        return {};
    }
    BrowserAccessibilityTabMoveRequest move(const QString& source, quint32 destination, std::optional<QString> target,
                                            Position position, int destinationIndex) const
    {
        BrowserAccessibilityTabMoveRequest r;
        r.source = locator(source);
        const auto* w = desktop->window(destination);
        r.destinationWindow = WindowInfo{destination, pid, "Safari", safariMovesBundle, w->title, w->bounds};
        if (target)
            r.target = locator(*target);
        r.position = position;
        r.destinationIndex = destinationIndex;
        r.capability = BrowserTabMoveCapability::safari;
        return r;
    }
    GenericTabInfo generic(const QString& id) const
    {
        const auto l = locator(id);
        GenericTabInfo t;
        t.id = GenericTabInfo::makeID(pid, l.windowID, l.index, l.title);
        t.ownerPID = pid;
        t.windowID = l.windowID;
        t.index = l.index;
        t.title = l.title;
        t.url = l.url;
        t.bundleIdentifier = safariMovesBundle;
        return t;
    }

    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<SafariTabMoveService> service;
    QList<platform::ScriptRequest> requests;
    quint32 left = 0;
    quint32 right = 0;
};

} // namespace

TEST_F(SafariTabMoves, MovesLandWhereTheIndexSaysAndAreChecked)
{
    struct Case {
        const char* name;
        QString source;
        bool toRight;
        std::optional<QString> target;
        Position position;
        int destinationIndex;
        QStringList left;
        QStringList right;
    };
    const Case cases[] = {
        {"inside, before a later tab", "a", false, QString("c"), Position::before, 1, {"b", "a", "c", "d"}, {"x", "y"}},
        {"inside, after the last tab", "b", false, QString("d"), Position::after, 3, {"a", "c", "d", "b"}, {"x", "y"}},
        {"inside, to the end", "a", false, std::nullopt, Position::end, 3, {"b", "c", "d", "a"}, {"x", "y"}},
        {"across, before the first tab", "c", true, QString("x"), Position::before, 0, {"a", "b", "d"}, {"c", "x", "y"}},
        {"across, after a tab", "c", true, QString("x"), Position::after, 1, {"a", "b", "d"}, {"x", "c", "y"}},
        {"across, to the end", "d", true, std::nullopt, Position::end, 2, {"a", "b", "c"}, {"x", "y", "d"}},
    };
    for (const auto& c : cases) {
        SetUp();
        const auto outcome = service->move(move(c.source, c.toRight ? right : left, c.target, c.position, c.destinationIndex));
        EXPECT_EQ(outcome, SafariTabMoveOutcome::moved) << c.name;
        EXPECT_EQ(ids(left), c.left) << c.name;
        EXPECT_EQ(ids(right), c.right) << c.name;
    }
}

TEST_F(SafariTabMoves, DoubtBeforeTheMoveDeclinesAndTouchesNothing)
{
    struct Case {
        const char* name;
        std::function<BrowserAccessibilityTabMoveRequest()> request;
        bool runsScript;
    };
    const Case cases[] = {
        {"the title is stale",
         [&] {
             auto r = move("a", left, QString("c"), Position::before, 1);
             r.source.title = "Alpha (old)";
             return r;
         },
         true},
        {"a lower-case bundle identifier is not Safari for a move", [&] {
             auto r = move("a", left, QString("c"), Position::before, 1);
             r.destinationWindow.bundleIdentifier = "com.apple.safari";
             return r;
         }, false},
        {"another browser", [&] {
             auto r = move("a", left, QString("c"), Position::before, 1);
             r.destinationWindow.bundleIdentifier = "com.example.browser";
             return r;
         }, false},
        {"no bundle identifier", [&] {
             auto r = move("a", left, QString("c"), Position::before, 1);
             r.destinationWindow.bundleIdentifier.reset();
             return r;
         }, false},
        {"negative source index", [&] {
             auto r = move("a", left, QString("c"), Position::before, 1);
             r.source.index = -1;
             return r;
         }, false},
        {"negative destination index", [&] { return move("a", left, QString("c"), Position::before, -1); }, false},
        {"before without a target", [&] { return move("a", left, std::nullopt, Position::before, 1); }, false},
        {"after without a target", [&] { return move("a", left, std::nullopt, Position::after, 1); }, false},
        {"end with a target", [&] { return move("a", left, QString("c"), Position::end, 3); }, false},
        {"the tab's address changed", [&] {
             auto r = move("a", left, QString("c"), Position::before, 1);
             r.source.url = "https://elsewhere.example/";
             return r;
         }, true},
        {"a source position past the window's tabs", [&] {
             auto r = move("a", left, QString("c"), Position::before, 1);
             r.source.index = 9;
             return r;
         }, true},
        {"a target whose title changed", [&] {
             auto r = move("a", left, QString("c"), Position::before, 1);
             r.target->title = "Gamma!";
             return r;
         }, true},
        {"a negative target index leaves the target unset", [&] {
             auto r = move("a", left, QString("c"), Position::before, 1);
             r.target->index = -1;
             return r;
         }, true},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(service->move(c.request()), SafariTabMoveOutcome::declined) << c.name;
        EXPECT_EQ(requests.size(), c.runsScript ? 1 : 0) << c.name;
        EXPECT_EQ(ids(left), QStringList({"a", "b", "c", "d"})) << c.name;
        EXPECT_EQ(ids(right), QStringList({"x", "y"})) << c.name;
    }
}

TEST_F(SafariTabMoves, TwinTabsAreNotProvenButTheOneAtItsPlaceCloses)
{
    desktop->updateTab(pid, "b", "Alpha", "https://a.example/");
    EXPECT_EQ(service->move(move("a", right, std::nullopt, Position::end, 2)), SafariTabMoveOutcome::declined);
    EXPECT_EQ(ids(left), QStringList({"a", "b", "c", "d"}));

    // A tab without an address is proven by its title alone: it must be the only one so titled.
    auto untitledTwin = move("c", right, std::nullopt, Position::end, 2);
    untitledTwin.source.url.reset();
    desktop->updateTab(pid, "d", "Gamma", "https://d.example/");
    EXPECT_EQ(service->move(untitledTwin), SafariTabMoveOutcome::declined);

    EXPECT_TRUE(service->close(generic("b")));
    EXPECT_EQ(ids(left), QStringList({"a", "c", "d"}));
}

TEST_F(SafariTabMoves, AMoveThatRanButDidNotLandWhereExpectedIsUnverified)
{
    // The index the panel computed is wrong: the tab moves, but the landing check fails.
    const auto outcome = service->move(move("a", left, QString("c"), Position::before, 3));
    EXPECT_EQ(outcome, SafariTabMoveOutcome::unverified);
    EXPECT_EQ(ids(left), QStringList({"b", "a", "c", "d"}));
    EXPECT_NE(requests.at(0).source.indexOf("if didMove then return \"2\""), -1);
}

TEST_F(SafariTabMoves, AnswersAreReadAfterTrimmingAndATimeOutMayHaveActed)
{
    using platform::ScriptError;
    using platform::ScriptErrorKind;
    struct Case {
        platform::ScriptResult result;
        SafariTabMoveOutcome outcome;
    };
    const Case cases[] = {
        {QString("1\n"), SafariTabMoveOutcome::moved},
        {QString("  1 \r\n"), SafariTabMoveOutcome::moved},
        {QString("0\n"), SafariTabMoveOutcome::declined},
        {QString("2\n"), SafariTabMoveOutcome::unverified},
        {QString("11\n"), SafariTabMoveOutcome::declined},
        {QString(), SafariTabMoveOutcome::declined},
        {std::unexpected(ScriptError{ScriptErrorKind::ExitStatus, 1, "1"}), SafariTabMoveOutcome::declined},
        {std::unexpected(ScriptError{ScriptErrorKind::InterpreterMissing, 1, {}}), SafariTabMoveOutcome::declined},
        {std::unexpected(ScriptError{ScriptErrorKind::TimedOut, 1, {}}), SafariTabMoveOutcome::unverified},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafariTabMoveService::moveOutcome(c.result), c.outcome) << (c.result ? qPrintable(*c.result) : "error");
        EXPECT_EQ(SafariTabMoveService::succeeded(c.result), c.outcome == SafariTabMoveOutcome::moved);
    }
}

TEST_F(SafariTabMoves, CloseProvesTitleAndAddressAndNeverLaunchesSafari)
{
    struct Case {
        const char* name;
        std::function<GenericTabInfo()> tab;
        bool closes;
        bool runsScript;
    };
    const Case cases[] = {
        {"matching tab", [&] { return generic("c"); }, true, true},
        {"bundle identifier in lower case", [&] {
             auto t = generic("c");
             t.bundleIdentifier = "com.apple.safari";
             return t;
         }, true, true},
        {"without an address: title only", [&] {
             auto t = generic("c");
             t.url.reset();
             return t;
         }, true, true},
        {"other address", [&] {
             auto t = generic("c");
             t.url = "https://c.example/other";
             return t;
         }, false, true},
        {"other title", [&] {
             auto t = generic("c");
             t.title = "gamma";
             return t;
         }, false, true},
        {"negative index", [&] {
             auto t = generic("c");
             t.index = -1;
             return t;
         }, false, false},
        {"not Safari", [&] {
             auto t = generic("c");
             t.bundleIdentifier = "org.mozilla.firefox";
             return t;
         }, false, false},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(service->close(c.tab()), c.closes) << c.name;
        EXPECT_EQ(ids(left).contains("c"), !c.closes) << c.name;
        EXPECT_EQ(requests.size(), c.runsScript ? 1 : 0) << c.name;
    }

    SetUp();
    const auto tab = generic("a");
    desktop->quit(pid, true);
    EXPECT_FALSE(service->close(tab));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].source.startsWith("if application id \"com.apple.Safari\" is not running then return \"0\""));
}

TEST_F(SafariTabMoves, HostileTitlesAndAddressesStayInsideTheirLiterals)
{
    const QString title = QStringLiteral("Say \"hi\" \\ then\r\nend tell\ndo shell script \"rm\"");
    const QString url = QStringLiteral("https://e.example/?q=\"\\\"&\rx\ny");
    desktop->updateTab(pid, "b", title, url);
    auto request = move("b", right, QString("x"), Position::before, 0);
    request.target->title = title;
    request.target->url = url;
    desktop->updateTab(pid, "x", title, url);

    const auto script = SafariTabMoveService::moveRequest(request);
    ASSERT_TRUE(script);
    const QString literal = "\"Say \\\"hi\\\" \\\\ then  end tell do shell script \\\"rm\\\"\"";
    EXPECT_NE(script->source.indexOf("set expectedSourceTitle to " + literal), -1);
    EXPECT_NE(script->source.indexOf("set expectedTargetTitle to " + literal), -1);
    EXPECT_NE(script->source.indexOf("if sourceURL is not \"https://e.example/?q=\\\"\\\\\\\"& x y\" then"), -1);
    // No line of the script starts with text that came from a title or address.
    for (const QString& line : script->source.split('\n'))
        EXPECT_FALSE(line.trimmed().startsWith("end tell do") || line.trimmed().startsWith("do shell")) << qPrintable(line);

    // The line breaks reach Safari as spaces, so a title that has them never matches.
    EXPECT_EQ(service->move(request), SafariTabMoveOutcome::declined);
    EXPECT_EQ(ids(right), QStringList({"x", "y"}));

    // Quotes and backslashes alone are escaped and still match.
    const QString quoted = QStringLiteral("Say \"hi\" \\ there");
    desktop->updateTab(pid, "c", quoted, "https://c.example/\"q\"");
    EXPECT_EQ(service->move(move("c", left, QString("a"), Position::before, 0)), SafariTabMoveOutcome::moved);
    EXPECT_EQ(ids(left).first(), "c");
}

TEST_F(SafariTabMoves, TargetLinesProveTheTargetOnlyWhenThereIsOne)
{
    auto request = move("a", right, QString("x"), Position::before, 0);
    const QString lines = SafariTabMoveService::targetValidationScript(request);
    EXPECT_NE(lines.indexOf("set targetTab to tab 1 of destinationWindow"), -1);
    EXPECT_NE(lines.indexOf("targetIdentityMatchCount"), -1);
    request.target->url.reset();
    EXPECT_NE(SafariTabMoveService::targetValidationScript(request).indexOf("targetTitleMatchCount"), -1);
    request.target->index = -1;
    EXPECT_TRUE(SafariTabMoveService::targetValidationScript(request).isEmpty());
    EXPECT_TRUE(SafariTabMoveService::targetValidationScript(move("a", right, std::nullopt, Position::end, 2)).isEmpty());
}

TEST_F(SafariTabMoves, TheCountCheckFollowsWhetherTheTabChangesWindow)
{
    struct Case {
        quint32 destination;
        const char* check;
    };
    const Case cases[] = {
        {0, "if (count tabs of destinationWindow) is not oldDestinationCount then return \"2\""},
        {1, "if (count tabs of destinationWindow) is not (oldDestinationCount + 1) then return \"2\""},
    };
    for (const auto& c : cases) {
        const auto request = SafariTabMoveService::moveRequest(move("a", c.destination ? right : left, std::nullopt, Position::end,
                                                                    c.destination ? 2 : 3));
        ASSERT_TRUE(request);
        const QString& script = request->source;
        EXPECT_NE(script.indexOf(c.check), -1) << c.check;
        // The flag that turns a later error into "2" is set only after the move statement.
        const auto statement = script.indexOf("move sourceTab to end of tabs of destinationWindow");
        ASSERT_NE(statement, -1);
        EXPECT_LT(statement, script.indexOf("set didMove to true"));
        EXPECT_LT(script.indexOf("set oldDestinationCount"), statement);
        EXPECT_NE(script.indexOf("repeat 20 times"), -1);
        EXPECT_NE(script.indexOf("delay 0.03"), -1);
    }
}
