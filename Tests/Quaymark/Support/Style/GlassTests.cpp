#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkGlassEffectView.hpp"

#include <gtest/gtest.h>

#include <QLabel>

using namespace quaymark;

namespace {

TEST(QuaymarkGlassMaterialTest, ToneFollowsTheScheme)
{
    const QColor dark = QuaymarkGlassMaterial::tone({.dark = true});
    EXPECT_NEAR(dark.redF() * 255, 28, 0.01);
    EXPECT_NEAR(dark.blueF() * 255, 30, 0.01);
    EXPECT_NEAR(dark.alphaF(), 0.46, 0.001);
    const QColor light = QuaymarkGlassMaterial::tone({.dark = false});
    EXPECT_EQ(light.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(light.alphaF(), 0.01, 0.001);
    // The materials are translucent in both schemes.
    for (bool isDark : {false, true})
        for (auto kind : {QuaymarkGlassMaterial::Kind::popover, QuaymarkGlassMaterial::Kind::hudWindow}) {
            const QColor fill = QuaymarkGlassMaterial::fill(kind, {.dark = isDark});
            EXPECT_GT(fill.alphaF(), 0.5);
            EXPECT_LT(fill.alphaF(), 1.0);
            EXPECT_EQ(fill.lightness() < 128, isDark);
        }
}

QImage grab(QWidget& widget)
{
    QImage canvas(widget.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    widget.render(&canvas, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return canvas;
}

TEST(QuaymarkGlassEffectViewTest, ContentFillsARoundedSurfaceThatRetintsInPlace)
{
    auto* content = new QLabel("content");
    QuaymarkGlassEffectView glass(content, 28);
    glass.resize(200, 120);
    glass.show();
    EXPECT_EQ(content->parentWidget(), &glass);
    EXPECT_EQ(content->geometry(), glass.rect());
    EXPECT_EQ(glass.surfaceCornerRadius(), 28);

    auto& appearance = QuaymarkAppearance::shared();
    appearance.applyTheme(QuaymarkTheme::light);
    const QImage light = grab(glass);
    EXPECT_EQ(light.pixelColor(1, 1).alpha(), 0); // outside the rounded corner
    EXPECT_GT(light.pixelColor(100, 110).alpha(), 0);
    appearance.applyTheme(QuaymarkTheme::dark);
    const QImage dark = grab(glass);
    EXPECT_LT(dark.pixelColor(100, 110).lightness(), light.pixelColor(100, 110).lightness());
    appearance.applyTheme(QuaymarkTheme::system);
}

TEST(QuaymarkGlassEffectViewTest, PopupSurfaceUsesItsRadiusAndTint)
{
    QuaymarkPopupSurface popup(new QWidget);
    EXPECT_EQ(popup.surfaceCornerRadius(), 22);
    EXPECT_EQ(popup.kind(), QuaymarkGlassMaterial::Kind::hudWindow);
    auto& appearance = QuaymarkAppearance::shared();
    appearance.setAccent(QColor(255, 45, 85));
    appearance.applyTheme(QuaymarkTheme::dark);
    EXPECT_EQ(popup.palette().color(QPalette::Highlight), QColor(255, 45, 85));
    appearance.applyTheme(QuaymarkTheme::system);
    appearance.setAccent(QColor());
}

} // namespace
