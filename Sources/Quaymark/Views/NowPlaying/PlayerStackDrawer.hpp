#pragma once

#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Settings/AppSettings.hpp"
#include "Views/NowPlaying/PlayerCardMetrics.hpp"
#include "Foundation/Scheduler.hpp"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

class AppState;

// The rules shared by the player widget, the player drawer and its rows: the pseudo application
// the drawer opens for, the front item, card widths and the drawer's content height.
namespace PlayerStackDrawer {

inline const QString pseudoAppID = QStringLiteral("quaymark.utility.players");

// The application the window-preview drawer is opened for to show the players.
RunningAppInfo pseudoApp();
// The drawer's application icon, made on first use (main thread); none without its glyph.
const std::optional<QImage>& icon();

// The width of a player card in the panel: the panel width of the current position held to
// 240...620, less 20; 400 in a centred position without a width of its own.
double panelCardWidth(const AppSettings& settings);
double panelCardWidth(const AppState& state);

// The widget's collapsed metrics for a stack that takes `trailingInset` beside the front card.
PlayerCardMetrics collapsedMetrics(const AppSettings& settings, double panelFontSize, double trailingInset);

// The front item after the list changed from `previousItems` to `items`.
std::optional<QString> frontID(const QList<NowPlayingInfo>& previousItems, const QList<NowPlayingInfo>& items,
                               const std::optional<QString>& currentFrontID);
// The list with the front item (or, failing that, the first playing one) moved to the start.
QList<NowPlayingInfo> ordered(const QList<NowPlayingInfo>& items, const std::optional<QString>& frontID);

// What the drawer's content height depends on.
struct ContentInputs {
    QList<NowPlayingInfo> drawerPlayerItems;
    QList<NowPlayingInfo> recentPlayerItems;
    bool hasBlockedSourceNotice = false;
    std::optional<QString> expandedItemID;
};
bool showsFullEmptyState(const ContentInputs& inputs);
double contentHeight(const ContentInputs& inputs);
ContentInputs contentInputs(const AppState& state);
bool showsFullEmptyState(const AppState& state);
double contentHeight(const AppState& state);

// The drawer row expanded now, if any (main thread only).
const std::optional<QString>& expandedItemID();
// A drawer row expanded (the drawer grows at once) or collapsed (only the expanded row's collapse
// counts; 0.2 s later, when no row expanded meanwhile, the drawer shrinks).
void setExpanded(bool expanded, const QString& itemID);
// The drawer section left the screen: no row is expanded any more.
void clearExpandedItem();
// How the drawer is asked to fit its frame, and the scheduler of the delayed shrink; until then
// the record changes alone. The scheduler must stay until it is replaced (or nullptr installed).
void installFrameReconcile(Scheduler* scheduler, std::function<void()> reconcile);
inline constexpr Duration collapseReconcileDelay{200};

} // namespace PlayerStackDrawer

} // namespace quaymark
