#pragma once

#include "Models/QuickSwitches/VeroVavoroKind.hpp"
#include "Models/QuickSwitches/VeroVavoroState.hpp"
#include "Models/SettingsDrawer/SettingsDrawerItem.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Services/SettingsDrawer/SettingsDrawerGroup.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseStore.hpp"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// The five stored values the settings drawer binds, with their keys and defaults. The recent-use
// text is a runtime-only key (the runtime store); the others live in the configuration.
struct SettingsDrawerSettings {
    explicit SettingsDrawerSettings(QuaymarkConfigurationStore* store = nullptr, QuaymarkRuntimeStore* runtimeStore = nullptr);

    QuaymarkSetting<double> panelFontSize;
    QuaymarkSetting<QString> categoryOrderData;
    QuaymarkSetting<QString> itemOrderByCategoryData;
    QuaymarkSetting<QString> itemCategoryOverridesData;
    QuaymarkSetting<QString> recentUseData;

    void setOwner(const QObject* owner);
};

// The fixed measures of the drawer, in points.
namespace SettingsDrawerMetrics {
inline constexpr double iconSize = 36;
inline constexpr double itemHeight = 124;
inline constexpr double compactItemHeight = 98;
inline constexpr double itemMinWidth = 106;
inline constexpr double columnSpacing = 18;
inline constexpr double rowSpacing = 18;
inline constexpr double categoryHeaderSpacing = 10;
inline constexpr double groupSpacing = 28;
inline constexpr double actionSwitchWidth = 36;
inline constexpr double actionSwitchHeight = 18;
inline constexpr double cardCornerRadius = 8;
inline constexpr double drawerLeadingPadding = 14;
inline constexpr double drawerTrailingPadding = 10;
inline constexpr double groupHorizontalPadding = 2;
inline constexpr double scrollTrailingPadding = 2;
inline constexpr double titleRowHeight = 52;
inline constexpr double disabledOpacity = 0.58;

// The grid width left inside a drawer of `drawerWidth`.
double availableWidth(double drawerWidth);
} // namespace SettingsDrawerMetrics

// The drawer's three text sizes, from the panel font size with floors.
namespace SettingsDrawerFonts {
double headlineSize(double panelFontSize);  // title
double primarySize(double panelFontSize);   // category titles, the search field
double secondarySize(double panelFontSize); // tile and subsection titles, empty view, expansion button
QFont headline(double panelFontSize, QFont::Weight weight);
QFont primary(double panelFontSize, QFont::Weight weight);
QFont secondary(double panelFontSize, QFont::Weight weight);
} // namespace SettingsDrawerFonts

namespace SettingsDrawerColors {
// The colour with its opacity scaled.
QColor withAlpha(QColor color, double alpha);
} // namespace SettingsDrawerColors

// Layout and state rules of the drawer's groups and tiles. Pure functions; main thread.
namespace SettingsDrawerViewRules {

inline const QString searchResultsGroupID = QStringLiteral("settings-search-results");
inline const QString recentGroupID = QStringLiteral("recent-used");
inline const QString scrollTopID = QStringLiteral("settingsDrawer.scrollTop");

// Consecutive rows of at most `columnCount` tiles (at least one column).
QList<QList<SettingsDrawerItem>> itemRows(const QList<SettingsDrawerItem>& items, int columnCount);
// The tiles of one subsection of a group; empty when its range lies outside the group.
QList<SettingsDrawerItem> subsectionItems(const SettingsDrawerRecentUseSubsection& subsection, const SettingsDrawerGroup& group);
// The expand control shows while expanded, and while collapsed only under the pointer.
bool shouldShowExpansionControl(const SettingsDrawerGroup& group, const std::optional<QString>& hoveredGroupID);
// A quick-switch tile is disabled while its state is unknown, unavailable, loading or busy;
// every other tile never is.
bool isDisabledItem(const SettingsDrawerItem& item, const QHash<VeroVavoroKind, VeroVavoroState>& states);
// Whether a tile is offered: every tile but a quick switch whose state says nothing here can act on it.
bool isOfferedItem(const SettingsDrawerItem& item, const QHash<VeroVavoroKind, VeroVavoroState>& states);
// Why a switch tile is unavailable, as its read told (the failure's text, else the switch's info);
// empty for a tile that is available, still loading or busy, or told no reason.
QString unavailableReason(const SettingsDrawerItem& item, const QHash<VeroVavoroKind, VeroVavoroState>& states);
// A quick switch or one of the four system actions: the tile shows a switch.
bool hasSwitchControl(const SettingsDrawerItem& item);
// For every tile of every row: whether its row holds a tile with a switch.
QHash<QString, bool> rowSwitchFlags(const QList<QList<SettingsDrawerItem>>& rows);
// The tile's height: a switch tile, or a plain one beside one, is tall; otherwise compact.
double tileHeight(bool hasSwitch, bool rowHasSwitchControl);
// Whether the background sounds, reduce motion and lock screen tiles carry a settings button.
bool hasSettingsButton(const SettingsDrawerItem& item);
// The hover key of a tile in a group: the same item hovers separately in two groups.
QString hoverKey(const QString& groupID, const QString& itemID);
// `index` clamped into the list (0 for an empty list).
int clampedIndex(int index, int count);
// Whether a title takes the one-line layout in a tile `itemWidth` wide.
bool titleFitsSingleLine(const QString& title, double itemWidth, double panelFontSize);
// Moves, reorders and expansions animate only with panel animation on and reduce motion off (read
// from the shared configuration).
bool drawerAnimationEnabled();

} // namespace SettingsDrawerViewRules

} // namespace quaymark
