#include "Settings/AppSettings.hpp"

namespace quaymark {
namespace {

double clamp(double value, double lower, double upper)
{
    if (!(value > lower)) // a NaN too
        value = lower;
    if (value > upper)
        value = upper;
    return value;
}

constexpr double kMinPanelWidth = 240;
constexpr double kMaxPanelWidth = 620;

} // namespace

AppSettings::AppSettings(double panelWidth, std::optional<double> centeredPanelWidth, double triggerWidth,
                         PanelDisplayPosition displayPosition, std::optional<quint32> pinnedScreenID, bool showPlayer,
                         bool showShortcuts, bool showTrash, bool showRunningApps, bool showVolumes,
                         double shortcutIconSize, QList<ShortcutItem> shortcuts)
    : panelWidth(clampedPanelWidth(panelWidth))
    , centeredPanelWidth(centeredPanelWidth ? std::optional(clampedPanelWidth(*centeredPanelWidth)) : std::nullopt)
    , triggerWidth(clampedTriggerWidth(triggerWidth))
    , displayPosition(displayPosition)
    , pinnedScreenID(pinnedScreenID)
    , showPlayer(showPlayer)
    , showShortcuts(showShortcuts)
    , showTrash(showTrash)
    , showRunningApps(showRunningApps)
    , showVolumes(showVolumes)
    , shortcutIconSize(clampedShortcutIconSize(shortcutIconSize))
    , shortcuts(std::move(shortcuts))
{
}

AppSettings::AppSettings()
    : AppSettings(360, std::nullopt, 3, PanelDisplayPosition::side, std::nullopt, true, true, true, true, true, 24,
                  ShortcutItem::defaultItems())
{
}

double AppSettings::clampedPanelWidth(double width)
{
    return clamp(width, kMinPanelWidth, kMaxPanelWidth);
}

double AppSettings::clampedTriggerWidth(double width)
{
    return clamp(width, 1, 12);
}

double AppSettings::clampedShortcutIconSize(double size)
{
    return clamp(size, 22, 64);
}

double AppSettings::effectivePanelWidth(PanelDisplayPosition position) const
{
    const double width = isSide(position) ? panelWidth : centeredPanelWidth.value_or(defaultCenteredPanelWidth);
    return clampedPanelWidth(width);
}

void AppSettings::encode(JsonObjectEncoder& e) const
{
    e.encode("panelWidth", panelWidth);
    e.encode("centeredPanelWidth", centeredPanelWidth);
    e.encode("triggerWidth", triggerWidth);
    e.encode("displayPosition", displayPosition);
    e.encode("pinnedScreenID", pinnedScreenID);
    e.encode("showPlayer", showPlayer);
    e.encode("showShortcuts", showShortcuts);
    e.encode("showTrash", showTrash);
    e.encode("showRunningApps", showRunningApps);
    e.encode("showVolumes", showVolumes);
    e.encode("shortcutIconSize", shortcutIconSize);
    e.encode("shortcuts", shortcuts);
}

AppSettings AppSettings::decode(JsonObjectDecoder& d)
{
    // Braced initialisation evaluates in order, so the first failing key is the one reported.
    return AppSettings{d.decodeIfPresent<double>("panelWidth").value_or(360),
                       d.decodeIfPresent<double>("centeredPanelWidth"),
                       d.decodeIfPresent<double>("triggerWidth").value_or(3),
                       d.attempt<PanelDisplayPosition>("displayPosition").value_or(PanelDisplayPosition::side),
                       d.decodeIfPresent<quint32>("pinnedScreenID"),
                       d.decodeIfPresent<bool>("showPlayer").value_or(true),
                       d.decodeIfPresent<bool>("showShortcuts").value_or(true),
                       d.decodeIfPresent<bool>("showTrash").value_or(true),
                       d.decodeIfPresent<bool>("showRunningApps").value_or(true),
                       d.decodeIfPresent<bool>("showVolumes").value_or(true),
                       d.decodeIfPresent<double>("shortcutIconSize").value_or(24),
                       d.decodeIfPresent<QList<ShortcutItem>>("shortcuts").value_or(ShortcutItem::defaultItems())};
}

} // namespace quaymark
