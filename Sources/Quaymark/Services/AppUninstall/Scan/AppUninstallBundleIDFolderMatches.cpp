#include "Services/AppUninstall/Scan/AppUninstallBundleIDFolderMatches.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include <array>

namespace quaymark::AppUninstallBundleIDFolderMatches {

namespace {

constexpr std::array<Row, 14> kBundleIDFolderRows{{
    {Base::home, "/Library/Preferences/ByHost", EntryKind::file, NameTest::preference, reasonText("uninstall.reason.byHost",
     "Exact ByHost preference match: %@")},
    {Base::home, "/Library/Preferences", EntryKind::file, NameTest::preference, reasonText("uninstall.reason.userPreference",
     "User preference bundle ID match: %@")},
    {Base::system, "/Library/Preferences", EntryKind::file, NameTest::preference, reasonText("uninstall.reason.systemPreference",
     "System preference bundle ID match: %@")},
    {Base::home, "/Library/LaunchAgents", EntryKind::file, NameTest::launch, reasonText("uninstall.reason.userLaunchItem",
     "User launch item bundle ID match: %@")},
    {Base::system, "/Library/LaunchAgents", EntryKind::file, NameTest::launch, reasonText("uninstall.reason.systemLaunchItem",
     "System launch item bundle ID match: %@")},
    {Base::system, "/Library/LaunchDaemons", EntryKind::file, NameTest::launch, reasonText("uninstall.reason.systemLaunchItem",
     "System launch item bundle ID match: %@")},
    {Base::home, "/Library/Group Containers", EntryKind::folder, NameTest::boundedContainment,
     reasonText("uninstall.reason.groupContainer", "Group Container bundle ID match: %@")},
    {Base::home, "/Library/Application Scripts", EntryKind::folder, NameTest::boundedContainment,
     reasonText("uninstall.reason.bundleIDDerived", "Bundle ID-related folder: %@")},
    {Base::home, "/Library/Containers", EntryKind::folder, NameTest::boundedContainment,
     reasonText("uninstall.reason.bundleIDDerived", "Bundle ID-related folder: %@")},
    {Base::home, "/Library/Application Support/FileProvider", EntryKind::folder, NameTest::boundedContainment,
     reasonText("uninstall.reason.bundleIDDerived", "Bundle ID-related folder: %@")},
    {Base::home,
     "/Library/Application Support/com.apple.sharedfilelist/com.apple.LSSharedFileList.ApplicationRecentDocuments",
     EntryKind::file, NameTest::recentDocuments, reasonText("uninstall.reason.recentDocuments",
     "Recent Documents bundle ID match: %@")},
    {Base::system, "/Library/PrivilegedHelperTools", EntryKind::file, NameTest::boundedContainment,
     reasonText("uninstall.reason.privilegedHelper", "Privileged helper bundle ID match: %@")},
    {Base::system, "/Library/Receipts", EntryKind::file, NameTest::receipt, reasonText("uninstall.reason.receipt",
     "Install receipt bundle ID match: %@")},
    {Base::system, "/private/var/db/receipts", EntryKind::file, NameTest::receipt, reasonText("uninstall.reason.receipt",
     "Install receipt bundle ID match: %@")},
}};

bool passesPreferenceTest(const QString& name, const QString& id)
{
    if (!name.endsWith(QLatin1String(".plist")))
        return false;
    const QString lowerName = name.toLower();
    const QString lowerID = id.toLower();
    if (lowerName == lowerID)
        return true;
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char('-'), QLatin1Char('_')}) {
        if (lowerName.startsWith(lowerID + separator))
            return true;
    }
    return false;
}

bool passesLaunchTest(const QString& name, const QString& id)
{
    return name == id + QLatin1String(".plist")
        || (name.startsWith(id + QLatin1Char('.')) && name.endsWith(QLatin1String(".plist")));
}

bool passesRecentDocumentsTest(const QString& name, const QString& id)
{
    for (const char* suffix : {".sfl2", ".sfl3", ".sfl4"}) {
        if (name == id + QLatin1String(suffix))
            return true;
    }
    return false;
}

bool passesReceiptTest(const QString& name, const QString& id)
{
    if (name == id + QLatin1String(".bom") || name == id + QLatin1String(".plist"))
        return true;
    return name.startsWith(id + QLatin1Char('.'))
        && (name.endsWith(QLatin1String(".bom")) || name.endsWith(QLatin1String(".plist")));
}

} // namespace

std::span<const Row> rows()
{
    return kBundleIDFolderRows;
}

bool passes(NameTest test, const QString& name, const QString& bundleID)
{
    switch (test) {
    case NameTest::preference:
        return passesPreferenceTest(name, bundleID);
    case NameTest::launch:
        return passesLaunchTest(name, bundleID);
    case NameTest::boundedContainment:
        return AppUninstallScanner::boundedContains(name, bundleID);
    case NameTest::recentDocuments:
        return passesRecentDocumentsTest(name, bundleID);
    case NameTest::receipt:
        return passesReceiptTest(name, bundleID);
    }
    return false;
}

void scanOneLevelBundleIDMatches(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    for (const QString& bundleID : collector.validBundleIDs()) {
        if (scanner.isCancelled())
            return;
        for (const Row& row : kBundleIDFolderRows) {
            const QString folder = row.base == Base::home ? scanner.homePath() + QLatin1String(row.folder)
                                                          : scanner.roots().inSystem(QLatin1String(row.folder));
            for (const AppUninstallDirectoryEntry& entry : scanner.contentsOfDirectory(folder)) {
                if (scanner.isCancelled())
                    break;
                const bool ofKind = row.kind == EntryKind::file ? entry.isFileEntry() : entry.isFolderEntry();
                if (ofKind && passes(row.test, entry.name, bundleID))
                    collector.add(entry.path, AppUninstallRisk::certain,
                                  QuaymarkL10n::format(QLatin1String(row.reason.key), QLatin1String(row.reason.defaultValue), bundleID));
            }
        }
    }
}

} // namespace quaymark::AppUninstallBundleIDFolderMatches
