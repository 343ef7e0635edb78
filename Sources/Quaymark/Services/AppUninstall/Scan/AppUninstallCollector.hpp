#pragma once

#include "Models/AppUninstall/AppUninstallItem.hpp"
#include "Models/AppUninstall/AppUninstallTarget.hpp"
#include "Services/AppUninstall/Scan/AppUninstallRoots.hpp"

#include "Foundation/Clock.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>
#include <utility>

namespace quaymark {

// The accumulator of one scan: admits findings, demotes those that need the user's review, sizes
// them under a short deadline and keeps one item per path and per file (device and inode).
class AppUninstallCollector {
public:
    // Each item's sizing gives up this long after the item was added.
    static constexpr Duration sizingDeadline = Duration(800);
    // At most this many items are kept; later findings are dropped.
    static constexpr int maximumItems = 5000;

    // What the collector reads besides its target: the clock of the sizing deadline, the scan's
    // cancellation and the roots the protected paths are judged against.
    struct Environment {
        const Clock* clock = &SystemClock::shared();
        std::stop_token stop;
        AppUninstallRoots roots;
    };

    AppUninstallCollector(AppUninstallTarget target, QSet<QString> bundleIDs, const QStringList& iCloudContainerIDs,
                          QStringList nameVariants, Environment environment);

    const AppUninstallTarget& target() const { return m_target; }
    const QSet<QString>& bundleIDs() const { return m_bundleIDs; }
    const QStringList& validBundleIDs() const { return m_validBundleIDs; }
    const QStringList& iCloudContainerIDs() const { return m_iCloudContainerIDs; }
    const QStringList& nameVariants() const { return m_nameVariants; }
    const std::optional<std::pair<QString, QString>>& vendorProductTokens() const { return m_vendorProductTokens; }
    bool forceManualReview() const { return m_forceManualReview; }
    const AppUninstallRoots& roots() const { return m_environment.roots; }
    bool isCancelled() const { return m_environment.stop.stop_requested(); }

    // Proposes a file or folder; silently ignores what may never be offered.
    void add(const QString& path, AppUninstallRisk risk, const QString& reason);
    void add(const QUrl& url, AppUninstallRisk risk, const QString& reason);
    // Stores a ready item: a certain finding replaces a possible one for the same path or file.
    void insert(const AppUninstallItem& item);
    // The de-duplicated items without nested ones, certain first, the application first, then by
    // path in the file browser's order.
    QList<AppUninstallItem> items() const;
    int count() const { return int(m_itemsByPath.size()); }

    // The items with every one that lies below another removed.
    static QList<AppUninstallItem> pruned(const QList<AppUninstallItem>& items);
    // The byte count of a file, link or folder (hidden entries skipped); absent when unreadable, when
    // the deadline passes during a folder walk or when the scan is cancelled.
    static std::optional<qint64> size(const QString& path, const Clock& clock, Duration deadline, const std::stop_token& stop);
    // Something is at the path, a dangling symbolic link included.
    static bool fileExistsOrSymlink(const QString& path);
    // Why a path may never be offered: true when it is one of the protected places.
    bool isProtected(const QString& standardizedPath) const;

private:
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity& other) const = default;
    };
    friend size_t qHash(const FileIdentity& identity, size_t seed) { return qHashMulti(seed, identity.device, identity.inode); }
    // The identity of what a path names, when two paths naming it are the same entry.
    static std::optional<FileIdentity> identity(const QString& path);
    bool isInsideMovedPath(const QString& path) const;

    AppUninstallTarget m_target;
    QSet<QString> m_bundleIDs;
    QStringList m_validBundleIDs;
    QStringList m_iCloudContainerIDs;
    QStringList m_nameVariants;
    std::optional<std::pair<QString, QString>> m_vendorProductTokens;
    bool m_forceManualReview = false;
    Environment m_environment;
    QHash<QString, AppUninstallItem> m_itemsByPath;
    QHash<FileIdentity, QString> m_pathByIdentity;
};

} // namespace quaymark
