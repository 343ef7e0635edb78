#pragma once

#include "Services/AppUninstall/Scan/AppUninstallScanStage.hpp"

namespace quaymark {

// Every search stage of the leftover scan in its order: the scanner's first ones, then the
// bundle-identifier folder matches, the application-name locations (with the Linux ones), the
// login items, reports and shared files, and the known-application rules.
namespace AppUninstallLeftoverStages {

AppUninstallScanStages all();
// Stage 3: the name tables, then the XDG folders, dot-files and user units of the same variants.
void scanNameLocations(const AppUninstallScanner& scanner, AppUninstallCollector& collector);

} // namespace AppUninstallLeftoverStages
} // namespace quaymark
