#include "Services/Shortcuts/ShortcutOpenIndicator.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/WebPreviews/WebShortcutPreview.hpp"
#include "Shortcuts/ShortcutKind.hpp"
#include "Shortcuts/ShortcutLocalFile.hpp"

namespace quaymark {

std::optional<QString> ShortcutOpenIndicator::shortcutHost(const ShortcutItem& shortcut)
{
    if (shortcut.kind != ShortcutKind::url)
        return std::nullopt;
    const auto url = ShortcutKinds::webURL(shortcut.value);
    if (!url)
        return std::nullopt;
    return WebShortcutPreview::host(url->toString());
}

bool ShortcutOpenIndicator::hasWebShortcut(const QList<ShortcutItem>& shortcuts)
{
    return std::any_of(shortcuts.cbegin(), shortcuts.cend(),
                       [](const ShortcutItem& shortcut) { return shortcutHost(shortcut).has_value(); });
}

QSet<QString> ShortcutOpenIndicator::hostsOf(const QList<BrowserTabPreviewTarget>& tabs)
{
    QSet<QString> hosts;
    for (const BrowserTabPreviewTarget& tab : tabs)
        if (const auto host = WebShortcutPreview::host(tab.url))
            hosts.insert(*host);
    return hosts;
}

bool ShortcutOpenIndicator::isWebOpen(const ShortcutItem& shortcut, const QSet<QString>& openHosts)
{
    if (openHosts.isEmpty())
        return false;
    const auto host = shortcutHost(shortcut);
    if (!host)
        return false;
    if (openHosts.contains(*host))
        return true;
    const QString suffix = QLatin1Char('.') + *host;
    return std::any_of(openHosts.cbegin(), openHosts.cend(), [&](const QString& open) { return open.endsWith(suffix); });
}

bool ShortcutOpenIndicator::isOpen(const ShortcutItem& shortcut) const
{
    if (isWebOpen(shortcut, openHosts))
        return true;
    if (openToolID && *openToolID == shortcut.id)
        return true;
    if (!openPaths.isEmpty()) {
        if (const auto url = localFileURL(shortcut)) {
            const QString key = openItemKey ? openItemKey(*url) : standardizedPath(url->toLocalFile());
            if (openPaths.contains(key))
                return true;
        }
    }
    if (handlerAppURL && !runningAppPaths.isEmpty()) {
        if (const auto app = handlerAppURL(shortcut)) {
            const QString path = app->isLocalFile() ? app->toLocalFile() : app->path();
            if (runningAppPaths.contains(standardizedPath(path)))
                return true;
        }
    }
    return false;
}

} // namespace quaymark
