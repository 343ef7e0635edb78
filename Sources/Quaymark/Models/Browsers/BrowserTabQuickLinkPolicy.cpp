#include "Models/Browsers/BrowserTabQuickLinkPolicy.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::BrowserTabQuickLinkPolicy {

namespace quick_link_detail {

QString absoluteString(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

QSet<QUuid> idsOf(const QList<ShortcutItem>& shortcuts)
{
    QSet<QUuid> ids;
    for (const ShortcutItem& item : shortcuts)
        ids.insert(item.id);
    return ids;
}

QList<ShortcutItem> without(const QList<ShortcutItem>& shortcuts, const QSet<QUuid>& ids)
{
    QList<ShortcutItem> kept;
    for (const ShortcutItem& item : shortcuts) {
        if (!ids.contains(item.id))
            kept.append(item);
    }
    return kept;
}

} // namespace quick_link_detail

using quick_link_detail::absoluteString;
using quick_link_detail::idsOf;
using quick_link_detail::without;

std::optional<QUrl> webURL(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

QString title(BrowserTabQuickLinkOption option)
{
    switch (option) {
    case BrowserTabQuickLinkOption::common:
        return QuaymarkL10n::string(QStringLiteral("shortcut.group.common"), QStringLiteral("Common Shortcuts"));
    case BrowserTabQuickLinkOption::uncommon:
        return QuaymarkL10n::string(QStringLiteral("shortcut.drawer.apps"), QStringLiteral("Quick Apps")) + QLatin1Char('-')
            + QuaymarkL10n::string(QStringLiteral("shortcut.group.uncommon"), QStringLiteral("Pinned"));
    }
    return {};
}

QList<ShortcutItem> matchingShortcuts(const QUrl& url, const QList<ShortcutItem>& shortcuts)
{
    const QString wanted = absoluteString(url);
    QList<ShortcutItem> matches;
    for (const ShortcutItem& item : shortcuts) {
        if (item.kind == ShortcutKind::app)
            continue;
        const auto stored = webURL(item.value);
        if (stored && absoluteString(*stored) == wanted)
            matches.append(item);
    }
    return matches;
}

std::optional<bool> shortcutSelection(const QUrl& url, const BrowserTabQuickLinkState& state)
{
    const QList<ShortcutItem> matches = matchingShortcuts(url, state.shortcuts());
    if (matches.isEmpty())
        return std::nullopt;
    return state.uncommonShortcutIDs().contains(matches.last().id);
}

bool toggleExistingShortcut(const QUrl& url, bool isUncommon, BrowserTabQuickLinkState& state)
{
    const QList<ShortcutItem> shortcuts = state.shortcuts();
    const QList<ShortcutItem> matches = matchingShortcuts(url, shortcuts);
    if (matches.isEmpty())
        return false;
    const QUuid kept = matches.last().id;
    const QSet<QUuid> matchIDs = idsOf(matches);
    const bool keptIsUncommon = state.uncommonShortcutIDs().contains(kept);

    if (keptIsUncommon != isUncommon) {
        QSet<QUuid> duplicates = matchIDs;
        duplicates.remove(kept);
        if (!duplicates.isEmpty())
            state.setShortcuts(without(shortcuts, duplicates));
        for (const ShortcutItem& match : matches)
            state.setShortcutUncommon(false, match.id);
        state.setShortcutUncommon(isUncommon, kept);
        return true;
    }

    state.setShortcuts(without(shortcuts, matchIDs));
    for (const ShortcutItem& match : matches)
        state.setShortcutUncommon(false, match.id);
    return true;
}

bool insert(const QString& title, const QUrl& url, const std::optional<QByteArray>& iconData, bool isUncommon,
            BrowserTabQuickLinkState& state, const IconImport& importIcon)
{
    QList<ShortcutItem> shortcuts = state.shortcuts();
    const QList<ShortcutItem> matches = matchingShortcuts(url, shortcuts);
    const auto import = [&](const QUuid& id) -> std::optional<QString> {
        return importIcon ? importIcon(iconData, id) : std::nullopt;
    };

    if (!matches.isEmpty()) {
        const QUuid kept = matches.last().id;
        QSet<QUuid> duplicates = idsOf(matches);
        duplicates.remove(kept);
        const bool keptIsUncommon = state.uncommonShortcutIDs().contains(kept);
        bool changed = keptIsUncommon != isUncommon || !duplicates.isEmpty();
        for (ShortcutItem& item : shortcuts) {
            if (item.id != kept)
                continue;
            if (item.resolvedIconStyle() == ShortcutIconStyle::automatic && !item.defaultIconImagePath) {
                if (const auto path = import(item.id)) {
                    if (!item.iconImagePath)
                        item.iconImagePath = *path;
                    item.defaultIconImagePath = *path;
                    item.iconStyle = ShortcutIconStyle::automatic;
                    changed = true;
                }
            }
            break;
        }
        shortcuts = without(shortcuts, duplicates);
        if (changed)
            state.setShortcuts(shortcuts);
        for (const ShortcutItem& match : matches)
            state.setShortcutUncommon(false, match.id);
        state.setShortcutUncommon(isUncommon, kept);
        return changed;
    }

    auto shortcut = makeShortcut(title, url);
    if (!shortcut)
        return false;
    const auto path = import(shortcut->id);
    shortcut->iconImagePath = path;
    shortcut->defaultIconImagePath = path;
    shortcut->iconStyle = ShortcutIconStyle::automatic;
    shortcuts.append(*shortcut);
    state.setShortcuts(shortcuts);
    state.setShortcutUncommon(isUncommon, shortcut->id);
    return true;
}

std::optional<ShortcutItem> makeShortcut(const QString& title, const QUrl& url)
{
    const auto address = webURL(absoluteString(url));
    if (!address)
        return std::nullopt;
    static const QSet<QString> refusedSchemes{QStringLiteral("javascript"), QStringLiteral("data"),
                                              QStringLiteral("vbscript"), QStringLiteral("file")};
    if (refusedSchemes.contains(address->scheme().toLower()))
        return std::nullopt;

    QString chosen = title.trimmed();
    if (chosen.isEmpty())
        chosen = address->host().trimmed();
    if (chosen.isEmpty())
        chosen = QuaymarkL10n::string(QStringLiteral("browser.webpage"), QStringLiteral("Webpage"));

    ShortcutItem item;
    item.id = QUuid::createUuid();
    item.title = chosen;
    item.value = absoluteString(*address);
    item.kind = ShortcutKinds::detect(item.value);
    item.symbolName = QStringLiteral("globe");
    return item;
}

} // namespace quaymark::BrowserTabQuickLinkPolicy
