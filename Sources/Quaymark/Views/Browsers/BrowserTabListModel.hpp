#pragma once

#include "Models/TabMoves/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"
#include "Models/Browsers/BrowserTabSelectionState.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/VerticalWindowOrder.hpp"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark {

// One drop slot of a window's tab list: above tab `index` (position before), or below the last
// tab (position end). The leading and end slots take no height; those between rows fill the gap.
struct BrowserTabListSlot {
    QString ownerID;
    int index = 0;
    BrowserTabDropPosition position = BrowserTabDropPosition::before;
    double height = 0;
    std::optional<QString> beforeTabID; // the tab the slot stands above; none for the end slot
    bool acceptsDrops = true;           // false: a plain spacer (a browser without tab moves)

    bool operator==(const BrowserTabListSlot&) const = default;
};

// What the reconciliation after a change of the shown tabs asks of the central state.
struct BrowserTabListReconciliation {
    enum class ShortcutStep { none, update, clear };
    BrowserTabSelectionState selection; // the list's selection, to store back
    ShortcutStep step = ShortcutStep::none;
    QStringList selectedIDs;            // for update: the selected tabs, in order
    QString focusedID;                  // for update: the focused tab

    bool operator==(const BrowserTabListReconciliation&) const = default;
};

// The rules of the window and tab lists under an application, without any widget.
namespace BrowserTabListModel {

inline constexpr int animationMilliseconds = 200;

// The tabs shown for another browser's window: its tabs, else its single tab, else none.
QList<GenericTabInfo> visibleGenericTabs(const GenericWindowTabsInfo& window);

// Whether a window's section is left empty: it shows no tabs and the application's access
// snapshot is of a browser kind (without a snapshot, or for an AI program, it is built).
bool sectionIsEmpty(bool hasTabs, const std::optional<BrowserProgramKind>& snapshotKind);

QString chromeSlotOwnerPrefix(const QString& chromeWindowID);
QString genericSlotOwnerPrefix(qint32 ownerPID, quint32 windowNumber);
// The slots of a list of `tabIDs` under the owner prefix, top to bottom: slot 0 (0 pt), one slot of
// `spacing` between every two rows, and the end slot (0 pt, always there).
QList<BrowserTabListSlot> slots(const QString& ownerPrefix, const QStringList& tabIDs, double spacing, bool acceptsDrops);

// The tab lists animate their changes in 0.2 s unless a row removal runs, the panel animation is
// off or the desktop asks for reduced motion.
bool animates(bool removalRunning, bool panelAnimationEnabled, bool reduceMotion);

// After the shown tabs changed to `orderedIDs`: the selection of this list's group keeps only
// tabs still shown; then the tab keys' target follows the selection when one is targeted, or is
// cleared when nothing is selected while a batch is targeted.
BrowserTabListReconciliation reconcile(const BrowserTabSelectionState& selection, const BrowserTabSelectionGroup& group,
                                       const QStringList& orderedIDs, bool hasShortcutSelection,
                                       bool hasBatchSelection);

// When a list disappears: the empty selection when the list's group held it, else none (the
// selection of another window is left alone).
std::optional<BrowserTabSelectionState> released(const BrowserTabSelectionState& selection,
                                                 const BrowserTabSelectionGroup& group);

// What the layout signature reads of the central state.
struct SignatureSources {
    std::function<QList<WindowInfo>(const RunningAppInfo&)> visibleWindows;
    VerticalWindowOrder windowOrder;
    std::function<std::optional<ChromeWindowTabsInfo>(const WindowInfo&)> chromeTabs;
    std::function<std::optional<GenericWindowTabsInfo>(const WindowInfo&)> genericTabs;
};
// Every application, window and tab of the list in display order, as flat strings: it changes
// exactly when one of them comes, goes or moves.
QStringList verticalLayoutSignature(const QList<RunningAppInfo>& apps, const SignatureSources& sources);

} // namespace BrowserTabListModel

} // namespace quaymark
