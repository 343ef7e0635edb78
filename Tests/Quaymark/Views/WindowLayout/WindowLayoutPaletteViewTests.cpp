#include "Views/WindowLayout/WindowLayoutHoverButtonStyle.hpp"
#include "Views/WindowLayout/WindowLayoutPaletteView.hpp"

#include "Support/X11TestServer.hpp"

#include <QAbstractButton>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Model = WindowLayoutPaletteModel;
using Region = Model::Region;
using Control = Model::Control;
using View = WindowLayoutPaletteView;

View::Configuration landscape(quint32 display = 2)
{
    return {display, false, true, {96, 60}, {1600, 1000}};
}

View::Configuration portrait(quint32 display = 3)
{
    return {display, true, true, {54, 96}, {1000, 1600}};
}

std::optional<Region> regionOf(const QList<Region>& regions, std::optional<WindowLayout> layout, std::optional<WindowLayout> sub,
                               std::optional<Control> control = std::nullopt)
{
    for (const Region& region : regions)
        if (region.layout == layout && region.sub == sub && region.control == control)
            return region;
    return std::nullopt;
}

// A click where the palette's buttons take it.
void clickPalette(View& view, const QPoint& point)
{
    QWidget* target = view.childAt(point);
    ASSERT_NE(target, nullptr) << point.x() << "," << point.y();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&view, point));
}

TEST(WindowLayoutPaletteViewTest, PalettesTakeTheSizesOfTheirTilesAndReportTheirRegions)
{
    Model model;
    model.setCanRestoreSize(true);
    View wide(&model, landscape());
    EXPECT_EQ(wide.sizeHint(), QSize(384, 140));
    const QList<Region> regions = model.regions(2);
    EXPECT_EQ(regions, wide.regions());
    ASSERT_EQ(regions.size(), 2 + 3 + 5) << "two buttons, three tiles, four quarters and the centre";
    EXPECT_EQ(regions[0].control, Control::restore);
    EXPECT_EQ(regions[1].control, Control::more);
    EXPECT_EQ(regions[1].frame, QRectF(346, 14, 24, 24)) << "the more menu at the header's right edge";
    EXPECT_EQ(regions[0].frame, QRectF(318, 14, 24, 24));
    EXPECT_EQ(regionOf(regions, WindowLayout::leftHalf, std::nullopt)->frame, QRectF(14, 50, 112, 76));
    EXPECT_EQ(regionOf(regions, WindowLayout::fill, std::nullopt)->frame, QRectF(136, 50, 112, 76));
    EXPECT_EQ(regionOf(regions, WindowLayout::rightHalf, std::nullopt)->frame, QRectF(258, 50, 112, 76));
    // The screen area of the left tile is 90 x 54 at (25, 61); its top-left spot 18 x 10.8 centred at 25% of it.
    const QRectF topLeft = regionOf(regions, WindowLayout::leftHalf, WindowLayout::topLeft)->frame;
    EXPECT_DOUBLE_EQ(topLeft.center().x(), 25 + 90 * 0.25);
    EXPECT_DOUBLE_EQ(topLeft.center().y(), 61 + 54 * 0.25);
    EXPECT_DOUBLE_EQ(topLeft.width(), 18);

    View tall(&model, portrait());
    EXPECT_EQ(tall.sizeHint(), QSize(268, 420)) << "the header's 240-point minimum decides the width";
    EXPECT_EQ(regionOf(model.regions(3), WindowLayout::topHalf, std::nullopt)->frame, QRectF(99, 50, 70, 112));
    EXPECT_EQ(regionOf(model.regions(3), WindowLayout::bottomHalf, std::nullopt)->frame, QRectF(99, 294, 70, 112));

    model.setCanRestoreSize(false);
    model.setKeepsSize(true);
    EXPECT_FALSE(regionOf(model.regions(2), std::nullopt, std::nullopt, Control::restore)) << "no restore button, no region";
    EXPECT_FALSE(regionOf(model.regions(2), WindowLayout::fill, WindowLayout::center)) << "keep size: no centre spot";
    EXPECT_EQ(model.regions(2).first().frame, QRectF(346, 14, 24, 24));
}

TEST(WindowLayoutPaletteViewTest, TheCaptionFollowsTheControlTheHoverAndTheKeepSizeMode)
{
    Model model;
    model.setAppName(QStringLiteral("Editor"));
    model.setCanRestoreSize(true);
    View view(&model, landscape());
    struct Case {
        const char* name;
        QPointF point;
        bool keepsSize;
        QString caption;
    };
    const Case cases[] = {
        {"nothing under the pointer", {5, 5}, false, QStringLiteral("Editor")},
        {"left tile", {100, 110}, false, QStringLiteral("Left Half")},
        {"top-left spot", {47, 77}, false, QStringLiteral("Top Left Quarter")},
        {"restore button", {330, 26}, false, QStringLiteral("Restore your custom size")},
        {"more button", {358, 26}, false, QStringLiteral("Editor")},
        {"keep size, nothing", {5, 5}, true, QStringLiteral("Keep Size")},
        {"keep size, top-left spot", {47, 77}, true, QStringLiteral("Keep size, in the top left corner")},
        {"keep size, right tile", {300, 100}, true, QStringLiteral("Keep size, on the right")},
    };
    for (const auto& c : cases) {
        model.setKeepsSize(c.keepsSize);
        model.pointerMoved(c.point, 2);
        EXPECT_EQ(view.caption(), c.caption) << c.name;
    }
    model.pointerMoved(QPointF(100, 110), 5);
    EXPECT_EQ(view.caption(), QStringLiteral("Keep Size")) << "the hover of another display is not shown here";
}

TEST(WindowLayoutPaletteViewTest, PreviewsShowTheHoveredSpotOrTheWindowAtItsOwnSize)
{
    Model model;
    View view(&model, landscape());
    const auto options = WindowLayoutOption::options(false, true, false);
    model.pointerMoved(QPointF(47, 77), 2);
    EXPECT_EQ(view.previewRect(options[0]), QRectF(0, 0, 0.5, 0.5)) << "the quarter under the pointer";
    EXPECT_EQ(view.previewRect(options[2]), QRectF(0.5, 0, 0.5, 1)) << "other tiles show their own layout";

    model.setKeepsSize(true);
    model.setWindowSize(QSizeF(800, 600));
    model.pointerMoved(QPointF(300, 100), 2);
    const QRectF right = view.previewRect(options[2]);
    EXPECT_DOUBLE_EQ(right.x(), 0.5);
    EXPECT_DOUBLE_EQ(right.y(), 0.2);
    EXPECT_DOUBLE_EQ(right.width(), 0.5);
    EXPECT_DOUBLE_EQ(right.height(), 0.6);

    View blind(&model, {4, false, false, {96, 60}, {0, 0}});
    EXPECT_EQ(blind.previewRect(options[2]), QRectF(0.5, 0, 0.5, 1)) << "no visible area: the unit rectangle";
}

TEST(WindowLayoutPaletteViewTest, ButtonsCallTheModelOnce)
{
    Model model;
    model.setCanRestoreSize(true);
    QList<std::pair<quint32, WindowLayout>> picks;
    int toggles = 0;
    int restores = 0;
    int settings = 0;
    model.onPick = [&](quint32 display, WindowLayout layout) { picks.append({display, layout}); };
    model.onToggleKeepsSize = [&] { ++toggles; };
    model.onRestoreSize = [&] { ++restores; };
    model.onOpenSettings = [&] { ++settings; };
    View view(&model, landscape());
    view.show();

    model.pointerMoved(QPointF(47, 77), 2);
    clickPalette(view, QPoint(47, 77));
    model.pointerMoved(QPointF(200, 110), 2);
    clickPalette(view, QPoint(200, 110));
    clickPalette(view, QPoint(330, 26));
    EXPECT_EQ(picks, (QList<std::pair<quint32, WindowLayout>>{{2, WindowLayout::topLeft}, {2, WindowLayout::fill}}));
    EXPECT_EQ(restores, 1);

    std::unique_ptr<QMenu> menu(view.buildMoreMenu());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions[0]->isChecked());
    actions[0]->trigger();
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(model.keepsSize()) << "the controller flips the setting, not the menu";
    actions[2]->trigger();
    EXPECT_EQ(settings, 1);
    model.setKeepsSize(true);
    std::unique_ptr<QMenu> again(view.buildMoreMenu());
    EXPECT_TRUE(again->actions()[0]->isChecked());
}

TEST(WindowLayoutPaletteViewTest, OnlyThePalettePointerIsOnIsFullyOpaqueAndPaintsTheHover)
{
    Model model;
    model.setAppName(QStringLiteral("Terminal"));
    model.setCanRestoreSize(true);
    View first(&model, landscape(1));
    View second(&model, landscape(2));
    model.pointerMoved(QPointF(47, 77), 2);
    EXPECT_TRUE(testing::processEventsUntil([&] { return second.currentOpacity() == 1.0; }));
    EXPECT_EQ(first.currentOpacity(), View::kDimmedOpacity);

    // The hovered tile's accent shows in the second palette's left tile only.
    const QImage hovered = second.grab().toImage();
    const QImage plain = first.grab().toImage();
    const qreal ratio = hovered.devicePixelRatio();
    const QPoint leftMargin = (QPointF(18, 90) * ratio).toPoint();
    const QPoint fillMargin = (QPointF(140, 90) * ratio).toPoint();
    EXPECT_NE(hovered.pixelColor(leftMargin), hovered.pixelColor(fillMargin));
    EXPECT_EQ(plain.pixelColor(leftMargin), plain.pixelColor(fillMargin));
    const QString out = qEnvironmentVariable("QUAYMARK_PALETTE_PNG");
    if (!out.isEmpty())
        hovered.save(out);
}

// The spot under the pointer is not drawn over its own preview, the others stay; the header button
// under the pointer gets its ink square and nothing else lights up.
TEST(WindowLayoutPaletteViewTest, TheHoveredHeaderButtonAndSpotShowAsTheyShould)
{
    Model model;
    model.setCanRestoreSize(true);
    View view(&model, landscape());
    const auto grabAt = [&](QPointF pointer) {
        model.pointerMoved(pointer, 2);
        EXPECT_TRUE(testing::processEventsUntil([&] { return view.currentOpacity() == 1.0; }));
        return view.grab().toImage();
    };
    const auto at = [](const QImage& image, QPointF point) { return image.pixelColor((point * image.devicePixelRatio()).toPoint()); };

    // The left tile's screen area is 90 x 54 at (25, 61); its top-left spot is at (47.5, 74.5), its
    // bottom-left one at (47.5, 101.5).
    const QImage onSpot = grabAt(QPointF(47, 77));
    EXPECT_EQ(at(onSpot, {47.5, 74.5}), at(onSpot, {35, 66})) << "the hovered spot vanishes into the quarter it previews";
    EXPECT_NE(at(onSpot, {47.5, 101.5}), at(onSpot, {35, 96})) << "the other spot is still drawn";

    const QImage plain = grabAt(QPointF(5, 5));
    const QImage onRestore = grabAt(QPointF(330, 26));
    EXPECT_EQ(view.caption(), QStringLiteral("Restore your custom size"));
    EXPECT_NE(at(onRestore, {320, 26}), at(plain, {320, 26})) << "the restore button's square shows its ink";
    EXPECT_EQ(at(onRestore, {348, 26}), at(plain, {348, 26})) << "the more menu stays plain";
    EXPECT_EQ(at(onRestore, {18, 90}), at(plain, {18, 90})) << "no tile lights up";
    const QImage onMore = grabAt(QPointF(358, 26));
    EXPECT_NE(at(onMore, {348, 26}), at(plain, {348, 26})) << "the more menu's square shows its ink";
    EXPECT_EQ(at(onMore, {320, 26}), at(plain, {320, 26}));
}

} // namespace
} // namespace quaymark

namespace quaymark {
namespace {

TEST(WindowLayoutHoverButtonStyleTest, InkShowsBehindTheLabelOnlyWhileHoveredOrPressed)
{
    const WindowLayoutHoverButtonStyle style{WindowLayoutColors::forScheme(true)};
    struct Case {
        bool hovered, pressed;
        int alpha;
    };
    // White ink at 0.12 in the dark scheme.
    const Case cases[] = {{false, false, 0}, {true, false, 31}, {false, true, 31}, {true, true, 31}};
    for (const auto& c : cases) {
        QImage image(40, 24, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        style.paintBackground(painter, QRectF(0, 0, 40, 24), c.hovered, c.pressed);
        painter.end();
        EXPECT_NEAR(image.pixelColor(20, 12).alpha(), c.alpha, 1) << "hovered " << c.hovered << " pressed " << c.pressed;
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corners are rounded off";
    }
}

TEST(WindowLayoutColorsTest, TheSchemesTakeTheirOwnInkAndHoverStrength)
{
    const WindowLayoutColors dark = WindowLayoutColors::forScheme(true);
    const WindowLayoutColors light = WindowLayoutColors::forScheme(false);
    EXPECT_EQ(dark.ink, QColor(Qt::white));
    EXPECT_EQ(light.ink, QColor(Qt::black));
    EXPECT_DOUBLE_EQ(dark.hoverStrength, 0.5);
    EXPECT_DOUBLE_EQ(light.hoverStrength, 0.3);
    EXPECT_NEAR(dark.background.alphaF(), 0.9, 0.01);
    EXPECT_NEAR(light.secondaryText.alphaF(), 0.55, 0.01);
}

} // namespace
} // namespace quaymark
