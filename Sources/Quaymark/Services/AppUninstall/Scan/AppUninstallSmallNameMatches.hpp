#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

class AppUninstallCollector;
class AppUninstallScanner;

// The fourth stage of the leftover scan: launch items, vendor folders, shared folders, app-group
// folders and reports that carry the application's name inside a longer name.
namespace AppUninstallSmallNameMatches {

// The variants of more than four characters that are not one of the common words.
QStringList strongNameVariants(const QStringList& nameVariants);
// Lower-cased, the name equals the stem or begins with it and one of " ", "-", "_", ".".
bool isSeparatedNameMatch(const QString& name, const QString& stem);
// The executable, the name without spaces, then each variant and the variant with " Helper";
// trimmed, at least three characters, each once.
QStringList diagnosticPrefixes(const std::optional<QString>& executableName, const QString& name,
                               const QStringList& nameVariants);

// A launch property list (not Apple's) whose name contains a strong variant, ignoring case.
bool isLaunchItemNameMatch(const QString& entryName, const QStringList& strongVariants);
// A report whose name begins with a prefix and ".", "_" or "-" (case kept).
bool isDiagnosticReportMatch(const QString& entryName, const QStringList& prefixes);
// A property list whose name begins with a variant of more than two characters and "_".
bool isCrashReporterMatch(const QString& entryName, const QStringList& nameVariants);

// The six sub-rules in order; every finding is possible but a bundle-identifier folder in the
// shared folder.
void scanSmallNameMatches(const AppUninstallScanner& scanner, AppUninstallCollector& collector);
void scanLaunchPlistsByName(const QString& folder, const AppUninstallScanner& scanner, AppUninstallCollector& collector);
void scanVendorNestedPaths(const AppUninstallScanner& scanner, AppUninstallCollector& collector);
void scanSharedPaths(const AppUninstallScanner& scanner, AppUninstallCollector& collector);
void scanApplicationGroupNameMatches(const AppUninstallScanner& scanner, AppUninstallCollector& collector);
void scanDiagnosticReports(const QString& folder, const AppUninstallScanner& scanner, AppUninstallCollector& collector);
void scanCrashReporter(const AppUninstallScanner& scanner, AppUninstallCollector& collector);

} // namespace AppUninstallSmallNameMatches
} // namespace quaymark
