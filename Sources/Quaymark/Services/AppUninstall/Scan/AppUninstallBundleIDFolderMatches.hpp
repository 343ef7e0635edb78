#pragma once

#include "Services/AppUninstall/Scan/AppUninstallReasonText.hpp"

#include <QString>

#include <span>

namespace quaymark {

class AppUninstallCollector;
class AppUninstallScanner;

// The second stage of the leftover scan: well-known folders listed one level deep, keeping the
// entries whose names carry a bundle identifier with something added.
namespace AppUninstallBundleIDFolderMatches {

enum class Base { home, system };
enum class EntryKind { file, folder };
enum class NameTest { preference, launch, boundedContainment, recentDocuments, receipt };

struct Row {
    Base base;
    const char* folder;
    EntryKind kind;
    NameTest test;
    AppUninstallReasonText reason;
};

// The fourteen rows, in the order they run for each identifier.
std::span<const Row> rows();

// Whether an entry name passes the test for one bundle identifier.
bool passes(NameTest test, const QString& name, const QString& bundleID);

// Runs the rows for every valid bundle identifier; each finding is certain.
void scanOneLevelBundleIDMatches(const AppUninstallScanner& scanner, AppUninstallCollector& collector);

} // namespace AppUninstallBundleIDFolderMatches
} // namespace quaymark
