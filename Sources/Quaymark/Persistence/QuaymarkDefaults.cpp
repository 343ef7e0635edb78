#include "Persistence/QuaymarkDefaults.hpp"

#include "Localization/QuaymarkResources.hpp"

namespace quaymark {

namespace {

std::optional<QString> resourceImage(const QString& name)
{
    const QString path = QuaymarkResources::path(name, QStringLiteral("png"));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

ShortcutItem webShortcut(const QUuid& id, const QString& title, const QString& address, const QString& symbol,
                         const std::optional<QString>& icon)
{
    return ShortcutItem{id,   title, address, ShortcutKind::url, symbol, icon, ShortcutIconStyle::automatic,
                        std::nullopt, icon};
}

} // namespace

QUuid QuaymarkDefaults::googleShortcutID()
{
    static const QUuid id(QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1E00"));
    return id;
}

QUuid QuaymarkDefaults::gmailShortcutID()
{
    static const QUuid id(QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1E01"));
    return id;
}

QSet<QUuid> QuaymarkDefaults::uncommonShortcutIDs()
{
    return {};
}

std::optional<QString> QuaymarkDefaults::googleIconPath()
{
    return resourceImage(QStringLiteral("Google-iOS-512x512"));
}

std::optional<QString> QuaymarkDefaults::gmailIconPath()
{
    return resourceImage(QStringLiteral("Gmail-iOS-512x512"));
}

ShortcutItem QuaymarkDefaults::googleShortcut()
{
    return webShortcut(googleShortcutID(), QStringLiteral("Google"), QStringLiteral("https://www.google.com"),
                       QStringLiteral("globe"), googleIconPath());
}

ShortcutItem QuaymarkDefaults::gmailShortcut()
{
    return webShortcut(gmailShortcutID(), QStringLiteral("Gmail"), QStringLiteral("https://mail.google.com"),
                       QStringLiteral("envelope"), gmailIconPath());
}

} // namespace quaymark
