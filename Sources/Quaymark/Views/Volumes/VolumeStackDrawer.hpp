#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
#include "Models/Volumes/MountedVolumeInfo.hpp"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark {

class AppState;

// The rules the volume widget and the volumes drawer share: the pseudo application the
// window-preview drawer opens for, the drawer's title icon, the stack order, the height of the
// drawer's cards and its Eject All action. Main thread.
namespace VolumeStackDrawer {

inline const QString pseudoAppID = QStringLiteral("quaymark.utility.volumes");
inline const QString ejectAllActionID = QStringLiteral("quaymark.utility.volumes:ejectAll");
inline constexpr double drawerCardWidth = 280;
inline constexpr double cardSpacing = 8;
inline constexpr double headerHeight = 52;
// The gap under the header and the drawer's bottom padding, both inside the content height.
inline constexpr double contentChrome = 8 + 10;

// The application the window-preview drawer is opened for to show the volumes.
RunningAppInfo pseudoApp();
// The drawer's title icon, made on first use; none when it cannot be drawn.
const std::optional<QImage>& icon();

// Mounted and mounting volumes first, then the others; each group by first position in
// `recentIDs`, volumes not there after the recent ones in list order. Every volume once.
QList<MountedVolumeInfo> ordered(const QList<MountedVolumeInfo>& volumes, const QStringList& recentIDs,
                                 const QSet<QString>& mountingIDs);
QList<MountedVolumeInfo> ordered(const AppState& state);

// The height of a volume card `width` wide: the collapsed player card's height at a metrics width
// held to 220...min(panel card width, width).
double cardHeight(double width, double panelCardWidth, double panelFontSize);
// The cards area for `volumeCount` volumes (at least one) of `cardHeight` each.
double contentHeight(qsizetype volumeCount, double cardHeight);
// The same for the state's volumes, with 280-point cards and the configured panel font size.
double contentHeight(const AppState& state);

// Eject All: disabled with its "none" help while nothing is mounted; runs `ejectAll`.
HorizontalAppHoverAction ejectAllAction(bool anyMounted, std::function<void()> ejectAll);
bool anyMounted(const QList<MountedVolumeInfo>& volumes);
// The drawer's header actions: Eject All over the state's volumes, calling its ejectAllVolumes.
QList<HorizontalAppHoverAction> actions(AppState& state);

// The configured panel font size ("Quaymark.panelFontSize", 14 by default) as `owner`'s tree reads it.
double panelFontSize(const QObject* owner);

} // namespace VolumeStackDrawer

} // namespace quaymark
