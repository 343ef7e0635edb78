#include "Services/AppUninstall/Scan/AppUninstallNameLocations.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include <array>

namespace quaymark::AppUninstallNameLocations {

namespace {

constexpr std::array<Location, 30> kNameHomeLocations{{
    {"/Library/Application Support/", ""},
    {"/Library/Caches/", ""},
    {"/Library/Logs/", ""},
    {"/Library/Preferences/", ""},
    {"/Library/Preferences/", ".plist"},
    {"/Library/Saved Application State/", ".savedState"},
    {"/Library/Services/", ".workflow"},
    {"/Library/QuickLook/", ".qlgenerator"},
    {"/Library/Internet Plug-Ins/", ".plugin"},
    {"/Library/Audio/Plug-Ins/Components/", ".component"},
    {"/Library/Audio/Plug-Ins/VST/", ".vst"},
    {"/Library/Audio/Plug-Ins/VST3/", ".vst3"},
    {"/Library/Audio/Plug-Ins/Digidesign/", ".dpm"},
    {"/Library/PreferencePanes/", ".prefPane"},
    {"/Library/", ""},
    {"/Library/Input Methods/", ".app"},
    {"/Library/Screen Savers/", ".saver"},
    {"/Library/Frameworks/", ".framework"},
    {"/Library/Contextual Menu Items/", ".plugin"},
    {"/Library/Spotlight/", ".mdimporter"},
    {"/Library/ColorPickers/", ".colorPicker"},
    {"/Library/Workflows/", ".workflow"},
    {"/Library/Address Book Plug-Ins/", ".bundle"},
    {"/Library/Accessibility/", ".bundle"},
    {"/Library/Mail/Bundles/", ".mailbundle"},
    {"/.config/", ""},
    {"/.cache/", ""},
    {"/.local/share/", ""},
    {"/.", ""},
    {"/.", "rc"},
}};

constexpr std::array<Location, 12> kNameSystemLocations{{
    {"/Library/Application Support/", ""},
    {"/Library/Caches/", ""},
    {"/Library/Logs/", ""},
    {"/Library/Preferences/", ""},
    {"/Library/Preferences/", ".plist"},
    {"/Library/Frameworks/", ".framework"},
    {"/Library/Internet Plug-Ins/", ".plugin"},
    {"/Library/Input Methods/", ".app"},
    {"/Library/QuickLook/", ".qlgenerator"},
    {"/Library/PreferencePanes/", ".prefPane"},
    {"/Library/Screen Savers/", ".saver"},
    {"/Users/Shared/", ""},
}};

} // namespace

std::span<const Location> systemLocations()
{
    return kNameSystemLocations;
}

QStringList paths(const QString& variant, const AppUninstallRoots& roots)
{
    QStringList result;
    result.reserve(int(kNameHomeLocations.size() + kNameSystemLocations.size()));
    for (const Location& location : kNameHomeLocations)
        result.append(roots.inHome(QLatin1String(location.prefix) + variant + QLatin1String(location.suffix)));
    for (const Location& location : kNameSystemLocations)
        result.append(roots.inSystem(QLatin1String(location.prefix) + variant + QLatin1String(location.suffix)));
    return result;
}

void offerExistingLocations(const AppUninstallScanner& scanner, AppUninstallCollector& collector,
                            const std::function<QStringList(const QString& variant)>& locations)
{
    for (const QString& variant : collector.nameVariants()) {
        if (scanner.isCancelled())
            return;
        const QString reason = QuaymarkL10n::format(QStringLiteral("uninstall.reason.appName"), QStringLiteral("App name match: %@"), variant);
        for (const QString& path : locations(variant)) {
            if (AppUninstallCollector::fileExistsOrSymlink(path))
                collector.add(path, AppUninstallRisk::possible, reason);
        }
    }
}

void scanNameExactPaths(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    offerExistingLocations(scanner, collector, [&](const QString& variant) { return paths(variant, scanner.roots()); });
}

} // namespace quaymark::AppUninstallNameLocations
