#include "Views/Browsers/BrowserTabListModel.hpp"

#include <QSet>

namespace quaymark::BrowserTabListModel {

namespace {
const QString finderBundleID = QStringLiteral("com.apple.finder");
} // namespace

QList<GenericTabInfo> visibleGenericTabs(const GenericWindowTabsInfo& window)
{
    if (!window.tabs.isEmpty())
        return window.tabs;
    if (window.singleTab)
        return {*window.singleTab};
    return {};
}

bool sectionIsEmpty(bool hasTabs, const std::optional<BrowserProgramKind>& snapshotKind)
{
    if (hasTabs || !snapshotKind)
        return false;
    switch (*snapshotKind) {
    case BrowserProgramKind::chrome:
    case BrowserProgramKind::safari:
    case BrowserProgramKind::edge:
    case BrowserProgramKind::otherBrowser:
        return true;
    default:
        return false;
    }
}

QString chromeSlotOwnerPrefix(const QString& chromeWindowID)
{
    return QStringLiteral("chrome-tab-slot:") + chromeWindowID;
}

QString genericSlotOwnerPrefix(qint32 ownerPID, quint32 windowNumber)
{
    return QStringLiteral("generic-tab-slot:") + QString::number(ownerPID) + QLatin1Char(':')
         + QString::number(windowNumber);
}

QList<BrowserTabListSlot> slots(const QString& ownerPrefix, const QStringList& tabIDs, double spacing, bool acceptsDrops)
{
    QList<BrowserTabListSlot> result;
    result.reserve(tabIDs.size() + 1);
    for (qsizetype k = 0; k <= tabIDs.size(); ++k) {
        BrowserTabListSlot slot;
        slot.ownerID = ownerPrefix + QLatin1Char(':') + QString::number(k);
        slot.index = int(k);
        slot.acceptsDrops = acceptsDrops;
        if (k < tabIDs.size()) {
            slot.position = BrowserTabDropPosition::before;
            slot.beforeTabID = tabIDs[k];
            slot.height = k == 0 ? 0 : spacing;
        } else {
            slot.position = BrowserTabDropPosition::end;
            slot.height = 0;
        }
        result.append(std::move(slot));
    }
    return result;
}

bool animates(bool removalRunning, bool panelAnimationEnabled, bool reduceMotion)
{
    return !removalRunning && panelAnimationEnabled && !reduceMotion;
}

BrowserTabListReconciliation reconcile(const BrowserTabSelectionState& selection, const BrowserTabSelectionGroup& group,
                                       const QStringList& orderedIDs, bool hasShortcutSelection,
                                       bool hasBatchSelection)
{
    BrowserTabListReconciliation result;
    result.selection = selection;
    if (!selection.group || *selection.group != group)
        return result;
    const QSet<QString> ids(orderedIDs.begin(), orderedIDs.end());
    result.selection.selectedIDs.intersect(ids);
    if (result.selection.anchorID && !ids.contains(*result.selection.anchorID))
        result.selection.anchorID.reset();

    QStringList selected;
    for (const QString& id : orderedIDs)
        if (result.selection.selectedIDs.contains(id))
            selected.append(id);

    if (hasShortcutSelection && !selected.isEmpty()) {
        result.step = BrowserTabListReconciliation::ShortcutStep::update;
        result.selectedIDs = selected;
        const auto anchor = result.selection.anchorID;
        result.focusedID = anchor && selected.contains(*anchor) ? *anchor : selected.last();
    } else if (selected.isEmpty() && hasBatchSelection) {
        result.step = BrowserTabListReconciliation::ShortcutStep::clear;
    }
    return result;
}

std::optional<BrowserTabSelectionState> released(const BrowserTabSelectionState& selection,
                                                 const BrowserTabSelectionGroup& group)
{
    if (selection.group && *selection.group == group)
        return BrowserTabSelectionState{};
    return std::nullopt;
}

QStringList verticalLayoutSignature(const QList<RunningAppInfo>& apps, const SignatureSources& sources)
{
    QStringList signature;
    for (const RunningAppInfo& app : apps) {
        signature.append(QStringLiteral("app:") + app.id);
        const QList<WindowInfo> windows = sources.visibleWindows ? sources.visibleWindows(app) : app.windows;
        for (const WindowInfo& window : sources.windowOrder.ordered(windows, app.id)) {
            signature.append(QStringLiteral("window:") + app.id + QLatin1Char(':') + QString::number(window.id));
            if (const auto chrome = sources.chromeTabs ? sources.chromeTabs(window) : std::nullopt) {
                for (const ChromeTabInfo& tab : chrome->tabs)
                    signature.append(QStringLiteral("chrome:") + tab.id);
                continue;
            }
            if (window.bundleIdentifier == finderBundleID || !sources.genericTabs)
                continue;
            if (const auto generic = sources.genericTabs(window))
                for (const GenericTabInfo& tab : visibleGenericTabs(*generic))
                    signature.append(QStringLiteral("generic:") + tab.id);
        }
    }
    return signature;
}

} // namespace quaymark::BrowserTabListModel
