#include "Services/WindowPreviews/WindowPreviewInventoryPolicy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace quaymark::window_preview_inventory_policy_tests {

namespace policy = WindowPreviewInventoryPolicy;

constexpr quint64 kDocument = policy::documentTag;
constexpr quint64 kMinimized = policy::minimizedTag;
constexpr quint64 kUserSpace = 0x1;
constexpr quint64 kFullscreen = policy::fullscreenSpaceBit;

BrowserWindowInventoryCandidate serverWindow(QString title, bool onScreen, double alpha = 1, QSizeF size = {800, 600})
{
    return {7, 100, std::move(title), QRectF(QPointF(10, 10), size), onScreen, alpha};
}

struct DocumentCase {
    const char* name;
    BrowserWindowInventoryCandidate window;
    WindowPreviewWindowServerState state;
    std::optional<QString> bundle;
    std::optional<QSet<quint64>> spaces;
    bool hidden;
    bool accepted;
};

TEST(WindowPreviewInventoryPolicyTests, WindowServerDocumentAcceptance)
{
    const QSet<quint64> active{1, 3};
    const std::optional<QString> dia = QStringLiteral("Company.TheBrowser.Dia");
    const std::optional<QString> other = QStringLiteral("com.google.Chrome");
    const DocumentCase cases[] = {
        {"on screen document", serverWindow("Doc", true), {0, kUserSpace, kDocument}, other, QSet<quint64>{1}, false, true},
        {"raised layer", serverWindow("Doc", true), {3, kUserSpace, kDocument}, other, std::nullopt, false, false},
        {"no document tag", serverWindow("Doc", true), {0, kUserSpace, 0}, other, std::nullopt, false, false},
        {"on no Space", serverWindow("Doc", true), {0, 0, kDocument}, other, std::nullopt, false, false},
        {"99 points wide", serverWindow("Doc", true, 1, {99, 600}), {0, kUserSpace, kDocument}, other, std::nullopt, false, false},
        {"99 points high", serverWindow("Doc", true, 1, {600, 99}), {0, kUserSpace, kDocument}, other, std::nullopt, false, false},
        {"exactly 100 by 100", serverWindow("Doc", true, 1, {100, 100}), {0, kUserSpace, kDocument}, other, std::nullopt, false, true},
        {"minimised, transparent, off screen", serverWindow("", false, 0), {0, kUserSpace, kDocument | kMinimized}, other, std::nullopt, false, true},
        {"full-screen Space, off screen", serverWindow("", false, 0), {0, kFullscreen, kDocument}, other, QSet<quint64>{1}, false, true},
        {"hidden application", serverWindow("", false, 0), {0, kUserSpace, kDocument}, other, QSet<quint64>{1}, true, true},
        {"transparent", serverWindow("Doc", true, 0), {0, kUserSpace, kDocument}, other, std::nullopt, false, false},
        {"inactive Space, titled", serverWindow("Doc", false), {0, kUserSpace, kDocument}, other, QSet<quint64>{2}, false, true},
        {"inactive Space, untitled", serverWindow("", false), {0, kUserSpace, kDocument}, other, QSet<quint64>{2}, false, true},
        {"shown Space but off screen", serverWindow("Doc", false), {0, kUserSpace, kDocument}, other, QSet<quint64>{2, 3}, false, false},
        {"no Spaces known, titled", serverWindow("Doc", false), {0, kUserSpace, kDocument}, other, std::nullopt, false, true},
        {"empty Spaces, blank title", serverWindow("  \n", false), {0, kUserSpace, kDocument}, other, QSet<quint64>{}, false, false},
        {"Dia, untitled, on screen", serverWindow(" ", true), {0, kUserSpace, kDocument}, dia, QSet<quint64>{1}, false, false},
        {"Dia, untitled, minimised", serverWindow("", false), {0, kUserSpace, kDocument | kMinimized}, dia, std::nullopt, false, true},
        {"Dia, untitled, full-screen Space", serverWindow("", false), {0, kFullscreen, kDocument}, dia, std::nullopt, false, true},
        {"Dia, untitled, hidden", serverWindow("", false), {0, kUserSpace, kDocument}, dia, std::nullopt, true, true},
        {"Dia, titled, on screen", serverWindow("Tab", true), {0, kUserSpace, kDocument}, dia, std::nullopt, false, true},
        {"other browser, untitled, on screen", serverWindow("", true), {0, kUserSpace, kDocument}, other, std::nullopt, false, true},
    };
    for (const DocumentCase& c : cases) {
        EXPECT_EQ(policy::acceptsWindowServerDocument(c.window, c.state, c.bundle, c.spaces, active, c.hidden), c.accepted) << c.name;
    }
}

WindowPreviewSnapshot ordered(quint32 id, qint32 pid)
{
    WindowPreviewSnapshot snapshot;
    snapshot.id = id;
    snapshot.ownerPID = pid;
    return snapshot;
}

QList<quint32> ids(const QList<WindowPreviewSnapshot>& snapshots)
{
    QList<quint32> result;
    for (const auto& snapshot : snapshots)
        result.append(snapshot.id);
    return result;
}

TEST(WindowPreviewInventoryPolicyTests, StableOrderFollowsTheListThenProcessThenNumber)
{
    const QList<WindowPreviewSnapshot> windows{ordered(30, 200), ordered(10, 300), ordered(20, 200), ordered(5, -1)};
    const struct {
        const char* name;
        QHash<quint32, int> cgOrder;
        QList<quint32> expected;
    } cases[] = {
        {"by list position", {{10, 0}, {30, 1}, {20, 2}, {5, 3}}, {10, 30, 20, 5}},
        {"unlisted windows last, by process then number", {{10, 0}}, {10, 5, 20, 30}},
        {"no positions at all", {}, {5, 20, 30, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(policy::stableOrder(windows, c.cgOrder)), c.expected) << c.name;
}

TEST(WindowPreviewInventoryPolicyTests, TheWindowInFrontLeadsAndTheOthersKeepTheirOrder)
{
    const auto list = [](QList<quint32> numbers, std::optional<quint32> current, std::optional<quint32> alsoCurrent = {}) {
        QList<WindowPreviewSnapshot> result;
        for (const quint32 id : numbers) {
            WindowPreviewSnapshot snapshot = ordered(id, 100);
            snapshot.isCurrentWindow = id == current || id == alsoCurrent;
            result.append(snapshot);
        }
        return result;
    };
    const struct {
        const char* name;
        QList<WindowPreviewSnapshot> shown;
        QList<quint32> expected;
    } cases[] = {
        {"a new window in front after the shown ones", list({1, 2, 9}, 9), {9, 1, 2}},
        {"one in the middle", list({1, 9, 2, 3}, 9), {9, 1, 2, 3}},
        {"already first", list({9, 1, 2}, 9), {9, 1, 2}},
        {"none in front", list({3, 1, 2}, std::nullopt), {3, 1, 2}},
        {"two marked: the first leads", list({1, 2, 3}, 3, 2), {2, 1, 3}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        const QList<WindowPreviewSnapshot> result = policy::frontFirst(c.shown);
        EXPECT_EQ(ids(result), c.expected) << c.name;
        // The cards themselves are unchanged, the mark too.
        for (const WindowPreviewSnapshot& snapshot : result) {
            const auto before = std::find_if(c.shown.cbegin(), c.shown.cend(),
                                             [&](const WindowPreviewSnapshot& shown) { return shown.id == snapshot.id; });
            ASSERT_NE(before, c.shown.cend()) << c.name;
            EXPECT_EQ(*before, snapshot) << c.name;
        }
    }
}

TEST(WindowPreviewInventoryPolicyTests, TitlesLoseTheTrailingApplicationName)
{
    const struct {
        const char* title;
        const char* app;
        const char* expected;
    } cases[] = {
        {"Quarterly - Numbers", "Numbers", "Quarterly"},
        {"Numbers", "Numbers", "Numbers"},
        {"A - numbers - B", "Numbers", "A"},
        {"  Report.pages - Pages \n", "Pages", "Report.pages"},
        {"Draft - Mail - Numbers", "Numbers", "Draft - Mail"},
        {"one - two", "", "one - two"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(policy::cleanedTitle(QString::fromUtf8(c.title), QString::fromUtf8(c.app)), QString::fromUtf8(c.expected))
            << c.title;
    }
}

} // namespace quaymark::window_preview_inventory_policy_tests
