#include "Services/AppUninstall/Scan/AppUninstallLinuxNameLeftovers.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallNameLocations.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"
#include "Services/AppUninstall/Scan/AppUninstallSmallNameMatches.hpp"


namespace quaymark::AppUninstallLinuxNameLeftovers {

QStringList paths(const QString& variant, const AppUninstallRoots& roots)
{
    const QChar slash = QLatin1Char('/');
    return {
        roots.configHome + slash + variant,
        roots.dataHome + slash + variant,
        roots.cacheHome + slash + variant,
        roots.stateHome + slash + variant,
        roots.home + QLatin1String("/.") + variant,
        roots.home + QLatin1String("/.") + variant + QLatin1String("rc"),
    };
}

QString userUnitFolder(const AppUninstallRoots& roots)
{
    return roots.configHome + QLatin1String("/systemd/user");
}

std::optional<QString> matchingUnitVariant(const QString& entryName, const QStringList& nameVariants)
{
    for (const char* suffix : {".service", ".socket", ".timer", ".path", ".target"}) {
        if (!entryName.endsWith(QLatin1String(suffix)))
            continue;
        const QString stem = entryName.chopped(qsizetype(qstrlen(suffix)));
        for (const QString& variant : nameVariants) {
            if (AppUninstallSmallNameMatches::isSeparatedNameMatch(stem, variant))
                return variant;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool isUnitLinkFolder(const QString& entryName)
{
    return entryName.endsWith(QLatin1String(".wants")) || entryName.endsWith(QLatin1String(".requires"));
}

namespace {

void offerUnits(const QString& folder, const QStringList& variants, const AppUninstallScanner& scanner,
                AppUninstallCollector& collector, bool descend)
{
    for (const AppUninstallDirectoryEntry& entry : scanner.contentsOfDirectory(folder)) {
        if (scanner.isCancelled())
            return;
        const QString name = entry.name;
        if (descend && isUnitLinkFolder(name) && entry.isFolderEntry()) {
            offerUnits(entry.path, variants, scanner, collector, false);
            continue;
        }
        // A unit file, or a unit's drop-in folder ("foobar.service.d").
        const bool dropIn = descend && name.endsWith(QLatin1String(".d")) && entry.isFolderEntry();
        if (!dropIn && !entry.isFileEntry())
            continue;
        if (const std::optional<QString> variant = matchingUnitVariant(dropIn ? name.chopped(2) : name, variants))
            collector.add(entry.path, AppUninstallRisk::possible,
                          QuaymarkL10n::format(QStringLiteral("uninstall.reason.userUnit"),
                                               QStringLiteral("User service unit name match: %@"), *variant));
    }
}

} // namespace

void scanLinuxNameLeftovers(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    const AppUninstallRoots& roots = scanner.roots();
    AppUninstallNameLocations::offerExistingLocations(scanner, collector, [&](const QString& variant) { return paths(variant, roots); });
    offerUnits(userUnitFolder(roots), collector.nameVariants(), scanner, collector, true);
}

} // namespace quaymark::AppUninstallLinuxNameLeftovers
