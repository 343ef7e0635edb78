#include "Services/GenericBrowserTabMover.hpp"

#include <gtest/gtest.h>

#include <deque>

using namespace quaymark;

namespace generic_browser_tab_mover_tests {

using Result = BrowserTabMoveResult;
const QRectF frame(100, 50, 900, 700);
const QString bundle = QStringLiteral("com.example.chromium");

GenericTabInfo tabAt(int index, const QString& title)
{
    GenericTabInfo tab;
    tab.ownerPID = 42;
    tab.windowID = 7;
    tab.windowFrame = frame;
    tab.index = index;
    tab.title = title;
    tab.url = QStringLiteral("https://%1.example/").arg(title.toLower());
    tab.bundleIdentifier = bundle;
    tab.id = GenericTabInfo::makeID(42, 7, index, title);
    return tab;
}

// One window with the browser's tabs in the given order.
QList<ScriptableChromiumWindowIdentity> windowWith(const QStringList& titles)
{
    ScriptableChromiumWindowIdentity window;
    window.windowID = "w1";
    window.index = 1;
    window.bounds = frame;
    for (int i = 0; i < titles.size(); ++i)
        window.tabs << ScriptableChromiumTabIdentity{titles[i].toLower(), i + 1, titles[i],
                                                     QStringLiteral("https://%1.example/").arg(titles[i].toLower())};
    return {window};
}

// Steps that write down what they were asked and answer from the case's lists.
struct Script {
    bool automationAllowed = true;
    std::deque<std::optional<QList<ScriptableChromiumWindowIdentity>>> snapshots;
    std::deque<Result> moves;
    std::deque<bool> verifications;
    QStringList calls;

    GenericBrowserTabMoveSteps steps()
    {
        GenericBrowserTabMoveSteps s;
        s.isAutomationAllowed = [this] { return automationAllowed; };
        s.snapshot = [this]() -> std::optional<QList<ScriptableChromiumWindowIdentity>> {
            calls << "snapshot";
            if (snapshots.empty())
                return std::nullopt;
            auto next = snapshots.front();
            snapshots.pop_front();
            return next;
        };
        s.move = [this](const BrowserAccessibilityTabMoveRequest& request) {
            calls << QStringLiteral("move %1 to %2 (%3)")
                         .arg(request.source.title)
                         .arg(request.destinationIndex)
                         .arg(request.verification == BrowserAccessibilityTabMoveVerification::caller ? "caller" : "ax");
            const Result next = moves.empty() ? Result::failed(BrowserTabMoveFailure::nativeMoveFailed) : moves.front();
            if (!moves.empty())
                moves.pop_front();
            return next;
        };
        s.verify = [this](const ScriptableChromiumTabIdentityService::MoveExpectation& expectation, Duration deadline) {
            calls << QStringLiteral("verify %1 at %2 within %3")
                         .arg(expectation.stableTabID)
                         .arg(expectation.expectedIndex)
                         .arg(std::chrono::duration_cast<std::chrono::milliseconds>(deadline).count());
            const bool next = !verifications.empty() && verifications.front();
            if (!verifications.empty())
                verifications.pop_front();
            return next;
        };
        return s;
    }
};

} // namespace generic_browser_tab_mover_tests

using namespace generic_browser_tab_mover_tests;

TEST(GenericBrowserTabMover, TrackedMovesAreVerifiedAndReorderedOnceAtMost)
{
    // Alpha moves behind Gamma in its own window: expected at 3, destination index 2.
    GenericBrowserTabMove inside{tabAt(0, "Alpha"), WindowInfo{7, 42, "Browser", bundle, "Window", frame},
                                 tabAt(2, "Gamma"), BrowserTabDropPosition::after, 2, BrowserTabMoveCapability::chromium,
                                 false, {WindowInfo{7, 42, "Browser", bundle, "Window", frame}}};
    const auto start = windowWith({"Alpha", "Beta", "Gamma"});
    const auto landedSecond = windowWith({"Beta", "Alpha", "Gamma"});
    const auto landed = windowWith({"Beta", "Gamma", "Alpha"});
    auto safari = inside;
    safari.capability = BrowserTabMoveCapability::safari;
    auto direct = inside;
    direct.isDirect = true;

    struct Case {
        const char* name;
        GenericBrowserTabMove move;
        Script script;
        bool moved;
        QStringList calls;
    };
    const Case cases[] = {
        {"verified at once", inside, {true, {start}, {Result::moved()}, {true}}, true,
         {"snapshot", "move Alpha to 2 (caller)", "verify alpha at 3 within 800"}},
        {"misplaced, reordered, verified", inside, {true, {start, landedSecond}, {Result::moved(), Result::moved()}, {false, true}}, true,
         {"snapshot", "move Alpha to 2 (caller)", "verify alpha at 3 within 800", "snapshot", "move Alpha to 2 (caller)",
          "verify alpha at 3 within 1800"}},
        {"verification says 0 twice: one reorder only", inside,
         {true, {start, landedSecond, landedSecond}, {Result::moved(), Result::moved(), Result::moved()}, {false, false, true}}, false,
         {"snapshot", "move Alpha to 2 (caller)", "verify alpha at 3 within 800", "snapshot", "move Alpha to 2 (caller)",
          "verify alpha at 3 within 1800"}},
        {"unconfirmed first move, the tab not found again", inside, {true, {start, windowWith({"Beta", "Gamma"})}, {Result::failed(BrowserTabMoveFailure::nativeMoveFailed)}, {false}}, false,
         {"snapshot", "move Alpha to 2 (caller)", "verify alpha at 3 within 600", "snapshot"}},
        {"moved but no reorder proposed: verified late", inside, {true, {start, landed}, {Result::moved()}, {false, true}}, true,
         {"snapshot", "move Alpha to 2 (caller)", "verify alpha at 3 within 800", "snapshot", "verify alpha at 3 within 1800"}},
        {"reorder fails after a confirmed move", inside,
         {true, {start, landedSecond}, {Result::moved(), Result::failed(BrowserTabMoveFailure::nativeMoveFailed)}, {false, true}}, true,
         {"snapshot", "move Alpha to 2 (caller)", "verify alpha at 3 within 800", "snapshot", "move Alpha to 2 (caller)",
          "verify alpha at 3 within 1800"}},
        {"reorder fails after an unconfirmed move", inside,
         {true, {start, landedSecond}, {Result::failed(BrowserTabMoveFailure::nativeMoveFailed), Result::failed(BrowserTabMoveFailure::nativeMoveFailed)}, {false}}, false,
         {"snapshot", "move Alpha to 2 (caller)", "verify alpha at 3 within 600", "snapshot", "move Alpha to 2 (caller)"}},
        {"no Automation: the plain move", inside, {false, {}, {Result::moved()}, {}}, true, {"move Alpha to 2 (ax)"}},
        {"no snapshot: the plain move", inside, {true, {std::nullopt}, {Result::reopened()}, {}}, true, {"snapshot", "move Alpha to 2 (ax)"}},
        {"Safari: the plain move", safari, {true, {start}, {Result::openedButSourceNotClosed()}, {}}, false, {"move Alpha to 2 (ax)"}},
        {"direct between windows: never verified", direct, {true, {start}, {Result::moved()}, {true}}, true, {"move Alpha to 2 (ax)"}},
    };
    for (const auto& c : cases) {
        Script script = c.script;
        EXPECT_EQ(GenericBrowserTabMover::run(c.move, script.steps()), c.moved) << c.name;
        EXPECT_EQ(script.calls, c.calls) << c.name;
    }
}

TEST(GenericBrowserTabMover, ThePlainRequestCarriesTheDropAsGiven)
{
    const GenericBrowserTabMove move{tabAt(1, "Beta"), WindowInfo{8, 42, "Browser", bundle, "Other", frame}, tabAt(0, "Alpha"),
                                     BrowserTabDropPosition::before, 0, BrowserTabMoveCapability::chromium, true, {}};
    const auto request = GenericBrowserTabMover::plainRequest(move);
    EXPECT_EQ(request.source.title, "Beta");
    EXPECT_EQ(request.source.index, 1);
    EXPECT_EQ(request.source.url, std::optional<QString>("https://beta.example/"));
    EXPECT_EQ(request.destinationWindow.id, 8u);
    ASSERT_TRUE(request.target);
    EXPECT_EQ(request.target->title, "Alpha");
    EXPECT_EQ(request.position, BrowserTabDropPosition::before);
    EXPECT_EQ(request.destinationIndex, 0);
    EXPECT_EQ(request.verification, BrowserAccessibilityTabMoveVerification::accessibility);
}
