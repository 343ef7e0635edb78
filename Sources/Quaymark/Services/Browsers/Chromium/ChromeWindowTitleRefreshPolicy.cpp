#include "Services/Browsers/Chromium/ChromeWindowTitleRefreshPolicy.hpp"

#include "Services/Browsers/Chromium/ChromeWindowMatchingPolicy.hpp"

namespace quaymark::ChromeWindowTitleRefreshPolicy {

bool needsRefresh(const QList<WindowInfo>& windows, const QHash<quint32, QString>& knownChromeWindowIDBySystemWindowID)
{
    if (windows.size() < 2)
        return false;
    for (const WindowInfo& window : windows) {
        if (knownChromeWindowIDBySystemWindowID.contains(window.id))
            continue;
        if (QString::localeAwareCompare(ChromeWindowMatchingPolicy::cleanTitle(window.title).toCaseFolded(),
                                        window.ownerName.toCaseFolded())
            == 0)
            return true;
    }
    return false;
}

QList<WindowInfo> replacingGenericTitles(const QList<WindowInfo>& windows,
                                         const QHash<qint32, AccessibilityWindowInventoryResult>& inventories)
{
    QHash<std::pair<qint32, quint32>, QString> titles;
    for (auto it = inventories.cbegin(); it != inventories.cend(); ++it) {
        for (const AccessibilityWindowDetails& details : it.value().windows()) {
            if (details.role != QLatin1String("AXWindow") || details.subrole != QLatin1String("AXStandardWindow")
                || !details.id || !details.title)
                continue;
            const QString title = details.title->trimmed();
            if (!title.isEmpty())
                titles.insert({it.key(), *details.id}, title);
        }
    }
    QList<WindowInfo> result = windows;
    for (WindowInfo& window : result) {
        const auto found = titles.constFind({window.ownerPID, window.id});
        if (found != titles.cend() && *found != window.title)
            window.title = *found;
    }
    return result;
}

} // namespace quaymark::ChromeWindowTitleRefreshPolicy
