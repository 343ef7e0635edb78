#include "Views/AppLibrary/ApplicationDrawerGridGeometry.hpp"
#include "Views/AppLibrary/ApplicationDrawerGridHoverSignature.hpp"
#include "Views/AppLibrary/ApplicationDrawerGridPressTracker.hpp"

#include <gtest/gtest.h>

#include <ostream>

using namespace quaymark;

namespace {

ApplicationDrawerGridSubsectionInfo gridSubsection(const char* id, const char* title, int start, int count)
{
    return {QString::fromLatin1(id), QString::fromLatin1(title), start, count, std::nullopt};
}

struct CellCase {
    const char* description;
    ApplicationDrawerGridMetrics metrics;
    QList<ApplicationDrawerGridSubsectionInfo> subsections;
    int appCount;
    int index;
    QRectF cell;
    QRectF icon;
};

void PrintTo(const CellCase& c, std::ostream* out) { *out << c.description; }

class GridCellGeometry : public ::testing::TestWithParam<CellCase> {};

TEST_P(GridCellGeometry, CellAndIconSquareFollowTheMetricsAndSubsections)
{
    const auto& c = GetParam();
    const ApplicationDrawerGridGeometry geometry(c.metrics, c.subsections, c.appCount);
    EXPECT_EQ(geometry.rectForItem(c.index), c.cell) << c.description;
    if (!c.cell.isNull()) {
        EXPECT_EQ(geometry.iconRect(c.cell), c.icon) << c.description;
    }
}

ApplicationDrawerGridMetrics fourColumns(bool titles = false)
{
    ApplicationDrawerGridMetrics m;
    m.columnCount = 4;
    m.showsTitle = titles;
    return m;
}

ApplicationDrawerGridMetrics noColumns()
{
    ApplicationDrawerGridMetrics m;
    m.columnCount = 0;
    return m;
}

ApplicationDrawerGridMetrics titledTall()
{
    ApplicationDrawerGridMetrics m;
    m.columnCount = 3;
    m.itemWidth = 80;
    m.itemHeight = 96;
    m.iconSize = 60;
    m.showsTitle = true;
    m.titleFontSize = 11; // title block 16: free = 96 - 60 - 26 = 10
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridCellGeometry,
    ::testing::Values(
        CellCase{"plain grid, first cell", fourColumns(), {}, 10, 0, QRectF(0, 0, 54, 54), QRectF(3, 3, 48, 48)},
        CellCase{"plain grid wraps after four", fourColumns(), {}, 10, 5, QRectF(60, 58, 54, 54), QRectF(63, 61, 48, 48)},
        CellCase{"a column count of 0 is one column", noColumns(), {}, 3, 2, QRectF(0, 116, 54, 54), QRectF(3, 119, 48, 48)},
        CellCase{"titled cell: half the free space above the icon", titledTall(), {}, 4, 4, QRectF(86, 100, 80, 96),
                 QRectF(96, 105, 60, 60)},
        CellCase{"first titled subsection starts its rows at 30", fourColumns(), {gridSubsection("a", "Week", 0, 5)}, 8, 0,
                 QRectF(0, 30, 54, 54), QRectF(3, 33, 48, 48)},
        CellCase{"second titled subsection at 30 + 112 + 14 + 22", fourColumns(),
                 {gridSubsection("a", "Week", 0, 5), gridSubsection("b", "Month", 5, 3)}, 8, 5, QRectF(0, 178, 54, 54),
                 QRectF(3, 181, 48, 48)},
        CellCase{"untitled first subsection starts at 0", fourColumns(), {gridSubsection("a", "", 0, 2), gridSubsection("b", "Older", 2, 2)},
                 4, 2, QRectF(0, 14 + 54 + 16 + 6, 54, 54), QRectF(3, 93, 48, 48)},
        CellCase{"an index in no visible subsection has the zero rectangle", fourColumns(),
                 {gridSubsection("a", "Week", 0, 2), gridSubsection("gone", "Past", 9, 3)}, 4, 3, QRectF(), QRectF()}));

TEST(GridSupplementaryLayout, OnlySubsectionsWithCellsInsideTheAppsAreLaidOut)
{
    const QList<ApplicationDrawerGridSubsectionInfo> subsections{gridSubsection("empty", "Empty", 0, 0), gridSubsection("neg", "Neg", -1, 2),
                                                                 gridSubsection("ok", "Ok", 0, 3), gridSubsection("past", "Past", 3, 2)};
    const auto visible = ApplicationDrawerGridSupplementaryLayout::visibleSubsections(subsections, 3);
    ASSERT_EQ(visible.size(), 1);
    EXPECT_EQ(visible.front().id, QStringLiteral("ok"));
    const ApplicationDrawerGridGeometry geometry(fourColumns(), subsections, 3);
    // The first entry decides the top margin even though it is not visible.
    ASSERT_EQ(geometry.subsectionLayouts().size(), 1);
    EXPECT_EQ(geometry.subsectionLayouts().front().labelRect, QRectF(0, 8, 0, 16));
    EXPECT_EQ(geometry.subsectionLayouts().front().gridY, 30);
    // Hidden subsections still answer for their indices.
    EXPECT_EQ(geometry.subsectionInfo(4)->id, QStringLiteral("past"));
    EXPECT_EQ(geometry.subsectionInfo(0)->id, QStringLiteral("neg"));
    EXPECT_FALSE(geometry.subsectionInfo(7).has_value());
    EXPECT_EQ(geometry.contentHeight(), 30 + 54);
}

struct HitCase {
    const char* description;
    bool withSubsections;
    QPointF point;
    std::optional<int> index;
};

void PrintTo(const HitCase& c, std::ostream* out) { *out << c.description; }

class GridHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(GridHitTest, APointHitsTheCellUnderItAndTheGapsHitNothing)
{
    const auto& c = GetParam();
    const QList<ApplicationDrawerGridSubsectionInfo> subsections =
        c.withSubsections ? QList{gridSubsection("a", "", 0, 5)} : QList<ApplicationDrawerGridSubsectionInfo>{};
    const ApplicationDrawerGridGeometry geometry(fourColumns(), subsections, 5);
    EXPECT_EQ(geometry.indexAt(c.point), c.index) << c.description;
}

INSTANTIATE_TEST_SUITE_P(Table, GridHitTest,
                         ::testing::Values(HitCase{"plain: first cell", false, QPointF(10, 10), 0},
                                           HitCase{"plain: the column gap", false, QPointF(56, 10), std::nullopt},
                                           HitCase{"plain: the row gap", false, QPointF(10, 55), std::nullopt},
                                           HitCase{"plain: second row", false, QPointF(10, 60), 4},
                                           HitCase{"plain: past the last app", false, QPointF(70, 60), std::nullopt},
                                           HitCase{"plain: right of the last column", false, QPointF(300, 10), std::nullopt},
                                           HitCase{"plain: above the grid", false, QPointF(10, -1), std::nullopt},
                                           HitCase{"subsections: the column gap hits nothing as well", true, QPointF(56, 10), std::nullopt},
                                           HitCase{"subsections: second cell", true, QPointF(61, 0), 1},
                                           HitCase{"subsections: the right edge belongs to the gap", true, QPointF(54, 10),
                                                   std::nullopt}));

TEST(GridPixelAlignment, EdgesSnapToTheDevicePixelsHalvesAwayFromZero)
{
    EXPECT_EQ(pixelAlignedRect(QRectF(0.2, 0.25, 10.1, 3.3), 2), QRectF(0, 0.5, 10.5, 3));
    EXPECT_EQ(pixelAlignedRect(QRectF(0.5, -0.5, 1, 1), 1), QRectF(1, -1, 1, 2));
    EXPECT_EQ(pixelAlignedRect(QRectF(1.4, 1.6, 2, 2), 0), QRectF(1.5, 1.5, 2, 2)) << "no scale counts as 2";
}

TEST(GridMetrics, TheTitleBlockIsNeverLowerThan14)
{
    ApplicationDrawerGridMetrics m;
    m.titleFontSize = 6;
    EXPECT_EQ(m.titleBlockHeight(), 14);
    m.titleFontSize = 12.2;
    EXPECT_EQ(m.titleBlockHeight(), 18);
}

TEST(GridHoverSignature, IconIdentityAndLockCountButLightsAndNewFlagsDoNot)
{
    ApplicationDrawerGridApp cell;
    cell.app.id = QStringLiteral("bundle:a");
    cell.app.name = QStringLiteral("A");
    const ApplicationDrawerGridMetrics metrics;
    const auto base = ApplicationDrawerGridHoverSignature::make(metrics, {}, {cell});

    auto lit = cell;
    lit.lightState = RunningStatusLightState::running();
    lit.isNew = true;
    EXPECT_EQ(ApplicationDrawerGridHoverSignature::make(metrics, {}, {lit}), base);

    auto locked = cell;
    locked.isLocked = true;
    EXPECT_NE(ApplicationDrawerGridHoverSignature::make(metrics, {}, {locked}), base);

    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    auto withIcon = cell;
    withIcon.app.icon = picture;
    const auto first = ApplicationDrawerGridHoverSignature::make(metrics, {}, {withIcon});
    EXPECT_NE(first, base);
    auto sameObject = withIcon; // a copy shares the image
    EXPECT_EQ(ApplicationDrawerGridHoverSignature::make(metrics, {}, {sameObject}), first);
    auto samePicture = withIcon;
    samePicture.app.icon = picture.copy(); // another object with the same picture
    EXPECT_NE(ApplicationDrawerGridHoverSignature::make(metrics, {}, {samePicture}), first);
}

struct PressCase {
    const char* description;
    std::optional<QString> pressedOn;
    QList<QPointF> moves;            // after the press at (10, 10)
    std::optional<QString> dragged;  // the drag the moves start
    QPointF release;
    std::optional<QString> releasedOn;
    std::optional<QString> clicked;
};

void PrintTo(const PressCase& c, std::ostream* out) { *out << c.description; }

class GridPressMachine : public ::testing::TestWithParam<PressCase> {};

TEST_P(GridPressMachine, ClickWithinThreePointsDragPastThem)
{
    const auto& c = GetParam();
    ApplicationDrawerGridPressTracker tracker;
    tracker.press(QPointF(10, 10), c.pressedOn);
    EXPECT_EQ(tracker.state(), ApplicationDrawerGridPressTracker::State::pressed);
    std::optional<QString> dragged;
    for (const QPointF& move : c.moves) {
        if (const auto candidate = tracker.dragCandidate(move)) {
            EXPECT_FALSE(dragged.has_value()) << c.description << ": one drag per press";
            dragged = candidate;
            tracker.beginDrag();
        }
    }
    EXPECT_EQ(dragged, c.dragged) << c.description;
    EXPECT_EQ(tracker.release(c.release, c.releasedOn), c.clicked) << c.description;
    EXPECT_EQ(tracker.state(), ApplicationDrawerGridPressTracker::State::idle);
}

const QString kA = QStringLiteral("bundle:a");
const QString kB = QStringLiteral("bundle:b");

INSTANTIATE_TEST_SUITE_P(
    Table, GridPressMachine,
    ::testing::Values(PressCase{"still press", kA, {}, std::nullopt, QPointF(10, 10), kA, kA},
                      PressCase{"moved exactly 3 points", kA, {QPointF(13, 10)}, std::nullopt, QPointF(13, 10), kA, kA},
                      PressCase{"3.5 points starts a drag", kA, {QPointF(13.5, 10)}, kA, QPointF(13.5, 10), kA, std::nullopt},
                      PressCase{"out and back starts the drag on the way", kA, {QPointF(20, 20), QPointF(30, 30), QPointF(10, 10)}, kA,
                                QPointF(10, 10), kA, std::nullopt},
                      PressCase{"released over another icon", kA, {}, std::nullopt, QPointF(11, 10), kB, std::nullopt},
                      PressCase{"pressed on the empty area", std::nullopt, {QPointF(40, 40)}, std::nullopt, QPointF(10, 10), std::nullopt,
                                std::nullopt},
                      PressCase{"diagonal 2.9 points", kA, {QPointF(12.05, 12.05)}, std::nullopt, QPointF(12.05, 12.05), kA, kA}));

TEST(GridPressMachine, AResetEndsThePressWithoutClickOrDrag)
{
    ApplicationDrawerGridPressTracker tracker;
    tracker.press(QPointF(0, 0), kA);
    tracker.reset();
    EXPECT_EQ(tracker.state(), ApplicationDrawerGridPressTracker::State::idle);
    EXPECT_FALSE(tracker.dragCandidate(QPointF(40, 40)).has_value());
    EXPECT_FALSE(tracker.release(QPointF(0, 0), kA).has_value());
}

} // namespace
