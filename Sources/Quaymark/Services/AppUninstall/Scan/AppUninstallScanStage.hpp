#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace quaymark {

class AppUninstallCollector;
class AppUninstallScanner;

// One search stage of the leftover scan: it reads through the scanner (roots, listings, existence)
// and proposes findings to the collector. The driver publishes an update with the status text after
// it ran. A stage checks scanner.isCancelled() before each identifier, variant or listed entry.
struct AppUninstallScanStage {
    QString statusKey;
    QString statusDefault;
    std::function<void(const AppUninstallScanner& scanner, AppUninstallCollector& collector)> run;
};

using AppUninstallScanStages = QList<AppUninstallScanStage>;

} // namespace quaymark
