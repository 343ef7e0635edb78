#include "Views/Panel/PanelSurfaceBackground.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkGlassToneView.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

QImage surfaceDrawing(QWidget& surface)
{
    QImage image(surface.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    surface.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(PanelSurfaceBackgroundTest, TheMaterialAndTheToneFillTheSurfaceAndFollowItsSize)
{
    PanelSurfaceBackground surface;
    surface.resize(120, 44);
    surface.show();
    const QList<QWidget*> children = surface.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children.first(), surface.materialView()) << "the material at the bottom";
    EXPECT_EQ(children.last(), surface.toneView()) << "the tone above it";
    for (const QSize size : {QSize(120, 44), QSize(44, 44), QSize(300, 80)}) {
        surface.resize(size);
        EXPECT_EQ(surface.materialView()->geometry(), surface.rect());
        EXPECT_EQ(surface.toneView()->geometry(), surface.rect());
    }
    // A click goes through the tone to what lies below it.
    EXPECT_TRUE(surface.toneView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(surface.childAt(QPoint(10, 10)), surface.materialView());
}

TEST(PanelSurfaceBackgroundTest, SwitchingTheAppearanceRetintsTheSameSurface)
{
    QuaymarkAppearance& appearance = QuaymarkAppearance::shared();
    const QuaymarkTheme before = appearance.theme();
    PanelSurfaceBackground surface;
    surface.resize(60, 60);
    QWidget* material = surface.materialView();

    appearance.applyTheme(QuaymarkTheme::light);
    const QColor light = surfaceDrawing(surface).pixelColor(30, 30);
    appearance.applyTheme(QuaymarkTheme::dark);
    const QColor dark = surfaceDrawing(surface).pixelColor(30, 30);
    appearance.applyTheme(before);

    EXPECT_EQ(surface.materialView(), material) << "not rebuilt";
    EXPECT_GT(light.lightness(), 200);
    EXPECT_LT(dark.lightness(), 80);
    // Nearly opaque: the material at 0.99 with the tone over it.
    EXPECT_GT(light.alpha(), 200);
    EXPECT_GT(dark.alpha(), 200);
}

} // namespace
} // namespace quaymark
