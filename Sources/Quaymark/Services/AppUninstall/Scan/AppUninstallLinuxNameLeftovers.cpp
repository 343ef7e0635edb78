#include "Services/AppUninstall/Scan/AppUninstallLinuxNameLeftovers.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"
#include "Services/AppUninstall/Scan/AppUninstallSmallNameMatches.hpp"

#include <QDir>

namespace quaymark::AppUninstallLinuxNameLeftovers {

QStringList paths(const QString& variant, const AppUninstallRoots& folders)
{
    const QChar slash = QLatin1Char('/');
    return {
        folders.configHome + slash + variant,
        folders.dataHome + slash + variant,
        folders.cacheHome + slash + variant,
        folders.stateHome + slash + variant,
        folders.home + QLatin1String("/.") + variant,
        folders.home + QLatin1String("/.") + variant + QLatin1String("rc"),
    };
}

QString userUnitFolder(const AppUninstallRoots& folders)
{
    return folders.configHome + QLatin1String("/systemd/user");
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

bool isBaseFolder(const QString& path, const AppUninstallRoots& folders)
{
    const QString clean = QDir::cleanPath(path);
    for (const QString& folder : {folders.home, folders.configHome, folders.dataHome, folders.cacheHome, folders.stateHome}) {
        if (clean == QDir::cleanPath(folder))
            return true;
    }
    for (const char* dotFolder : {"/.config", "/.local", "/.local/share", "/.local/state", "/.cache", "/.var"}) {
        if (clean == QDir::cleanPath(folders.home + QLatin1String(dotFolder)))
            return true;
    }
    return false;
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
        if (!entry.isFileEntry())
            continue;
        if (const std::optional<QString> variant = matchingUnitVariant(name, variants))
            collector.add(entry.path, AppUninstallRisk::possible,
                          QuaymarkL10n::format(QStringLiteral("uninstall.reason.userUnit"),
                                               QStringLiteral("User service unit name match: %@"), *variant));
    }
}

} // namespace

void scanLinuxNameLeftovers(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    const AppUninstallRoots& folders = scanner.roots();
    for (const QString& variant : collector.nameVariants()) {
        if (scanner.isCancelled())
            return;
        const QString reason = QuaymarkL10n::format(QStringLiteral("uninstall.reason.appName"), QStringLiteral("App name match: %@"), variant);
        for (const QString& path : paths(variant, folders)) {
            if (!isBaseFolder(path, folders) && AppUninstallCollector::fileExistsOrSymlink(path))
                collector.add(path, AppUninstallRisk::possible, reason);
        }
    }
    offerUnits(userUnitFolder(folders), collector.nameVariants(), scanner, collector, true);
}

} // namespace quaymark::AppUninstallLinuxNameLeftovers
