#include "Models/Browsers/BrowserCapabilityCatalog.hpp"

#include "Models/Browsers/DesktopEntryBrowsers.hpp"

namespace quaymark::BrowserCapabilityCatalog {

const std::vector<KnownBrowserCapability>& rows()
{
    using M = BrowserTabMoveCapability;
    using K = BrowserProgramKind;
    using F = BrowserRecentActivityFamily;
    static const std::vector<KnownBrowserCapability> table{
        {QStringLiteral("com.apple.Safari"), K::safari, false, M::safari, false, QStringLiteral("Safari"), F::safari},
        {QStringLiteral("com.google.Chrome"), K::chrome, true, M::chromium, false, QStringLiteral("Google Chrome"), F::chromium},
        {QStringLiteral("com.microsoft.edgemac"), K::edge, false, M::chromium, false, QStringLiteral("Microsoft Edge"), F::chromium},
        {QStringLiteral("org.mozilla.firefox"), K::otherBrowser, false, std::nullopt, false, std::nullopt, F::firefox},
        {QStringLiteral("com.brave.Browser"), K::otherBrowser, false, M::chromium, false, QStringLiteral("Brave Browser"), F::chromium},
        {QStringLiteral("company.thebrowser.Browser"), K::otherBrowser, false, std::nullopt, true, QStringLiteral("Arc"), F::chromium},
        {QStringLiteral("company.thebrowser.dia"), K::otherBrowser, true, std::nullopt, false, QStringLiteral("Dia"), F::chromium},
        {QStringLiteral("com.vivaldi.Vivaldi"), K::otherBrowser, false, M::chromium, false, QStringLiteral("Vivaldi"), F::chromium},
        {QStringLiteral("com.operasoftware.Opera"), K::otherBrowser, false, M::chromium, false, QStringLiteral("Opera"), F::chromium},
        {QStringLiteral("net.imput.helium"), K::otherBrowser, false, M::chromium, false, QStringLiteral("Helium"), F::chromium},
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
    if (it != index.cend())
        return *it;
    // A free desktop's browser, named by its desktop entry.
    if (const auto browser = DesktopEntryBrowsers::matchIdentifier(key))
        return DesktopEntryBrowsers::capability(bundleIdentifier->trimmed(), *browser);
    return std::nullopt;
}

std::optional<AutomationPermissionTarget> inventoryAutomationTarget(const std::optional<QString>& bundleIdentifier,
                                                                    const QString& appName)
{
    const auto row = knownBrowser(bundleIdentifier);
    if (!row || !row->inventoryRequiresAutomation || !row->automationAppName)
        return std::nullopt;
    return AutomationPermissionTarget{appName.isEmpty() ? *row->automationAppName : appName, row->bundleIdentifier};
}

std::optional<AutomationPermissionTarget> actionAutomationTarget(const std::optional<QString>& bundleIdentifier,
                                                                 const QString& appName, bool isCachedChromiumBrowser)
{
    if (!bundleIdentifier)
        return std::nullopt;
    const auto row = knownBrowser(bundleIdentifier);
    const bool passes = row ? (row->moveCapability.has_value() || (row->detectsChromiumCapability && isCachedChromiumBrowser))
                            : isCachedChromiumBrowser;
    if (!passes)
        return std::nullopt;
    QString name = appName;
    if (name.isEmpty())
        name = row && row->automationAppName ? *row->automationAppName : *bundleIdentifier;
    return AutomationPermissionTarget{name, *bundleIdentifier};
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
