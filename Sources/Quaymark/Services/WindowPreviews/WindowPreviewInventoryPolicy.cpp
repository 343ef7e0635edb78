#include "Services/WindowPreviews/WindowPreviewInventoryPolicy.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

namespace quaymark::WindowPreviewInventoryPolicy {

bool isLargeEnough(const QRectF& frame)
{
    return frame.width() >= minimumWindowSide && frame.height() >= minimumWindowSide;
}

bool acceptsWindowServerDocument(const BrowserWindowInventoryCandidate& cgWindow,
                                 const WindowPreviewWindowServerState& windowServerState,
                                 const std::optional<QString>& bundleIdentifier, const std::optional<QSet<quint64>>& spaceIDs,
                                 const QSet<quint64>& activeSpaceIDs, bool isApplicationHidden)
{
    if (windowServerState.level != normalWindowLevel || (windowServerState.tags & documentTag) == 0
        || windowServerState.spaceTypeMask == 0)
        return false;
    if (!isLargeEnough(cgWindow.frame))
        return false;
    const bool offScreenByIntent = isApplicationHidden || (windowServerState.spaceTypeMask & fullscreenSpaceBit) != 0
        || (windowServerState.tags & minimizedTag) != 0;
    const bool hasTitle = !cgWindow.title.trimmed().isEmpty();
    if (bundleIdentifier && bundleIdentifier->compare(diaBundleIdentifier, Qt::CaseInsensitive) == 0 && !offScreenByIntent
        && !hasTitle)
        return false;
    if (offScreenByIntent)
        return true;
    if (cgWindow.alpha <= 0)
        return false;
    if (cgWindow.isOnScreen)
        return true;
    if (spaceIDs && !spaceIDs->isEmpty())
        return std::none_of(spaceIDs->cbegin(), spaceIDs->cend(), [&](quint64 id) { return activeSpaceIDs.contains(id); });
    return hasTitle;
}

QList<WindowPreviewSnapshot> stableOrder(QList<WindowPreviewSnapshot> snapshots, const QHash<quint32, int>& cgOrder)
{
    const auto position = [&](quint32 id) { return cgOrder.value(id, std::numeric_limits<int>::max()); };
    std::sort(snapshots.begin(), snapshots.end(), [&](const WindowPreviewSnapshot& a, const WindowPreviewSnapshot& b) {
        if (!cgOrder.isEmpty()) {
            const int left = position(a.id);
            const int right = position(b.id);
            if (left != right)
                return left < right;
        }
        if (a.ownerPID != b.ownerPID)
            return a.ownerPID < b.ownerPID;
        return a.id < b.id;
    });
    return snapshots;
}

QList<WindowPreviewSnapshot> frontFirst(QList<WindowPreviewSnapshot> snapshots)
{
    const auto current = std::find_if(snapshots.begin(), snapshots.end(),
                                      [](const WindowPreviewSnapshot& snapshot) { return snapshot.isCurrentWindow; });
    if (current != snapshots.end())
        std::rotate(snapshots.begin(), current, std::next(current));
    return snapshots;
}

QString cleanedTitle(const QString& title, const QString& appName)
{
    QString text = title.trimmed();
    // An empty name would cut at any dash.
    if (appName.isEmpty())
        return text;
    const qsizetype at = text.lastIndexOf(QStringLiteral(" - ") + appName, -1, Qt::CaseInsensitive);
    if (at >= 0)
        text = text.left(at).trimmed();
    return text;
}

} // namespace quaymark::WindowPreviewInventoryPolicy
