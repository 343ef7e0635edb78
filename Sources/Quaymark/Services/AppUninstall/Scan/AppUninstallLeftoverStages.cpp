#include "Services/AppUninstall/Scan/AppUninstallLeftoverStages.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppUninstall/Scan/AppUninstallBundleIDFolderMatches.hpp"
#include "Services/AppUninstall/Scan/AppUninstallKnownAppRules.hpp"
#include "Services/AppUninstall/Scan/AppUninstallLinuxNameLeftovers.hpp"
#include "Services/AppUninstall/Scan/AppUninstallNameLocations.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"
#include "Services/AppUninstall/Scan/AppUninstallSmallNameMatches.hpp"

namespace quaymark::AppUninstallLeftoverStages {

void scanNameLocations(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    AppUninstallNameLocations::scanNameExactPaths(scanner, collector);
    AppUninstallLinuxNameLeftovers::scanLinuxNameLeftovers(scanner, collector);
}

AppUninstallScanStages all()
{
    AppUninstallScanStages stages = AppUninstallScanner::defaultStages();
    stages.append({[] { return QuaymarkL10n::string(QStringLiteral("uninstall.scan.bundleIDDerived"), QStringLiteral("Checked Bundle ID Related Files")); },
                   &AppUninstallBundleIDFolderMatches::scanOneLevelBundleIDMatches});
    stages.append({[] { return QuaymarkL10n::string(QStringLiteral("uninstall.scan.appName"), QStringLiteral("Checked Possible App Name Matches")); }, &scanNameLocations});
    stages.append({[] { return QuaymarkL10n::string(QStringLiteral("uninstall.scan.sharedFiles"), QStringLiteral("Checked Login Items, Reports, and Shared Files")); },
                   &AppUninstallSmallNameMatches::scanSmallNameMatches});
    stages.append({[] { return QuaymarkL10n::string(QStringLiteral("uninstall.scan.knownRules"), QStringLiteral("Applied Known App Rules")); },
                   &AppUninstallKnownAppRules::scanKnownAppRules});
    return stages;
}

} // namespace quaymark::AppUninstallLeftoverStages
