#include "Services/BrowserCapabilityCatalog.hpp"

namespace quaymark::BrowserCapabilityCatalog {

const std::vector<KnownBrowserCapability>& rows()
{
    using M = BrowserTabMoveCapability;
    using K = BrowserProgramKind;
    static const std::vector<KnownBrowserCapability> table{
        {QStringLiteral("com.apple.Safari"), false, M::safari, false, QStringLiteral("Safari"), K::safari},
        {QStringLiteral("com.google.Chrome"), true, M::chromium, false, QStringLiteral("Google Chrome"), K::chrome},
        {QStringLiteral("com.microsoft.edgemac"), false, M::chromium, false, QStringLiteral("Microsoft Edge"), K::edge},
        {QStringLiteral("org.mozilla.firefox"), false, std::nullopt, false, std::nullopt, K::otherBrowser},
        {QStringLiteral("com.brave.Browser"), false, M::chromium, false, QStringLiteral("Brave Browser"), K::otherBrowser},
        {QStringLiteral("company.thebrowser.Browser"), false, std::nullopt, true, QStringLiteral("Arc"), K::otherBrowser},
        {QStringLiteral("company.thebrowser.dia"), true, std::nullopt, false, QStringLiteral("Dia"), K::otherBrowser},
        {QStringLiteral("com.vivaldi.Vivaldi"), false, M::chromium, false, QStringLiteral("Vivaldi"), K::otherBrowser},
        {QStringLiteral("com.operasoftware.Opera"), false, M::chromium, false, QStringLiteral("Opera"), K::otherBrowser},
        {QStringLiteral("net.imput.helium"), false, M::chromium, false, QStringLiteral("Helium"), K::otherBrowser},
    };
    return table;
}

const QHash<QString, KnownBrowserCapability>& knownBrowserByBundleIdentifier()
{
    static const QHash<QString, KnownBrowserCapability> index = [] {
        QHash<QString, KnownBrowserCapability> built;
        for (const auto& row : rows())
            built.insert(row.bundleIdentifier.toLower(), row);
        return built;
    }();
    return index;
}

std::optional<KnownBrowserCapability> knownBrowser(const std::optional<QString>& bundleIdentifier)
{
    if (!bundleIdentifier)
        return std::nullopt;
    const QString key = bundleIdentifier->trimmed().toLower();
    if (key.isEmpty())
        return std::nullopt;
    const auto& index = knownBrowserByBundleIdentifier();
    const auto it = index.constFind(key);
    if (it == index.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> bundleIdentifierForBrowserName(const QString& name)
{
    if (name == QLatin1String("Google Chrome"))
        return QStringLiteral("com.google.Chrome");
    const QString lookup = name == QLatin1String("Google Chrome Canary") ? QStringLiteral("Chrome Canary") : name;
    for (const auto& row : rows()) {
        if (row.automationAppName && *row.automationAppName == lookup)
            return row.bundleIdentifier;
    }
    return std::nullopt;
}

} // namespace quaymark::BrowserCapabilityCatalog
