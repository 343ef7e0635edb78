#include "Views/SettingsDrawer/SettingsDrawerViewState.hpp"

#include "Support/Style/QuaymarkMotion.hpp"

#include <QApplication>
#include <QFontMetricsF>

#include <algorithm>

namespace quaymark {

SettingsDrawerSettings::SettingsDrawerSettings(QuaymarkConfigurationStore* store, QuaymarkRuntimeStore* runtimeStore)
    : panelFontSize(QStringLiteral("Quaymark.panelFontSize"), 14.0, store, runtimeStore)
    , categoryOrderData(QStringLiteral("Quaymark.settingsDrawerCategoryOrder.v1"), QString(), store, runtimeStore)
    , itemOrderByCategoryData(QStringLiteral("Quaymark.settingsDrawerItemOrderByCategory.v1"), QString(), store, runtimeStore)
    , itemCategoryOverridesData(QStringLiteral("Quaymark.settingsDrawerItemCategoryOverrides.v1"), QString(), store, runtimeStore)
    , recentUseData(SettingsDrawerRecentUseStore::key, QString(), store, runtimeStore)
{
}

void SettingsDrawerSettings::setOwner(const QObject* owner)
{
    panelFontSize.setOwner(owner);
    categoryOrderData.setOwner(owner);
    itemOrderByCategoryData.setOwner(owner);
    itemCategoryOverridesData.setOwner(owner);
    recentUseData.setOwner(owner);
}

double SettingsDrawerMetrics::availableWidth(double drawerWidth)
{
    return drawerWidth - drawerLeadingPadding - drawerTrailingPadding - scrollTrailingPadding - 2 * groupHorizontalPadding;
}

namespace {

QFont drawerSystemFont(double size, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

} // namespace

QColor SettingsDrawerColors::withAlpha(QColor color, double alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

double SettingsDrawerFonts::headlineSize(double panelFontSize)
{
    return std::max(panelFontSize + 4, 12.0);
}

double SettingsDrawerFonts::primarySize(double panelFontSize)
{
    return std::max(panelFontSize, 10.0);
}

double SettingsDrawerFonts::secondarySize(double panelFontSize)
{
    return std::max(panelFontSize - 1, 9.0);
}

QFont SettingsDrawerFonts::headline(double panelFontSize, QFont::Weight weight)
{
    return drawerSystemFont(headlineSize(panelFontSize), weight);
}

QFont SettingsDrawerFonts::primary(double panelFontSize, QFont::Weight weight)
{
    return drawerSystemFont(primarySize(panelFontSize), weight);
}

QFont SettingsDrawerFonts::secondary(double panelFontSize, QFont::Weight weight)
{
    return drawerSystemFont(secondarySize(panelFontSize), weight);
}

namespace SettingsDrawerViewRules {

QList<QList<SettingsDrawerItem>> itemRows(const QList<SettingsDrawerItem>& items, int columnCount)
{
    const qsizetype columns = std::max(columnCount, 1);
    QList<QList<SettingsDrawerItem>> rows;
    rows.reserve((items.size() + columns - 1) / columns);
    for (qsizetype start = 0; start < items.size(); start += columns)
        rows.append(items.mid(start, columns));
    return rows;
}

QList<SettingsDrawerItem> subsectionItems(const SettingsDrawerRecentUseSubsection& subsection, const SettingsDrawerGroup& group)
{
    const qsizetype count = group.items.size();
    const qsizetype start = subsection.startIndex;
    if (start < 0 || subsection.itemCount <= 0 || start >= count)
        return {};
    const qsizetype end = std::min<qsizetype>(start + subsection.itemCount, count);
    return group.items.mid(start, end - start);
}

bool shouldShowExpansionControl(const SettingsDrawerGroup& group, const std::optional<QString>& hoveredGroupID)
{
    if (!group.expansionInfo)
        return false;
    if (group.expansionInfo->isExpanded)
        return true;
    return hoveredGroupID && *hoveredGroupID == group.id;
}

namespace {

// The switch a tile toggles, and whether its state is known.
struct TileSwitch {
    bool isSwitch = false;
    const VeroVavoroState* state = nullptr;
};

TileSwitch tileSwitch(const SettingsDrawerItem& item, const QHash<VeroVavoroKind, VeroVavoroState>& states)
{
    if (!item.action || item.action->kind != SettingsDrawerAction::Kind::toggleVeroVavoro || !item.action->veroVavoro)
        return {};
    const auto state = states.constFind(*item.action->veroVavoro);
    return {true, state == states.constEnd() ? nullptr : &*state};
}

} // namespace

bool isDisabledItem(const SettingsDrawerItem& item, const QHash<VeroVavoroKind, VeroVavoroState>& states)
{
    const TileSwitch found = tileSwitch(item, states);
    if (!found.isSwitch)
        return false;
    return !found.state || !found.state->isAvailable || found.state->isLoading || found.state->isBusy;
}

bool isOfferedItem(const SettingsDrawerItem& item, const QHash<VeroVavoroKind, VeroVavoroState>& states)
{
    const TileSwitch found = tileSwitch(item, states);
    return !found.state || found.state->isOffered;
}

QString unavailableReason(const SettingsDrawerItem& item, const QHash<VeroVavoroKind, VeroVavoroState>& states)
{
    const VeroVavoroState* state = tileSwitch(item, states).state;
    if (!state || state->isAvailable || state->isLoading || state->isBusy)
        return {};
    return state->errorMessage.value_or(state->info);
}

bool hasSwitchControl(const SettingsDrawerItem& item)
{
    return item.action
        && (item.action->kind == SettingsDrawerAction::Kind::toggleVeroVavoro || item.action->isImmediateSystemAction());
}

QHash<QString, bool> rowSwitchFlags(const QList<QList<SettingsDrawerItem>>& rows)
{
    QHash<QString, bool> flags;
    for (const QList<SettingsDrawerItem>& row : rows) {
        const bool hasSwitch = std::any_of(row.begin(), row.end(), hasSwitchControl);
        for (const SettingsDrawerItem& item : row)
            flags.insert(item.id, hasSwitch);
    }
    return flags;
}

double tileHeight(bool hasSwitch, bool rowHasSwitchControl)
{
    return hasSwitch || rowHasSwitchControl ? SettingsDrawerMetrics::itemHeight : SettingsDrawerMetrics::compactItemHeight;
}

bool hasSettingsButton(const SettingsDrawerItem& item)
{
    if (!item.action)
        return false;
    if (item.action->kind == SettingsDrawerAction::Kind::lockScreen)
        return true;
    return item.action->kind == SettingsDrawerAction::Kind::toggleVeroVavoro
        && (item.action->veroVavoro == VeroVavoroKind::backNoises || item.action->veroVavoro == VeroVavoroKind::reduceSystemMotion);
}

QString hoverKey(const QString& groupID, const QString& itemID)
{
    return groupID + QLatin1Char('|') + itemID;
}

int clampedIndex(int index, int count)
{
    if (count <= 0)
        return 0;
    return std::clamp(index, 0, count - 1);
}

bool titleFitsSingleLine(const QString& title, double itemWidth, double panelFontSize)
{
    QFont font = QApplication::font();
    font.setPointSizeF(SettingsDrawerFonts::secondarySize(panelFontSize));
    const double width = QFontMetricsF(font).horizontalAdvance(title);
    const double available = std::max(itemWidth - 20, 1.0);
    return width * 0.82 <= available;
}

bool drawerAnimationEnabled()
{
    return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
}

} // namespace SettingsDrawerViewRules

} // namespace quaymark
