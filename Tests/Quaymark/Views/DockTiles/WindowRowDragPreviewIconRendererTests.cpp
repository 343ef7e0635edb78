#include "Views/DockTiles/WindowRowDragPreviewIconRenderer.hpp"

#include <QColor>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quaymark;

namespace {

struct DragPreviewDrawCase {
    const char* name;
    QSizeF icon;
    double side;
    double scale;
    QRectF expected;
};

class DragPreviewDrawRectTest : public ::testing::TestWithParam<DragPreviewDrawCase> {};

TEST_P(DragPreviewDrawRectTest, DrawsTheIconScaledAndCentredInTheSquare)
{
    const DragPreviewDrawCase& row = GetParam();
    const QRectF rect = WindowRowDragPreviewIconRenderer::drawRect(row.icon, row.side, row.scale);
    EXPECT_NEAR(rect.x(), row.expected.x(), 1e-9);
    EXPECT_NEAR(rect.y(), row.expected.y(), 1e-9);
    EXPECT_NEAR(rect.width(), row.expected.width(), 1e-9);
    EXPECT_NEAR(rect.height(), row.expected.height(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DragPreviewDrawRectTest,
    ::testing::Values(
        // The dock row's 1.22: 58.56 points square, centred at -5.28.
        DragPreviewDrawCase{"dockRowScale", QSizeF(512, 512), 48, 1.22, QRectF(-5.28, -5.28, 58.56, 58.56)},
        // A wide icon fits by its width.
        DragPreviewDrawCase{"wideIcon", QSizeF(200, 100), 40, 1, QRectF(0, 10, 40, 20)},
        // A negative scale draws nothing, centred.
        DragPreviewDrawCase{"negativeScale", QSizeF(64, 64), 32, -2, QRectF(16, 16, 0, 0)},
        // A scale that is not finite counts as 1.
        DragPreviewDrawCase{"infiniteScale", QSizeF(64, 64), 32, std::numeric_limits<double>::infinity(), QRectF(0, 0, 32, 32)},
        DragPreviewDrawCase{"noArea", QSizeF(0, 64), 32, 1, QRectF()}),
    [](const ::testing::TestParamInfo<DragPreviewDrawCase>& info) { return std::string(info.param.name); });

TEST(WindowRowDragPreviewIconRendererTest, IconSizeZeroMakesAOnePointImage)
{
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    const QImage image = WindowRowDragPreviewIconRenderer::renderedImage(icon, 0, 1.22);
    EXPECT_EQ(image.size(), QSize(1, 1));
}

TEST(WindowRowDragPreviewIconRendererTest, TheEnlargedIconIsClippedToARoundedSquare)
{
    QImage icon(512, 512, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(0, 0, 255));
    const QImage image = WindowRowDragPreviewIconRenderer::renderedImage(icon, 48, 1.22);
    ASSERT_EQ(image.size(), QSize(48, 48));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corner is cut by the 6-point radius";
    EXPECT_EQ(qAlpha(image.pixel(47, 47)), 0);
    EXPECT_EQ(image.pixelColor(24, 24), QColor(0, 0, 255)) << "the middle is the icon";
    EXPECT_EQ(image.pixelColor(24, 0), QColor(0, 0, 255)) << "the enlarged icon fills the edges";
}

} // namespace
