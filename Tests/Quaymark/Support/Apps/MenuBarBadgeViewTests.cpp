#include "Support/Apps/MenuBarBadgeLayout.hpp"
#include "Support/Apps/MenuBarBadgeView.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

using namespace quaymark;

namespace {

RunningAppInfo app(const QString& id, int count, bool running = true, const QString& name = QStringLiteral("App"))
{
    RunningAppInfo info;
    info.id = id;
    info.name = name;
    info.notificationBadgeCount = count;
    info.isRunning = running;
    return info;
}

// Every count text measures as 7 points per character.
double fixedWidth(const QString& text)
{
    return 7.0 * double(text.size());
}

bool isDrawn(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 40;
}

// Whether anything is drawn in the columns [from, to) of the image.
bool columnsHaveInk(const QImage& image, int from, int to)
{
    for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (isDrawn(image, x, y))
                return true;
    return false;
}

TEST(MenuBarBadgeLayout, ShowsRunningBadgedApplicationsInOrderWithCappedCounts)
{
    const QList<RunningAppInfo> apps{app("a", 3), app("kept", 8, false), app("zero", 0), app("b", 100), app("c", 99)};
    const auto shown = MenuBarBadgeLayout::shownApps(apps);
    QStringList ids;
    for (const auto& a : shown)
        ids << a.id;
    EXPECT_EQ(ids, (QStringList{"a", "b", "c"}));
    const auto items = MenuBarBadgeLayout::items(shown, fixedWidth);
    EXPECT_EQ(items[0].countText, "3");
    EXPECT_EQ(items[1].countText, "99+");
    EXPECT_EQ(items[2].countText, "99");
}

TEST(MenuBarBadgeLayout, WidthsOfTheStrip)
{
    using Items = QList<MenuBarBadgeLayout::Item>;
    struct Case {
        const char* what;
        Items items;
        double width;
    };
    const QList<Case> cases{
        {"glyph alone", {}, 26},
        {"one item, 7-point count", {{"a", "3", 7}}, 29 + 7 + 23},
        {"fractional count width rounds up", {{"a", "3", 6.2}}, 29 + 7 + 23},
        {"two items and a gap", {{"a", "3", 7}, {"b", "99+", 21}}, 29 + (7 + 23) + (21 + 23) + 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarBadgeLayout::width(c.items), c.width) << c.what;
}

TEST(MenuBarBadgeLayout, ClickAreasCoverIconAndCountOnly)
{
    const QList<MenuBarBadgeLayout::Item> items{{"a", "3", 7}, {"b", "12", 14}};
    const QSizeF size(MenuBarBadgeLayout::width(items), 22);
    // a: [29, 59), gap [59, 64), b: [64, 101)
    struct Case {
        double x;
        std::optional<QString> id;
    };
    const QList<Case> cases{
        {2, std::nullopt},    // the glyph
        {23.5, std::nullopt}, // the separator
        {28.9, std::nullopt}, {29, "a"}, {58.9, "a"},
        {59, std::nullopt},   // the gap between items
        {63.9, std::nullopt}, {64, "b"}, {100.9, "b"},
        {101, std::nullopt},  // past the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarBadgeLayout::appID(items, QPointF(c.x, 11), size), c.id) << "x " << c.x;
    EXPECT_EQ(MenuBarBadgeLayout::appID(items, QPointF(30, 23), size), std::nullopt) << "below the strip";
    EXPECT_EQ(MenuBarBadgeLayout::appID({}, QPointF(10, 11), QSizeF(26, 22)), std::nullopt) << "no items";
}

TEST(MenuBarBadgeLayout, PointerPositionsMapOntoTheStripAsTrayHostsPaintIt)
{
    const QSizeF strip(100, 22);
    struct Case {
        const char* what;
        QPoint global;
        QRect icon;
        std::optional<QPointF> expected;
    };
    const QList<Case> cases{
        {"slot as large as the strip", {1010, 105}, {1000, 100, 100, 22}, QPointF(10.5, 5.5)},
        {"a larger slot centres the strip unscaled", {1010, 105}, {990, 95, 120, 32}, QPointF(10.5, 5.5)},
        {"a square slot scales it down", {1012, 111}, {1000, 100, 24, 24}, QPointF(12.5 / 0.24, (11.5 - 9.36) / 0.24)},
        {"outside the painted strip", {1012, 101}, {1000, 100, 24, 24}, std::nullopt},
        {"no geometry", {5, 5}, QRect(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto point = MenuBarBadgeLayout::stripPoint(c.global, c.icon, strip);
        ASSERT_EQ(point.has_value(), c.expected.has_value()) << c.what;
        if (point) {
            EXPECT_NEAR(point->x(), c.expected->x(), 1e-6) << c.what;
            EXPECT_NEAR(point->y(), c.expected->y(), 1e-6) << c.what;
        }
    }
}

class MenuBarBadgeViewTest : public ::testing::Test {
protected:
    MenuBarBadgeView view{[this](const RunningAppInfo& info) -> MenuBarIconHandle {
        ++iconRequests;
        return icons.value(info.id);
    }};
    QHash<QString, MenuBarIconHandle> icons;
    int iconRequests = 0;
    // The desktop's light scheme: the strip is drawn in its label colour.
    void SetUp() override
    {
        wasDark = QuaymarkAppearance::shared().systemIsDark();
        QuaymarkAppearance::shared().setSystemDark(false);
    }
    void TearDown() override { QuaymarkAppearance::shared().setSystemDark(wasDark); }
    bool wasDark = false;
};

TEST_F(MenuBarBadgeViewTest, TheGlyphAloneIsCentredInTwentySixPoints)
{
    EXPECT_EQ(view.intrinsicContentSize(), QSizeF(26, 22));
    const QImage image = view.render();
    ASSERT_EQ(image.size(), QSize(26, 22));
    EXPECT_FALSE(columnsHaveInk(image, 0, 4)) << "4 points of padding before the glyph";
    EXPECT_TRUE(columnsHaveInk(image, 5, 7)) << "the window outline";
    EXPECT_FALSE(columnsHaveInk(image, 22, 26)) << "4 points of padding after it";
    EXPECT_TRUE(isDrawn(image, 9, 11)) << "the bar along the leading edge";
    EXPECT_FALSE(isDrawn(image, 14, 11)) << "the outline is not filled";
}

TEST_F(MenuBarBadgeViewTest, DrawsSeparatorIconAndCountOfEachApplication)
{
    QImage templateImage(32, 32, QImage::Format_ARGB32_Premultiplied);
    templateImage.fill(Qt::transparent);
    QPainter(&templateImage).fillRect(QRect(0, 0, 32, 32), Qt::white); // opaque everywhere: all tinted
    icons.insert("a", std::make_shared<const MenuBarIcon>(MenuBarIcon{templateImage, QSizeF(16, 16), true}));
    QImage colour(32, 32, QImage::Format_ARGB32_Premultiplied);
    colour.fill(QColor(255, 0, 0));
    icons.insert("b", std::make_shared<const MenuBarIcon>(MenuBarIcon{colour, QSizeF(16, 16), false}));
    view.setApps({app("a", 3), app("b", 7), app("c", 1, true, "zed")});

    const double w = view.textWidth("3");
    EXPECT_EQ(view.layoutWidth(), std::ceil(29 + 3 * (w + 23) + 10));
    const QImage image = view.render();
    EXPECT_TRUE(isDrawn(image, 23, 11)) << "separator at x 23";
    EXPECT_FALSE(isDrawn(image, 23, 3)) << "separator 14 points high";
    EXPECT_FALSE(columnsHaveInk(image, 24, 29));
    EXPECT_EQ(image.pixelColor(38, 11).rgba(), QuaymarkSystemColors::label().resolve(QuaymarkColorEnvironment{}).rgba())
        << "the template takes the tint";
    const int second = int(29 + w + 23 + 5);
    EXPECT_EQ(image.pixelColor(second + 9, 11), QColor(255, 0, 0)) << "a colour icon keeps its colours";
    EXPECT_TRUE(columnsHaveInk(image, int(29 + 23), int(29 + 23 + w))) << "the count after the icon";
    const int third = int(29 + 2 * (w + 28));
    const QColor tile = image.pixelColor(third + 3, 11);
    EXPECT_GT(tile.alpha(), 20) << "the fallback tile";
    EXPECT_LT(tile.alpha(), 80);
    EXPECT_EQ(iconRequests, 3);

    EXPECT_EQ(view.appID(QPointF(30, 5)), "a");
    EXPECT_EQ(view.appID(QPointF(second + 1, 5)), "b");
    EXPECT_EQ(view.appID(QPointF(10, 5)), std::nullopt);
}

TEST_F(MenuBarBadgeViewTest, AnEmptyNameShowsAnEmptyTintedTile)
{
    view.setApps({app("a", 2, true, QString())});
    const QImage image = view.render();
    const QColor centre = image.pixelColor(29 + 9, 11);
    EXPECT_GT(centre.alpha(), 20);
    EXPECT_LT(centre.alpha(), 80) << "no letter on it";
}

TEST_F(MenuBarBadgeViewTest, FollowsTheDesktopsSchemeNotTheProgramsTheme)
{
    QuaymarkAppearance& appearance = QuaymarkAppearance::shared();
    const bool wasDark = appearance.systemIsDark();
    appearance.applyTheme(QuaymarkTheme::light);
    appearance.setSystemDark(true);
    QuaymarkColorEnvironment dark;
    dark.dark = true;
    EXPECT_EQ(view.effectiveTintColor(), QuaymarkSystemColors::label().resolve(dark));
    appearance.setSystemDark(false);
    EXPECT_EQ(view.effectiveTintColor(), QuaymarkSystemColors::label().resolve(QuaymarkColorEnvironment{}));
    appearance.applyTheme(QuaymarkTheme::system);
    appearance.setSystemDark(wasDark);
}

} // namespace
