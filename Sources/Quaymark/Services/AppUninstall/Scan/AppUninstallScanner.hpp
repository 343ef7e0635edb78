#pragma once

#include "Models/AppUninstall/AppUninstallScanUpdate.hpp"
#include "Models/AppUninstall/AppUninstallTarget.hpp"
#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallRoots.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanStage.hpp"

#include "Foundation/Clock.hpp"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <stop_token>

namespace quaymark {

// One immediate entry of a listed folder, read without following links.
struct AppUninstallDirectoryEntry {
    QString path;
    QString name; // the last path component
    bool isRegularFile = false;
    bool isDirectory = false;
    bool isSymbolicLink = false;
    qint64 fileSize = 0;

    // A regular file or a link; a folder or a link: a link passes both, whatever it points to.
    bool isFileEntry() const { return isRegularFile || isSymbolicLink; }
    bool isFolderEntry() const { return isDirectory || isSymbolicLink; }
};

// The identifiers the scan relates to the application.
struct AppUninstallRelatedIdentifiers {
    QSet<QString> bundleIDs;
    QSet<QString> iCloudContainerIDs;
};

// One leftover scan of one application. It only reads; every finding goes to the collector.
class AppUninstallScanner {
public:
    // At most this many entries of one folder are listed.
    static constexpr int maximumListedEntries = 20000;
    // At most this many entries of the application bundle are walked for nested bundles.
    static constexpr int maximumBundleWalkEntries = 50000;

    using UpdateHandler = std::function<void(const AppUninstallScanUpdate& update)>;

    AppUninstallScanner(AppUninstallTarget target, AppUninstallRoots roots, AppUninstallScanStages stages = defaultStages(),
                        std::stop_token stop = {}, const Clock& clock = SystemClock::shared());

    // The path extensions of nested bundles ("prefPane" with a capital P; compared exactly).
    static const QSet<QString>& bundleExtensions();
    // Stage 1 (exact bundle-identifier locations), then the desktop-entry locations by id; the
    // further stages are appended where the scan is wired.
    static AppUninstallScanStages defaultStages();

    const AppUninstallTarget& target() const { return m_target; }
    const AppUninstallRoots& roots() const { return m_roots; }
    const QString& homePath() const { return m_roots.home; }
    bool isCancelled() const { return m_stop.stop_requested(); }

    // Stage 0 and then every stage, an update after each (on this thread); stops between stages
    // once cancelled. Returns the items collected. The finished update is the caller's.
    QList<AppUninstallItem> scan(const UpdateHandler& onUpdate) const;
    // The collector the scan fills, with the derived identity data.
    AppUninstallCollector makeCollector() const;
    AppUninstallRelatedIdentifiers relatedIdentifiers() const;

    // The immediate entries of a folder, hidden ones skipped; empty when missing or unreadable.
    QList<AppUninstallDirectoryEntry> contentsOfDirectory(const QString& path) const;
    // Something is at the path, a dangling link included.
    static bool exists(const QString& path);
    // The needle in the name, letter case ignored, at word boundaries; only the first occurrence.
    static bool boundedContains(const QString& name, const QString& needle);

private:
    AppUninstallTarget m_target;
    AppUninstallRoots m_roots;
    AppUninstallScanStages m_stages;
    std::stop_token m_stop;
    const Clock* m_clock;
};

} // namespace quaymark
