#include "Services/AppUninstall/Scan/AppUninstallSmallNameMatches.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include <algorithm>
#include <array>

namespace quaymark::AppUninstallSmallNameMatches {

namespace {

constexpr std::array<const char*, 40> kCommonNameWords{
    "music",   "notes",   "photos", "finder",   "safari",  "preview", "calendar", "contacts", "messages", "reminders",
    "clock",   "weather", "stocks", "books",    "news",    "podcasts", "voice",   "files",    "store",    "system",
    "helper",  "agent",   "daemon", "service",  "update",  "sync",    "backup",   "cloud",    "manager",  "monitor",
    "server",  "client",  "worker", "runner",   "launcher", "driver", "plugin",   "extension", "widget",  "utility",
};

bool isCommonNameWord(const QString& lowered)
{
    for (const char* word : kCommonNameWords) {
        if (lowered == QLatin1String(word))
            return true;
    }
    return false;
}

} // namespace

QStringList strongNameVariants(const QStringList& nameVariants)
{
    QStringList result;
    for (const QString& variant : nameVariants) {
        if (variant.size() > 4 && !isCommonNameWord(variant.toLower()))
            result.append(variant);
    }
    return result;
}

bool isSeparatedNameMatch(const QString& name, const QString& stem)
{
    const QString lowerName = name.toLower();
    const QString lowerStem = stem.toLower();
    if (lowerName == lowerStem)
        return true;
    for (const QChar separator : {QLatin1Char(' '), QLatin1Char('-'), QLatin1Char('_'), QLatin1Char('.')}) {
        if (lowerName.startsWith(lowerStem + separator))
            return true;
    }
    return false;
}

QStringList diagnosticPrefixes(const std::optional<QString>& executableName, const QString& name,
                               const QStringList& nameVariants)
{
    QStringList candidates;
    if (executableName)
        candidates.append(*executableName);
    candidates.append(QString(name).remove(QLatin1Char(' ')));
    for (const QString& variant : nameVariants) {
        candidates.append(variant);
        candidates.append(variant + QLatin1String(" Helper"));
    }
    QStringList result;
    for (const QString& candidate : candidates) {
        const QString trimmed = candidate.trimmed();
        if (trimmed.size() >= 3 && !result.contains(trimmed))
            result.append(trimmed);
    }
    return result;
}

bool isLaunchItemNameMatch(const QString& entryName, const QStringList& strongVariants)
{
    if (!entryName.endsWith(QLatin1String(".plist")) || entryName.toLower().startsWith(QLatin1String("com.apple.")))
        return false;
    for (const QString& variant : strongVariants) {
        if (entryName.contains(variant, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isDiagnosticReportMatch(const QString& entryName, const QStringList& prefixes)
{
    bool reportName = false;
    for (const char* extension : {".ips", ".crash", ".spin", ".diag"})
        reportName = reportName || entryName.endsWith(QLatin1String(extension));
    if (!reportName)
        return false;
    for (const QString& prefix : prefixes) {
        for (const QChar separator : {QLatin1Char('.'), QLatin1Char('_'), QLatin1Char('-')}) {
            if (entryName.startsWith(prefix + separator))
                return true;
        }
    }
    return false;
}

bool isCrashReporterMatch(const QString& entryName, const QStringList& nameVariants)
{
    if (!entryName.endsWith(QLatin1String(".plist")))
        return false;
    for (const QString& variant : nameVariants) {
        if (variant.size() > 2 && entryName.startsWith(variant + QLatin1Char('_')))
            return true;
    }
    return false;
}

namespace {

QString smallNameReason(const char* key, const char* defaultValue)
{
    return QuaymarkL10n::string(QLatin1String(key), QLatin1String(defaultValue));
}

} // namespace

void scanLaunchPlistsByName(const QString& folder, const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    const QStringList strong = strongNameVariants(collector.nameVariants());
    if (strong.isEmpty())
        return;
    const QString reason = smallNameReason("uninstall.reason.launchItemName", "Launch item name match; review it manually");
    for (const AppUninstallDirectoryEntry& entry : scanner.contentsOfDirectory(folder)) {
        if (scanner.isCancelled())
            return;
        if (entry.isFileEntry() && isLaunchItemNameMatch(entry.name, strong))
            collector.add(entry.path, AppUninstallRisk::possible, reason);
    }
}

void scanVendorNestedPaths(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    if (!collector.vendorProductTokens())
        return;
    const auto& [vendor, product] = *collector.vendorProductTokens();
    const QString reason = smallNameReason("uninstall.reason.vendorName", "Name match inside a vendor folder");
    const QString home = scanner.homePath();
    const QString bases[] = {
        home + QLatin1String("/Library/Application Support"), home + QLatin1String("/Library/Caches"),
        home + QLatin1String("/Library/Logs"),
        scanner.roots().inSystem(QStringLiteral("/Library/Application Support")),
        scanner.roots().inSystem(QStringLiteral("/Library/Caches")), scanner.roots().inSystem(QStringLiteral("/Library/Logs")),
    };
    for (const QString& base : bases) {
        for (const AppUninstallDirectoryEntry& vendorFolder : scanner.contentsOfDirectory(base)) {
            if (scanner.isCancelled())
                break;
            if (!vendorFolder.isFolderEntry() || vendorFolder.name.toLower() != vendor)
                continue;
            for (const AppUninstallDirectoryEntry& entry : scanner.contentsOfDirectory(vendorFolder.path)) {
                if (scanner.isCancelled())
                    break;
                if (!entry.isFolderEntry())
                    continue;
                const QString name = entry.name;
                const bool byVariant = std::ranges::any_of(collector.nameVariants(),
                                                           [&](const QString& variant) { return isSeparatedNameMatch(name, variant); });
                if (byVariant || isSeparatedNameMatch(name, product))
                    collector.add(entry.path, AppUninstallRisk::possible, reason);
            }
        }
    }
}

void scanSharedPaths(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    const QString byID = smallNameReason("uninstall.reason.sharedBundle", "Shared folder bundle ID match");
    const QString byName = smallNameReason("uninstall.reason.sharedName", "Shared folder name match");
    for (const AppUninstallDirectoryEntry& entry : scanner.contentsOfDirectory(scanner.roots().inSystem(QStringLiteral("/Users/Shared")))) {
        if (scanner.isCancelled())
            return;
        if (!entry.isFolderEntry())
            continue;
        const QString name = entry.name;
        if (std::ranges::any_of(collector.validBundleIDs(),
                                [&](const QString& id) { return AppUninstallScanner::boundedContains(name, id); }))
            collector.add(entry.path, AppUninstallRisk::certain, byID);
        else if (std::ranges::any_of(collector.nameVariants(),
                                     [&](const QString& variant) { return isSeparatedNameMatch(name, variant); }))
            collector.add(entry.path, AppUninstallRisk::possible, byName);
    }
}

void scanApplicationGroupNameMatches(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    const QStringList strong = strongNameVariants(collector.nameVariants());
    if (strong.isEmpty())
        return;
    const QString reason = smallNameReason("uninstall.reason.sharedContainer", "Shared container app name match; review it manually");
    for (const char* folder : {"/Library/Application Scripts", "/Library/Group Containers"}) {
        for (const AppUninstallDirectoryEntry& entry : scanner.contentsOfDirectory(scanner.homePath() + QLatin1String(folder))) {
            if (scanner.isCancelled())
                break;
            const QString name = entry.name;
            if (entry.isFolderEntry()
                && std::ranges::any_of(strong, [&](const QString& variant) { return AppUninstallScanner::boundedContains(name, variant); }))
                collector.add(entry.path, AppUninstallRisk::possible, reason);
        }
    }
}

void scanDiagnosticReports(const QString& folder, const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    const QStringList prefixes = diagnosticPrefixes(collector.target().executableName, collector.target().name, collector.nameVariants());
    if (prefixes.isEmpty())
        return;
    const QString reason = smallNameReason("uninstall.reason.diagnostic", "Diagnostic report executable name match");
    for (const AppUninstallDirectoryEntry& entry : scanner.contentsOfDirectory(folder)) {
        if (scanner.isCancelled())
            return;
        if (entry.isFileEntry() && isDiagnosticReportMatch(entry.name, prefixes))
            collector.add(entry.path, AppUninstallRisk::possible, reason);
    }
}

void scanCrashReporter(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    if (std::ranges::none_of(collector.nameVariants(), [](const QString& variant) { return variant.size() > 2; }))
        return;
    const QString reason = smallNameReason("uninstall.reason.crashReport", "Crash report name match");
    for (const AppUninstallDirectoryEntry& entry : scanner.contentsOfDirectory(scanner.homePath() + QLatin1String("/Library/Application Support/CrashReporter"))) {
        if (scanner.isCancelled())
            return;
        if (entry.isFileEntry() && isCrashReporterMatch(entry.name, collector.nameVariants()))
            collector.add(entry.path, AppUninstallRisk::possible, reason);
    }
}

void scanSmallNameMatches(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    scanLaunchPlistsByName(scanner.homePath() + QLatin1String("/Library/LaunchAgents"), scanner, collector);
    scanLaunchPlistsByName(scanner.roots().inSystem(QStringLiteral("/Library/LaunchAgents")), scanner, collector);
    scanLaunchPlistsByName(scanner.roots().inSystem(QStringLiteral("/Library/LaunchDaemons")), scanner, collector);
    scanVendorNestedPaths(scanner, collector);
    scanSharedPaths(scanner, collector);
    scanApplicationGroupNameMatches(scanner, collector);
    scanDiagnosticReports(scanner.homePath() + QLatin1String("/Library/Logs/DiagnosticReports"), scanner, collector);
    scanDiagnosticReports(scanner.roots().inSystem(QStringLiteral("/Library/Logs/DiagnosticReports")), scanner, collector);
    scanCrashReporter(scanner, collector);
}

} // namespace quaymark::AppUninstallSmallNameMatches
