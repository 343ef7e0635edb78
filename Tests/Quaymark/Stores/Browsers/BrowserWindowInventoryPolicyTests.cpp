#include "Stores/Browsers/BrowserWindowInventoryPolicy.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

WindowInfo window(quint32 id, qint32 pid, const QString& title, QRectF frame = {0, 0, 800, 600})
{
    WindowInfo w;
    w.id = id;
    w.ownerPID = pid;
    w.ownerName = QStringLiteral("Browser");
    w.title = title;
    w.frame = frame;
    return w;
}

struct UpdateCase {
    const char* name;
    QList<WindowInfo> current;
    QList<WindowInfo> scanned;
    bool needsUpdate;
};

class WindowPresentationTest : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(WindowPresentationTest, NeedsUpdate)
{
    const auto& c = GetParam();
    EXPECT_EQ(BrowserWindowPresentationPolicy::needsUpdate(c.current, c.scanned), c.needsUpdate);
}

const QList<WindowInfo> kTwo{window(1, 10, QStringLiteral("News")), window(2, 10, QStringLiteral("Mail"))};

INSTANTIATE_TEST_SUITE_P(
    Lists, WindowPresentationTest,
    ::testing::Values(UpdateCase{"bothEmpty", {}, {}, false}, UpdateCase{"emptyAndOne", {}, {window(1, 10, "A")}, true},
                      UpdateCase{"same", kTwo, kTwo, false},
                      UpdateCase{"otherOrder", kTwo, {kTwo[1], kTwo[0]}, true},
                      UpdateCase{"onlyFramesDiffer", kTwo,
                                 {window(1, 10, QStringLiteral("News"), {50, 50, 900, 700}), window(2, 10, QStringLiteral("Mail"))},
                                 false},
                      UpdateCase{"titleChanged", kTwo, {kTwo[0], window(2, 10, QStringLiteral("Inbox (1)"))}, true},
                      UpdateCase{"otherOwner", kTwo, {kTwo[0], window(2, 11, QStringLiteral("Mail"))}, true}),
    [](const auto& info) { return std::string(info.param.name); });

RunningAppInfo policyApp(const QString& id, std::optional<QString> bundle, bool running = true, std::optional<QUrl> url = {})
{
    RunningAppInfo a;
    a.id = id;
    a.pid = 100;
    a.name = id;
    a.bundleIdentifier = std::move(bundle);
    a.bundleURL = std::move(url);
    a.isRunning = running;
    return a;
}

TEST(BrowserClassificationTest, TrackedBrowsers)
{
    const auto allowsAll = [](const std::optional<QString>&, const std::optional<QUrl>&) { return true; };
    const auto allowsNone = [](const std::optional<QString>&, const std::optional<QUrl>&) { return false; };
    EXPECT_TRUE(BrowserProgramClassification::isTrackedBrowserApp(policyApp("chrome", QStringLiteral("com.google.Chrome")), allowsAll));
    EXPECT_FALSE(BrowserProgramClassification::isTrackedBrowserApp(policyApp("finder", QStringLiteral("com.apple.finder")), allowsAll));
    EXPECT_FALSE(BrowserProgramClassification::isTrackedBrowserApp(policyApp("claude", QStringLiteral("com.anthropic.claudefordesktop")),
                                                                   allowsAll));
    EXPECT_FALSE(BrowserProgramClassification::isTrackedBrowserApp(policyApp("kept", QStringLiteral("com.google.Chrome"), false), allowsAll));
    EXPECT_FALSE(BrowserProgramClassification::isTrackedBrowserApp(policyApp("notes", QStringLiteral("com.apple.Notes")), allowsNone));
}

TEST(BrowserClassificationTest, DescriptorsWaitForTheChromiumCache)
{
    const QUrl bundle = QUrl::fromLocalFile(QStringLiteral("/Applications/Unknown.app"));
    const QList<RunningAppInfo> apps{policyApp("unknown", QStringLiteral("org.example.unknown"), true, bundle),
                                     policyApp("stopped", QStringLiteral("com.google.Chrome"), false)};
    const auto kind = [](const std::optional<QString>& id, bool chromium) -> std::optional<BrowserProgramKind> {
        if (id == QStringLiteral("com.google.Chrome"))
            return BrowserProgramKind::chrome;
        return chromium ? std::optional(BrowserProgramKind::otherBrowser) : std::nullopt;
    };
    std::optional<bool> cached;
    const auto chromium = [&](const QUrl&) { return cached; };
    EXPECT_TRUE(BrowserProgramClassification::browserProgramDescriptors(apps, kind, chromium).isEmpty())
        << "not yet known, and the other one is not running";
    cached = true;
    const auto descriptors = BrowserProgramClassification::browserProgramDescriptors(apps, kind, chromium);
    ASSERT_EQ(descriptors.size(), 1);
    EXPECT_EQ(descriptors[0], (BrowserProgramDescriptor{"unknown", 100, "unknown", QStringLiteral("org.example.unknown"),
                                                        BrowserProgramKind::otherBrowser}));
}

TEST(BrowserClassificationTest, ProgramKindByAssistantIdentifierCatalogueThenChromiumCache)
{
    struct Case {
        std::optional<QString> bundleIdentifier;
        bool isCachedChromium;
        std::optional<BrowserProgramKind> kind;
    };
    const Case cases[] = {
        {QStringLiteral("  Com.OpenAI.Dived\n"), false, BrowserProgramKind::dived},
        {QStringLiteral("com.deepseek.dsh"), true, BrowserProgramKind::dsh},
        {QStringLiteral("com.google.chrome"), false, BrowserProgramKind::chrome},
        {QStringLiteral("com.microsoft.edgemac"), false, BrowserProgramKind::edge},
        {QStringLiteral("com.apple.Safari"), true, BrowserProgramKind::safari},
        {QStringLiteral("org.mozilla.firefox"), false, BrowserProgramKind::otherBrowser},
        {QStringLiteral("org.example.shell"), false, std::nullopt},
        {QStringLiteral("org.example.shell"), true, BrowserProgramKind::otherBrowser},
        {std::nullopt, false, std::nullopt},
        {std::nullopt, true, BrowserProgramKind::otherBrowser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.bundleIdentifier.value_or(QStringLiteral("<none>"))));
        EXPECT_EQ(BrowserProgramAccessPolicy::kind(c.bundleIdentifier, c.isCachedChromium), c.kind);
    }
}

using Gate = BrowserWindowInventoryRefreshGate;
using Decision = Gate::Decision;

TEST(BrowserWindowRefreshGateTest, GuardsHoldBackWithoutChangingFlags)
{
    struct Case {
        const char* name;
        Gate::Inputs inputs;
        bool held;
    };
    const Case cases[] = {
        {"drag", {.isDragActive = true, .isPanelShown = true}, true},
        {"scroll1.1s", {.secondsSinceScroll = 1.1, .isPanelShown = true}, true},
        {"scroll1.2s", {.secondsSinceScroll = 1.2, .isPanelShown = true}, false},
        {"scrollInTheFuture", {.secondsSinceScroll = -3, .isPanelShown = true}, true},
        {"hiddenPreviewsOff", {.isPanelShown = false, .browserTabPreviewEnabled = false}, true},
        {"hiddenModuleOff", {.isPanelShown = false, .browserModuleEnabled = false}, true},
        {"hiddenBothOn", {.isPanelShown = false}, false},
    };
    for (const auto& c : cases) {
        Gate gate;
        const auto decision = gate.request(c.inputs, [] { return true; });
        EXPECT_EQ(decision == Decision::heldBack, c.held) << c.name;
        if (c.held) {
            EXPECT_EQ(gate.generation(), 0) << c.name;
            EXPECT_FALSE(gate.isRefreshing()) << c.name;
        }
    }
}

TEST(BrowserWindowRefreshGateTest, RequestsDuringAScanCauseOneFollowUp)
{
    Gate gate;
    const Gate::Inputs shown{.isPanelShown = true};
    ASSERT_EQ(gate.request(shown, [] { return true; }), Decision::startScan);
    const qint64 first = gate.generation();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gate.request(shown, [] { return true; }), Decision::deferredUntilCurrentRun);
    EXPECT_TRUE(gate.needsRefreshAfterCurrentRun());
    EXPECT_TRUE(gate.finish(first));
    ASSERT_EQ(gate.request(shown, [] { return true; }), Decision::startScan);
    EXPECT_EQ(gate.generation(), first + 1);
    EXPECT_FALSE(gate.needsRefreshAfterCurrentRun());
    EXPECT_FALSE(gate.finish(first)) << "a superseded scan's result is dropped";
    EXPECT_TRUE(gate.isRefreshing());
}

TEST(BrowserWindowRefreshGateTest, AccessibilityTabScanAndTrustComeFirst)
{
    Gate gate;
    int targetQueries = 0;
    const auto targets = [&] {
        ++targetQueries;
        return true;
    };
    EXPECT_EQ(gate.request({.isPanelShown = true, .isRefreshingAccessibilityTabs = true}, targets),
              Decision::deferredUntilAccessibilityTabs);
    EXPECT_TRUE(gate.needsRefreshAfterAccessibilityTabs());
    EXPECT_FALSE(gate.needsRefreshAfterCurrentRun());
    EXPECT_EQ(targetQueries, 0);
    EXPECT_TRUE(gate.consumeRefreshAfterAccessibilityTabs());
    EXPECT_FALSE(gate.consumeRefreshAfterAccessibilityTabs());

    EXPECT_EQ(gate.request({.isPanelShown = true, .isAccessibilityTrusted = false}, targets), Decision::refreshProgramAccess);
    EXPECT_EQ(gate.generation(), 0);
    EXPECT_FALSE(gate.isRefreshing());
    EXPECT_EQ(gate.request({.isPanelShown = true}, [] { return false; }), Decision::noTargets);
    EXPECT_EQ(gate.generation(), 0);
}

} // namespace
} // namespace quaymark
