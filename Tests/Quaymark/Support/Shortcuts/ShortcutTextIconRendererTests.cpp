#include "Support/Shortcuts/ShortcutTextIconRenderer.hpp"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(ShortcutTextIconRenderer, ColorReadsSixHexDigitsAndFallsBackToTheDefaultBlue)
{
    struct Case {
        const char* text;
        QRgb expected;
    };
    const Case cases[] = {
        {"ff0000", qRgb(255, 0, 0)},    {"00Ff7f", qRgb(0, 255, 127)}, {"+00ff00", qRgb(0, 255, 0)},
        {"FF3274DF", qRgb(0x32, 0x74, 0xDF)}, // bits above 24 are dropped
        {"1", qRgb(0, 0, 1)},           {"000000003274df", qRgb(0x32, 0x74, 0xDF)},
        {"#FF0000", qRgb(0x32, 0x74, 0xDF)}, {"red", qRgb(0x32, 0x74, 0xDF)},  {"", qRgb(0x32, 0x74, 0xDF)},
        {"+", qRgb(0x32, 0x74, 0xDF)},       {" ff0000", qRgb(0x32, 0x74, 0xDF)},
        {"1ff000000", qRgb(0x32, 0x74, 0xDF)}, // more than 32 bits
        {"0x ff", qRgb(0x32, 0x74, 0xDF)},
    };
    for (const Case& c : cases) {
        const QColor color = ShortcutTextIconRenderer::color(QString::fromUtf8(c.text));
        EXPECT_EQ(color.rgba(), c.expected) << c.text;
        EXPECT_EQ(color.spec(), QColor::Rgb) << c.text;
    }
}

TEST(ShortcutTextIconRenderer, WideTextShrinksUntilItFitsAndShortTextKeepsTheLargestSize)
{
    const QFont single = ShortcutTextIconRenderer::fittedFont(QStringLiteral("W"));
    EXPECT_EQ(single.pixelSize(), ShortcutTextIconRenderer::kLargestFontSize);

    const QString wide = QStringLiteral("WWWW");
    const QFont fitted = ShortcutTextIconRenderer::fittedFont(wide);
    ASSERT_LT(fitted.pixelSize(), ShortcutTextIconRenderer::kLargestFontSize);
    ASSERT_GE(fitted.pixelSize(), ShortcutTextIconRenderer::kSmallestFontSize);
    EXPECT_EQ(fitted.weight(), QFont::DemiBold);
    if (fitted.pixelSize() > ShortcutTextIconRenderer::kSmallestFontSize) {
        EXPECT_LE(QFontMetricsF(fitted).horizontalAdvance(wide), ShortcutTextIconRenderer::kWidestText);
    }
    QFont larger = fitted;
    larger.setPixelSize(fitted.pixelSize() + 1);
    EXPECT_GT(QFontMetricsF(larger).horizontalAdvance(wide), ShortcutTextIconRenderer::kWidestText);

    // Far too wide text stops at the smallest size.
    EXPECT_EQ(ShortcutTextIconRenderer::fittedFont(QString(40, u'W')).pixelSize(), ShortcutTextIconRenderer::kSmallestFontSize);
}

TEST(ShortcutTextIconRenderer, ImagesAreSharedByColourAndNormalisedText)
{
    const QImage hello = ShortcutTextIconRenderer::image({QStringLiteral("Hello"), QStringLiteral("ff0000")});
    const QImage helloThere = ShortcutTextIconRenderer::image({QStringLiteral("Hello there"), QStringLiteral("ff0000")});
    const QImage otherColour = ShortcutTextIconRenderer::image({QStringLiteral("Hello"), QStringLiteral("00ff00")});
    EXPECT_EQ(hello.cacheKey(), helloThere.cacheKey());
    EXPECT_NE(hello.cacheKey(), otherColour.cacheKey());
    EXPECT_EQ(ShortcutTextIconRenderer::cacheKey({QStringLiteral(" ab\ncd "), QStringLiteral("3274DF")}), QStringLiteral("3274DF:abcd"));

    EXPECT_EQ(hello.size(), QSize(128, 128));
    EXPECT_EQ(hello.pixelColor(64, 4), QColor(255, 0, 0));      // the square's fill
    EXPECT_EQ(hello.pixelColor(1, 1).alpha(), 0);                // outside the rounded corner
    bool white = false;
    for (int x = 0; x < 128 && !white; ++x) {
        for (int y = 40; y < 90 && !white; ++y)
            white = hello.pixelColor(x, y) == QColor(Qt::white);
    }
    EXPECT_TRUE(white);

    const QImage empty = ShortcutTextIconRenderer::image({QString(), QStringLiteral("not a colour")});
    for (int x = 20; x < 108; x += 11) {
        for (int y = 20; y < 108; y += 11)
            EXPECT_EQ(empty.pixelColor(x, y), QColor(0x32, 0x74, 0xDF));
    }
}

TEST(ShortcutTextIconRenderer, TheCacheHoldsAtMostItsLimit)
{
    for (int i = 0; i < ShortcutTextIconRenderer::kCacheLimit + 40; ++i)
        (void)ShortcutTextIconRenderer::image({QString::number(i), QStringLiteral("123456")});
    EXPECT_LE(ShortcutTextIconRenderer::cachedCount(), ShortcutTextIconRenderer::kCacheLimit);
    EXPECT_GT(ShortcutTextIconRenderer::cachedCount(), 0);
}

} // namespace
