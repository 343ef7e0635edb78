#include "Models/WindowLayout/WindowLayoutPaletteModel.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Model = WindowLayoutPaletteModel;
using Control = Model::Control;
using Hover = Model::Hover;
using Region = Model::Region;

// The regions of a landscape palette with quarters and the restore button, as its view reports
// them: header buttons, then each tile followed by its spots.
QList<Region> landscapeRegions()
{
    return {
        {{300, 14, 24, 24}, std::nullopt, std::nullopt, Control::restore},
        {{328, 14, 24, 24}, std::nullopt, std::nullopt, Control::more},
        {{14, 50, 112, 76}, WindowLayout::leftHalf, std::nullopt, std::nullopt},
        {{33, 63, 18, 11}, WindowLayout::leftHalf, WindowLayout::topLeft, std::nullopt},
        {{33, 101, 18, 11}, WindowLayout::leftHalf, WindowLayout::bottomLeft, std::nullopt},
        {{136, 50, 112, 76}, WindowLayout::fill, std::nullopt, std::nullopt},
        {{181, 76, 22, 14}, WindowLayout::fill, WindowLayout::center, std::nullopt},
        {{258, 50, 112, 76}, WindowLayout::rightHalf, std::nullopt, std::nullopt},
    };
}

class WindowLayoutPaletteModelTest : public ::testing::Test {
protected:
    WindowLayoutPaletteModelTest()
    {
        model.setRegions(2, landscapeRegions());
        model.setRegions(1, landscapeRegions());
        model.onPick = [this](quint32 display, WindowLayout layout) { picks.append({display, layout}); };
    }

    Model model;
    QList<std::pair<quint32, WindowLayout>> picks;
};

TEST_F(WindowLayoutPaletteModelTest, ThePointerPicksSpotsOverTilesOverButtons)
{
    struct Case {
        const char* name;
        QPointF point;
        std::optional<Hover> hover;
        std::optional<Control> control;
    };
    const Case cases[] = {
        {"top-left spot", {40, 70}, Hover{2, WindowLayout::leftHalf, WindowLayout::topLeft}, std::nullopt},
        {"left tile off its spots", {90, 90}, Hover{2, WindowLayout::leftHalf, std::nullopt}, std::nullopt},
        {"centre spot", {190, 80}, Hover{2, WindowLayout::fill, WindowLayout::center}, std::nullopt},
        {"restore button", {310, 20}, std::nullopt, Control::restore},
        {"more button", {340, 20}, std::nullopt, Control::more},
        {"right edge of the left tile belongs to the gap", {126, 90}, std::nullopt, std::nullopt},
        {"left edge of the fill tile belongs to it", {136, 90}, Hover{2, WindowLayout::fill, std::nullopt}, std::nullopt},
        {"header off the buttons", {100, 20}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        model.pointerMoved(c.point, 2);
        EXPECT_EQ(model.hover(), c.hover) << c.name;
        EXPECT_EQ(model.hoveredControl(), c.control) << c.name;
        EXPECT_EQ(model.currentDisplayID(), 2u) << c.name;
    }
}

TEST_F(WindowLayoutPaletteModelTest, APickAppliesTheSpotUnderThePointerOnlyForItsOwnTileAndDisplay)
{
    model.pointerMoved(QPointF(40, 70), 2);
    model.pick(WindowLayout::leftHalf, 2);
    model.pick(WindowLayout::rightHalf, 2);
    model.pick(WindowLayout::leftHalf, 1);
    model.pointerMoved(QPointF(90, 90), 2);
    model.pick(WindowLayout::leftHalf, 2);
    model.pointerMoved(QPointF(190, 80), 2);
    model.pick(WindowLayout::fill, 2);
    const QList<std::pair<quint32, WindowLayout>> expected{{2, WindowLayout::topLeft},
                                                           {2, WindowLayout::rightHalf},
                                                           {1, WindowLayout::leftHalf},
                                                           {2, WindowLayout::leftHalf},
                                                           {2, WindowLayout::center}};
    EXPECT_EQ(picks, expected);
}

TEST_F(WindowLayoutPaletteModelTest, LeavingClearsOnlyTheDisplaysOwnHover)
{
    model.pointerMoved(QPointF(90, 90), 2);
    model.pointerMoved(std::nullopt, 1);
    EXPECT_EQ(model.hover(), (Hover{2, WindowLayout::leftHalf, std::nullopt})) << "another display's leaving";
    model.pointerMoved(std::nullopt, 2);
    EXPECT_EQ(model.hover(), std::nullopt);
    EXPECT_EQ(model.currentDisplayID(), 2u);

    model.pointerMoved(QPointF(310, 20), 2);
    ASSERT_EQ(model.hoveredControl(), Control::restore);
    model.pointerMoved(std::nullopt, 1);
    EXPECT_EQ(model.hoveredControl(), Control::restore) << "display 1 is not the current one";
    model.pointerMoved(std::nullopt, 2);
    EXPECT_EQ(model.hoveredControl(), std::nullopt);
}

TEST_F(WindowLayoutPaletteModelTest, ADisplayThatReportedNoRegionsStillBecomesCurrent)
{
    model.pointerMoved(QPointF(40, 70), 7);
    EXPECT_EQ(model.currentDisplayID(), 7u);
    EXPECT_EQ(model.hover(), std::nullopt);
    EXPECT_EQ(model.hoveredControl(), std::nullopt);
}

TEST_F(WindowLayoutPaletteModelTest, AnUnchangedTargetAnnouncesNothing)
{
    QSignalSpy changes(&model, &Model::changed);
    model.pointerMoved(QPointF(40, 70), 2);
    const qsizetype afterFirst = changes.size();
    EXPECT_GT(afterFirst, 0);
    model.pointerMoved(QPointF(40, 70), 2);
    model.pointerMoved(QPointF(41, 71), 2);
    model.setKeepsSize(false);
    model.setAppName(QString());
    model.setWindowSize(std::nullopt);
    EXPECT_EQ(changes.size(), afterFirst);
    model.setKeepsSize(true);
    EXPECT_EQ(changes.size(), afterFirst + 1);
}

TEST(WindowLayoutPaletteRegionTest, ContainsItsLeftAndTopEdgesOnly)
{
    const QRectF r(10, 10, 20, 20);
    EXPECT_TRUE(Model::regionContains(r, {10, 10}));
    EXPECT_TRUE(Model::regionContains(r, {29.9, 29.9}));
    EXPECT_FALSE(Model::regionContains(r, {30, 15}));
    EXPECT_FALSE(Model::regionContains(r, {15, 30}));
    EXPECT_FALSE(Model::regionContains(QRectF(10, 10, 0, 20), {10, 15}));
}

} // namespace
} // namespace quaymark
