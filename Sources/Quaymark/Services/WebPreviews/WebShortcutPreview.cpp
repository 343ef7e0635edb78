#include "Services/WebPreviews/WebShortcutPreview.hpp"

#include "Shortcuts/ShortcutKind.hpp"

#include <QUrl>

namespace quaymark::WebShortcutPreview {

namespace {

QString bareHost(const QUrl& url)
{
    QString host = url.host().toLower();
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    return host;
}

} // namespace

std::optional<QString> host(const std::optional<QString>& address)
{
    if (!address)
        return std::nullopt;
    const QString host = bareHost(QUrl(address->trimmed()));
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

std::optional<QString> pageKey(const QString& address)
{
    const auto url = ShortcutKinds::webURL(address);
    if (!url)
        return std::nullopt;
    const QString host = bareHost(*url);
    if (host.isEmpty())
        return std::nullopt;
    QString path = url->path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QString key = host;
    if (url->port() != -1 && !(url->port() == 443 || url->port() == 80))
        key += QLatin1Char(':') + QString::number(url->port());
    key += path;
    if (url->hasQuery())
        key += QLatin1Char('?') + url->query(QUrl::FullyEncoded);
    return key;
}

std::optional<BrowserTabPreviewTarget> shortcutTab(const ShortcutItem& shortcut, const QList<BrowserTabPreviewTarget>& tabs)
{
    if (shortcut.kind == ShortcutKind::app)
        return std::nullopt;
    const auto wanted = pageKey(shortcut.value);
    if (!wanted)
        return std::nullopt;
    std::optional<BrowserTabPreviewTarget> first;
    for (const BrowserTabPreviewTarget& tab : tabs) {
        if (!tab.url || pageKey(*tab.url) != wanted)
            continue;
        if (tab.isActive)
            return tab;
        if (!first)
            first = tab;
    }
    return first;
}

} // namespace quaymark::WebShortcutPreview
