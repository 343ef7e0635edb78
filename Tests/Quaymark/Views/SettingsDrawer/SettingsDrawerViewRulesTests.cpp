// The settings drawer's layout and state rules: rows, subsections, the expansion control, which
// tiles are disabled, the grid for a width, the fonts and the title fitting.
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"
#include "Views/SettingsDrawer/SettingsDrawerViewState.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace quaymark;
namespace rules = SettingsDrawerViewRules;

namespace settings_drawer_view_rules_test {

SettingsDrawerItem tile(const QString& id, std::optional<SettingsDrawerAction> action = std::nullopt)
{
    SettingsDrawerItem item;
    item.id = id;
    item.title = id;
    item.action = std::move(action);
    return item;
}

QList<SettingsDrawerItem> tiles(int count)
{
    QList<SettingsDrawerItem> list;
    for (int i = 0; i < count; ++i)
        list.append(tile(QStringLiteral("t%1").arg(i)));
    return list;
}

QList<int> rowSizes(const QList<QList<SettingsDrawerItem>>& rows)
{
    QList<int> sizes;
    for (const auto& row : rows)
        sizes.append(int(row.size()));
    return sizes;
}

TEST(SettingsDrawerViewRules, RowsAreSlicesOfTheColumnCountWithAShorterLastOne)
{
    struct Case {
        int count;
        int columns;
        QList<int> sizes;
    };
    const Case cases[] = {
        {0, 3, {}}, {5, 3, {3, 2}}, {6, 3, {3, 3}}, {4, 1, {1, 1, 1, 1}}, {3, 0, {1, 1, 1}}, {2, -4, {1, 1}}, {2, 6, {2}},
    };
    for (const Case& c : cases) {
        const auto rows = rules::itemRows(tiles(c.count), c.columns);
        EXPECT_EQ(rowSizes(rows), c.sizes) << c.count << " tiles in " << c.columns << " columns";
        if (!rows.isEmpty()) {
            EXPECT_EQ(rows.back().back().id, QStringLiteral("t%1").arg(c.count - 1)) << "order kept";
        }
    }
}

TEST(SettingsDrawerViewRules, ASubsectionTakesItsRangeOfTheGroupAndNothingOutsideIt)
{
    SettingsDrawerGroup group;
    group.items = tiles(12);
    struct Case {
        int start;
        int count;
        QStringList ids;
    };
    const Case cases[] = {
        {10, 5, {QStringLiteral("t10"), QStringLiteral("t11")}},
        {12, 1, {}},
        {0, 2, {QStringLiteral("t0"), QStringLiteral("t1")}},
        {-1, 3, {}},
        {3, 0, {}},
        {3, -2, {}},
    };
    for (const Case& c : cases) {
        SettingsDrawerRecentUseSubsection subsection;
        subsection.startIndex = c.start;
        subsection.itemCount = c.count;
        QStringList ids;
        for (const SettingsDrawerItem& item : rules::subsectionItems(subsection, group))
            ids.append(item.id);
        EXPECT_EQ(ids, c.ids) << "start " << c.start << " count " << c.count;
    }
}

TEST(SettingsDrawerViewRules, TheCollapsedControlShowsOnlyUnderThePointerTheExpandedOneAlways)
{
    SettingsDrawerGroup recent;
    recent.id = QStringLiteral("recent-used");
    SettingsDrawerRecentUseExpansionInfo collapsed;
    SettingsDrawerRecentUseExpansionInfo expanded;
    expanded.isExpanded = true;
    struct Case {
        std::optional<SettingsDrawerRecentUseExpansionInfo> info;
        std::optional<QString> hovered;
        bool shown;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("recent-used"), false},
        {collapsed, std::nullopt, false},
        {collapsed, QStringLiteral("appearance"), false},
        {collapsed, QStringLiteral("recent-used"), true},
        {expanded, std::nullopt, true},
        {expanded, QStringLiteral("appearance"), true},
    };
    for (const Case& c : cases) {
        recent.expansionInfo = c.info;
        EXPECT_EQ(rules::shouldShowExpansionControl(recent, c.hovered), c.shown)
            << "info " << c.info.has_value() << " hovered " << c.hovered.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST(SettingsDrawerViewRules, OnlyAQuickSwitchThatCannotBeUsedNowIsDisabled)
{
    const SettingsDrawerItem darkMode = tile(QStringLiteral("dark"), SettingsDrawerAction::toggleVeroVavoro(VeroVavoroKind::darkMode));
    const SettingsDrawerItem sleep = tile(QStringLiteral("sleep"), SettingsDrawerAction::of(SettingsDrawerAction::Kind::sleep));
    const SettingsDrawerItem pane = tile(QStringLiteral("wifi"));
    VeroVavoroState ready;
    ready.isLoading = false;
    VeroVavoroState loading;
    VeroVavoroState busy = ready;
    busy.isBusy = true;
    VeroVavoroState unavailable = ready;
    unavailable.isAvailable = false;
    VeroVavoroState failed = unavailable;
    failed.errorMessage = QStringLiteral("No sound server listens");
    VeroVavoroState told = unavailable;
    told.info = QStringLiteral("GNOME's settings daemon is not installed");
    VeroVavoroState readyWithInfo = ready;
    readyWithInfo.info = QStringLiteral("On until sunrise");
    struct Case {
        const char* name;
        SettingsDrawerItem item;
        std::optional<VeroVavoroState> state;
        bool disabled;
        QString reason; // what the dimmed tile says of why
    };
    const Case cases[] = {
        {"ready switch", darkMode, ready, false, {}},
        {"ready switch with its info", darkMode, readyWithInfo, false, {}},
        {"switch without state", darkMode, std::nullopt, true, {}},
        {"loading switch", darkMode, loading, true, {}},
        {"busy switch", darkMode, busy, true, {}},
        {"unavailable switch", darkMode, unavailable, true, {}},
        {"unavailable switch whose read failed", darkMode, failed, true, failed.errorMessage.value()},
        {"unavailable switch with its info", darkMode, told, true, told.info},
        {"system action", sleep, std::nullopt, false, {}},
        {"pane", pane, std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        QHash<VeroVavoroKind, VeroVavoroState> states;
        if (c.state)
            states.insert(VeroVavoroKind::darkMode, *c.state);
        EXPECT_EQ(rules::isDisabledItem(c.item, states), c.disabled) << c.name;
        EXPECT_EQ(rules::unavailableReason(c.item, states), c.reason) << c.name;
    }
}

TEST(SettingsDrawerViewRules, TheGridForADrawerWidth)
{
    struct Case {
        double drawerWidth;
        double itemWidth;
        int columns;
    };
    const Case cases[] = {{780, 110, 6}, {400, 111, 3}, {300, 126, 2}, {130, 106, 1}, {60, 106, 1}, {0, 106, 1}};
    for (const Case& c : cases) {
        const double available = SettingsDrawerMetrics::availableWidth(c.drawerWidth);
        const SettingsDrawerView::Grid grid = SettingsDrawerView::gridLayout(std::max(SettingsDrawerMetrics::itemMinWidth, available));
        EXPECT_EQ(grid.columnCount, c.columns) << c.drawerWidth;
        EXPECT_DOUBLE_EQ(grid.itemWidth, c.itemWidth) << c.drawerWidth;
    }
    EXPECT_DOUBLE_EQ(SettingsDrawerMetrics::availableWidth(780), 750);
}

TEST(SettingsDrawerViewRules, FontSizesFollowThePanelFontSizeDownToTheirFloors)
{
    struct Case {
        double panel;
        double headline;
        double primary;
        double secondary;
    };
    const Case cases[] = {{14, 18, 14, 13}, {6, 12, 10, 9}, {9, 13, 10, 9}, {20, 24, 20, 19}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(SettingsDrawerFonts::headline(c.panel, QFont::DemiBold).pointSizeF(), c.headline) << c.panel;
        EXPECT_DOUBLE_EQ(SettingsDrawerFonts::primary(c.panel, QFont::DemiBold).pointSizeF(), c.primary) << c.panel;
        EXPECT_DOUBLE_EQ(SettingsDrawerFonts::secondary(c.panel, QFont::Normal).pointSizeF(), c.secondary) << c.panel;
    }
    EXPECT_EQ(SettingsDrawerFonts::headline(14, QFont::DemiBold).weight(), QFont::DemiBold);
}

TEST(SettingsDrawerViewRules, ATitleTakesOneLineWhenItsShrunkWidthFitsEqualityIncluded)
{
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    const QString title = QStringLiteral("Keyboard Brightness");
    const double width = QFontMetricsF(font).horizontalAdvance(title);
    // The tile width at which 0.82 of the title fills the room exactly (room = width - 20).
    const double exact = width * 0.82 + 20;
    EXPECT_TRUE(rules::titleFitsSingleLine(title, exact, 14));
    EXPECT_FALSE(rules::titleFitsSingleLine(title, exact - 0.5, 14));
    EXPECT_TRUE(rules::titleFitsSingleLine(title, exact + 30, 14));
    // Below 9 points the measure stays at 9.
    QFont floor = QApplication::font();
    floor.setPointSizeF(9);
    const double atFloor = QFontMetricsF(floor).horizontalAdvance(title) * 0.82 + 20;
    EXPECT_EQ(rules::titleFitsSingleLine(title, atFloor, 4), rules::titleFitsSingleLine(title, atFloor, 10));
    EXPECT_TRUE(rules::titleFitsSingleLine(title, atFloor, 4));
    EXPECT_FALSE(rules::titleFitsSingleLine(title, atFloor - 0.5, 4));
    // A tile of 21 points or less leaves one point to measure in.
    EXPECT_FALSE(rules::titleFitsSingleLine(title, 10, 14));
}

TEST(SettingsDrawerViewRules, ARowWithASwitchTileMakesEveryTileInItTall)
{
    const QList<SettingsDrawerItem> items = {
        tile(QStringLiteral("wifi")),
        tile(QStringLiteral("lock"), SettingsDrawerAction::of(SettingsDrawerAction::Kind::lockScreen)),
        tile(QStringLiteral("sound")),
        tile(QStringLiteral("editor"), SettingsDrawerAction::of(SettingsDrawerAction::Kind::openDefaultAppEditor)),
        tile(QStringLiteral("displays")),
    };
    const QHash<QString, bool> flags = rules::rowSwitchFlags(rules::itemRows(items, 2));
    EXPECT_TRUE(flags.value(QStringLiteral("wifi")));
    EXPECT_TRUE(flags.value(QStringLiteral("lock")));
    EXPECT_FALSE(flags.value(QStringLiteral("sound")));
    EXPECT_FALSE(flags.value(QStringLiteral("editor")));
    EXPECT_FALSE(flags.value(QStringLiteral("displays")));
    EXPECT_DOUBLE_EQ(rules::tileHeight(false, true), 124);
    EXPECT_DOUBLE_EQ(rules::tileHeight(true, false), 124);
    EXPECT_DOUBLE_EQ(rules::tileHeight(false, false), 98);
}

TEST(SettingsDrawerViewRules, SettingsButtonsBelongToBackgroundSoundsReduceMotionAndLockScreen)
{
    struct Case {
        SettingsDrawerItem item;
        bool has;
    };
    const Case cases[] = {
        {tile(QStringLiteral("a"), SettingsDrawerAction::toggleVeroVavoro(VeroVavoroKind::backNoises)), true},
        {tile(QStringLiteral("b"), SettingsDrawerAction::toggleVeroVavoro(VeroVavoroKind::reduceSystemMotion)), true},
        {tile(QStringLiteral("c"), SettingsDrawerAction::of(SettingsDrawerAction::Kind::lockScreen)), true},
        {tile(QStringLiteral("d"), SettingsDrawerAction::toggleVeroVavoro(VeroVavoroKind::darkMode)), false},
        {tile(QStringLiteral("e"), SettingsDrawerAction::of(SettingsDrawerAction::Kind::sleep)), false},
        {tile(QStringLiteral("f")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::hasSettingsButton(c.item), c.has) << c.item.id.toStdString();
    EXPECT_NE(rules::hoverKey(QStringLiteral("recent-used"), QStringLiteral("wifi")), rules::hoverKey(QStringLiteral("network"), QStringLiteral("wifi")));
}

TEST(SettingsDrawerViewRules, TheDrawerAnimatesOnlyWithPanelAnimationOnAndReducedMotionOff)
{
    struct Case {
        bool panelAnimation;
        bool reduceMotion;
        bool animates;
    };
    const Case cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        QuaymarkMotion::setPanelAnimationEnabledProvider([on = c.panelAnimation] { return on; });
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        EXPECT_EQ(rules::drawerAnimationEnabled(), c.animates) << "panel animation " << c.panelAnimation << " reduce " << c.reduceMotion;
    }
    QuaymarkMotion::setPanelAnimationEnabledProvider(nullptr);
    quaymark::testing::forceReduceMotion(std::nullopt);
}

} // namespace settings_drawer_view_rules_test
