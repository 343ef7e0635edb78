#include "Services/WindowPreviews/WindowPreviewDrawerGeometryPolicy.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

namespace G = WindowPreviewDrawerGeometryPolicy;
namespace R = WindowPreviewDrawerFrameResolution;

const QRectF kGeometryScreen{0, 0, 1440, 900};

struct AvailableCase {
    const char* name;
    QRectF screen;
    QRectF panel;
    WindowPreviewDrawerArea expected;
};

class WindowPreviewAvailableAreaTest : public ::testing::TestWithParam<AvailableCase> {};

TEST_P(WindowPreviewAvailableAreaTest, LeavesRoomBesideThePanel)
{
    const AvailableCase& c = GetParam();
    EXPECT_EQ(G::availableArea(c.screen, c.panel), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowPreviewAvailableAreaTest,
    ::testing::Values(
        // Right of a side panel, from its bottom edge up.
        AvailableCase{"RightOfSidePanel", kGeometryScreen, {8, 8, 360, 859}, {{376, 8, 1064, 892}, WindowPreviewDrawerSide::trailing}},
        // A panel hanging below the screen starts the area at the screen's bottom.
        AvailableCase{"PanelBelowScreen", kGeometryScreen, {8, -50, 360, 600}, {{376, 0, 1064, 900}, WindowPreviewDrawerSide::trailing}},
        // At the right edge the drawer goes left of the panel instead of a 1 pt strip off the screen.
        AvailableCase{"PanelAtRightEdge", kGeometryScreen, {1100, 8, 340, 859}, {{0, 8, 1092, 892}, WindowPreviewDrawerSide::leading}},
        // Narrow on both sides: the wider side, still at least 1 pt.
        AvailableCase{"NarrowRightWiderLeft", {0, 0, 800, 600}, {100, 8, 620, 580}, {{0, 8, 92, 592}, WindowPreviewDrawerSide::leading}},
        AvailableCase{"NarrowLeftWiderRight", {0, 0, 800, 600}, {20, 8, 620, 580}, {{648, 8, 152, 592}, WindowPreviewDrawerSide::trailing}},
        AvailableCase{"NoRoomAnywhere", {0, 0, 400, 600}, {0, 8, 400, 580}, {{399, 8, 1, 592}, WindowPreviewDrawerSide::trailing}},
        // Exactly one column of room on the right keeps the right side.
        AvailableCase{"OneColumnRight", {0, 0, 1000, 900}, {400, 8, 332, 800}, {{740, 8, 260, 892}, WindowPreviewDrawerSide::trailing}}),
    [](const auto& info) { return std::string(info.param.name); });

// Drawer frames in a trailing area (0, 0) .. (1440, 900) unless given.
struct FrameCase {
    const char* name;
    QRectF icon;
    int windowCount;
    double naturalPerColumn1; // recent activity: this much in one column, half of it per extra column
    double footer;
    WindowPreviewDrawerArea area;
    QRectF expected;
};

class WindowPreviewDrawerFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(WindowPreviewDrawerFrameTest, HangsFromTheIconAndWidensOnlyWhenItMust)
{
    const FrameCase& c = GetParam();
    WindowPreviewRecentActivityExtent recent;
    if (c.naturalPerColumn1 > 0)
        recent = [n = c.naturalPerColumn1](int columns) { return columns == 1 ? n : n / 2; };
    EXPECT_EQ(G::frame(c.icon, c.windowCount, recent, c.footer, c.area), c.expected);
}

const WindowPreviewDrawerArea kGeometryWideArea{{376, 0, 1064, 900}, WindowPreviewDrawerSide::trailing};
// Two columns fit (w = 520 - 20 = 500: floor(508 / 248) = 2).
const WindowPreviewDrawerArea kGeometryTwoColumnArea{{376, 0, 520, 900}, WindowPreviewDrawerSide::trailing};

INSTANTIATE_TEST_SUITE_P(
    Table, WindowPreviewDrawerFrameTest,
    ::testing::Values(
        // Nothing known yet: one column, 202 plus the footer.
        FrameCase{"NoWindowsYet", {20, 600, 40, 40}, 0, 0, 36, kGeometryWideArea, {376, 640 - 238, 260, 238}},
        FrameCase{"NoWindowsCutToRoom", {20, 100, 40, 40}, 0, 0, 0, kGeometryWideArea, {376, 0, 260, 140}},
        FrameCase{"OneWindow", {20, 600, 40, 40}, 1, 0, 0, kGeometryWideArea, {376, 438, 260, 202}},
        FrameCase{"TwoWindowsStacked", {20, 600, 40, 40}, 2, 0, 0, kGeometryWideArea, {376, 232, 260, 408}},
        // 300 pt of room: two columns side by side, one row.
        FrameCase{"TwoWindowsSideBySide", {20, 260, 40, 40}, 2, 0, 0, kGeometryTwoColumnArea, {376, 74, 508, 226}},
        // Five on a screen where two columns fit and nothing fits 300 pt: two columns, cut.
        FrameCase{"FiveCutToRoom", {20, 260, 40, 40}, 5, 0, 0, kGeometryTwoColumnArea, {376, 0, 508, 300}},
        // Recent activity that needs 300 pt in one column but 150 in two widens the drawer.
        FrameCase{"RecentActivityWidens", {20, 460, 40, 40}, 2, 300, 0, kGeometryWideArea, {376, 500 - 376, 508, 376}},
        // The icon above the area: the drawer's top is the area's top.
        FrameCase{"IconAboveArea", {20, 950, 40, 40}, 1, 0, 0, kGeometryWideArea, {376, 698, 260, 202}},
        // Left of the panel the drawer's right edge stays at the area's right edge.
        FrameCase{"LeadingSide", {1200, 600, 40, 40}, 2, 0, 0, {{0, 0, 1092, 900}, WindowPreviewDrawerSide::leading},
                  {832, 232, 260, 408}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPreviewDrawerGeometryTest, CurrentFrameKeepsAnEdgePlacedFurtherOut)
{
    const QRectF icon{20, 600, 40, 40};
    // Already 100 pt further right: stays there, and the columns are measured from there.
    EXPECT_EQ(G::frame(QRectF(476, 100, 260, 300), icon, 1, {}, kGeometryWideArea), QRectF(476, 438, 260, 202));
    // Closer to the panel than the area allows: back to the area's edge.
    EXPECT_EQ(G::frame(QRectF(300, 100, 260, 300), icon, 1, {}, kGeometryWideArea), QRectF(376, 438, 260, 202));
}

struct RecentHeightCase {
    double total;
    double natural;
    int windows;
    double expected;
};

TEST(WindowPreviewDrawerGeometryTest, RecentActivityHeight)
{
    const RecentHeightCase cases[] = {
        {300, 38, 1, 0},    // too short to show
        {300, 200, 1, 98},  // 300 - 20 - 182
        {250, 200, 2, 0},   // 24 left, under 39
        {600, 200, 2, 200}, // its natural height
        {10, 100, 0, 0},    // nothing left at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(G::recentActivityHeight(c.total, c.natural, c.windows), c.expected)
            << c.total << " " << c.natural << " " << c.windows;
}

TEST(WindowPreviewDrawerGeometryTest, NearlyEqualWithinHalfAPoint)
{
    const QRectF r{10, 20, 260, 400};
    EXPECT_TRUE(G::isNearlyEqual(r, r.adjusted(0.4, -0.4, 0.4, 0)));
    EXPECT_FALSE(G::isNearlyEqual(r, r.translated(0.5, 0)));
    EXPECT_FALSE(G::isNearlyEqual(r, r.adjusted(0, 0, 0, 0.6)));
}

// The frame resolution per identifier, on one 1440 x 900 screen (visible up to 875) with the
// panel at (8, 8, 360, 859) and the icon at (20, 600, 40, 40).
platform::Display wpdTestScreen(QRectF frame, QRectF visible, bool primary)
{
    platform::Display d;
    d.frame = frame;
    d.visibleFrame = visible;
    d.isPrimary = primary;
    return d;
}

const QUuid kResolutionWebID = QUuid::fromString(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
const QUuid kResolutionLinkID = QUuid::fromString(QStringLiteral("{2c5f39cb-3fb2-22e3-994f-1127e4ddb538}"));

struct ResolutionCase {
    const char* name;
    QString appID;
    QRectF expected;
};

class WindowPreviewFrameResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(WindowPreviewFrameResolutionTest, EachContentKindHasItsFrame)
{
    WindowPreviewDrawerFrameRequest request;
    request.appID = GetParam().appID;
    request.iconFrame = {20, 600, 40, 40};
    request.screens = {wpdTestScreen({0, 0, 1440, 900}, {0, 0, 1440, 875}, true)};
    request.mainPanelFrame = {8, 8, 360, 859};
    request.windowCount = 3;
    request.recentActivity = [](int) { return 100.0; };
    WindowPreviewDrawerContentMetrics metrics;
    metrics.webShortcut = [](const QUuid& id) -> std::optional<WindowPreviewWebShortcutMetrics> {
        if (id != kResolutionWebID)
            return std::nullopt;
        return WindowPreviewWebShortcutMetrics{2, 20, [](int) { return 60.0; }};
    };
    metrics.webPermissionFooterHeight = [](int tabs) { return tabs > 0 ? 30.0 : 5.0; };
    metrics.linkCardCount = [](const QUuid& id) { return id == kResolutionLinkID ? 1 : 0; };
    metrics.volumeStackContentHeight = [] { return 200.0; };
    metrics.playerStackContentHeight = [] { return 1000.0; };
    metrics.needsScreenRecordingNotice = [](const QString& id) { return id == QStringLiteral("bundle:com.example.Rec"); };

    EXPECT_EQ(R::frame(request, metrics), GetParam().expected);
}

const QString kResolutionWeb = QStringLiteral("quaymark.website.") + kResolutionWebID.toString(QUuid::WithoutBraces);
const QString kResolutionLink = QStringLiteral("quaymark.link.") + kResolutionLinkID.toString(QUuid::WithoutBraces);
const QString kResolutionUnknownWeb = QStringLiteral("quaymark.website.") + kResolutionLinkID.toString(QUuid::WithoutBraces);

INSTANTIATE_TEST_SUITE_P(
    Table, WindowPreviewFrameResolutionTest,
    ::testing::Values(
        // Three windows and 100 pt of recent activity: 3 x 174 + 16 + 52 + 100 = 690 > 632 room,
        // two columns: 2 x 174 + 8 + 52 + 100 = 508.
        ResolutionCase{"Application", QStringLiteral("bundle:com.example.Mail"), {376, 132, 508, 508}},
        // The notice's 36 pt; 726 > 632 in one column, 544 in two.
        ResolutionCase{"ApplicationWithNotice", QStringLiteral("bundle:com.example.Rec"), {376, 96, 508, 544}},
        // One card, no recent activity, whatever the session reports.
        ResolutionCase{"Trash", QStringLiteral("quaymark.utility.trash"), {376, 438, 260, 202}},
        // Other utility identifiers are laid out as applications.
        ResolutionCase{"OtherUtility", QStringLiteral("quaymark.utility.other"), {376, 132, 508, 508}},
        // Grows up from the lower bottom edge (the panel's 8): 200 + 52.
        ResolutionCase{"Volumes", QStringLiteral("quaymark.utility.volumes"), {376, 8, 300, 252}},
        // Hangs from the higher top edge (the panel's 867), cut to the room.
        ResolutionCase{"Players", QStringLiteral("quaymark.utility.players"), {376, 8, 300, 859}},
        // Two pages, closed tabs 60 pt, caption 20 + footer 30: 20 + 30 + 408 + 60 = 518.
        ResolutionCase{"WebShortcut", kResolutionWeb, {376, 122, 260, 518}},
        // No such shortcut: a plain identifier with its windows and a footer for no tabs.
        ResolutionCase{"UnknownWebShortcut", kResolutionUnknownWeb, {376, 127, 508, 513}},
        ResolutionCase{"LinkShortcut", kResolutionLink, {376, 438, 260, 202}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPreviewFrameResolutionTest, RightEdgePanelPutsTheDrawerOnScreenLeftOfIt)
{
    WindowPreviewDrawerFrameRequest request;
    request.appID = QStringLiteral("bundle:com.example.Mail");
    request.iconFrame = {1120, 600, 40, 40};
    request.screens = {wpdTestScreen({0, 0, 1440, 900}, {0, 0, 1440, 875}, true)};
    request.mainPanelFrame = {1100, 8, 332, 859};
    request.windowCount = 1;
    const auto frame = R::frame(request, {});
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, QRectF(832, 438, 260, 202));
    EXPECT_TRUE(QRectF(0, 0, 1440, 875).contains(*frame));
}

TEST(WindowPreviewFrameResolutionTest, ScreenOfIconThenPanelThenPrimary)
{
    const auto left = wpdTestScreen({0, 0, 1440, 900}, {0, 0, 1440, 875}, true);
    const auto right = wpdTestScreen({1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, false);
    const QList<platform::Display> both{left, right};
    EXPECT_EQ(R::screen({1500, 500, 40, 40}, {8, 8, 360, 859}, both)->frame, right.frame);
    EXPECT_EQ(R::screen({-500, 500, 40, 40}, {1448, 8, 360, 859}, both)->frame, right.frame);
    EXPECT_EQ(R::screen({-500, 500, 40, 40}, {-900, 8, 360, 859}, both)->frame, left.frame);
    EXPECT_FALSE(R::screen({0, 0, 40, 40}, {0, 0, 40, 40}, {}).has_value());
    WindowPreviewDrawerFrameRequest request;
    request.iconFrame = {20, 600, 40, 40};
    EXPECT_FALSE(R::frame(request, {}).has_value()) << "no screen, no frame";
}

} // namespace
} // namespace quaymark
