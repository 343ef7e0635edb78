#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppUninstall/Scan/AppUninstallMatcher.hpp"
#include "Services/AppUninstall/Scan/AppUninstallProtection.hpp"
#include "Services/Finder/FinderDrawerItemOrder.hpp"
#include "Foundation/NativePath.hpp"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

#include <sys/stat.h>

namespace quaymark {

namespace {

// System places that are never offered, judged below the system root.
const QSet<QString>& protectedExactPaths()
{
    static const QSet<QString> paths{
        QStringLiteral("/"), QStringLiteral("/bin"), QStringLiteral("/sbin"), QStringLiteral("/usr"), QStringLiteral("/usr/bin"),
        QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib"), QStringLiteral("/System"), QStringLiteral("/Library/Apple"),
        QStringLiteral("/Library/Extensions"), QStringLiteral("/Library/Keychains"), QStringLiteral("/Applications/Finder.app"),
        QStringLiteral("/Applications/Safari.app"), QStringLiteral("/Users"), QStringLiteral("/Users/Shared"),
        QStringLiteral("/Users/Guest"), QStringLiteral("/private"), QStringLiteral("/private/etc"), QStringLiteral("/private/var"),
        QStringLiteral("/private/var/db"), QStringLiteral("/var"), QStringLiteral("/var/db"),
        // This system's own folders.
        QStringLiteral("/home"), QStringLiteral("/root"), QStringLiteral("/opt"), QStringLiteral("/usr/local"),
        QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/local/share"), QStringLiteral("/usr/local/share/applications"),
        QStringLiteral("/usr/share"), QStringLiteral("/etc"), QStringLiteral("/etc/xdg"), QStringLiteral("/etc/xdg/autostart"),
        QStringLiteral("/var/lib"), QStringLiteral("/lib"), QStringLiteral("/lib64"), QStringLiteral("/boot"), QStringLiteral("/dev"),
        QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/run"), QStringLiteral("/tmp"), QStringLiteral("/snap"),
        QStringLiteral("/Library"), QStringLiteral("/Applications"),
    };
    return paths;
}

// Tried in this order; "/private/var/db/receipts/" and "/etc/xdg/autostart/" stay open.
const QStringList& protectedPrefixes()
{
    static const QStringList prefixes{
        QStringLiteral("/bin/"), QStringLiteral("/sbin/"), QStringLiteral("/usr/bin/"), QStringLiteral("/usr/sbin/"),
        QStringLiteral("/usr/lib/"), QStringLiteral("/System/"), QStringLiteral("/Library/Apple/"), QStringLiteral("/Library/Extensions/"),
        QStringLiteral("/Library/Keychains/"), QStringLiteral("/Applications/Finder.app/"), QStringLiteral("/Applications/Safari.app/"),
        QStringLiteral("/Users/Guest/"), QStringLiteral("/private/etc/"), QStringLiteral("/private/var/db/"), QStringLiteral("/var/db/"),
        // What the package managers and the kernel own.
        QStringLiteral("/usr/share/"), QStringLiteral("/usr/libexec/"), QStringLiteral("/usr/include/"), QStringLiteral("/lib/"),
        QStringLiteral("/lib64/"), QStringLiteral("/boot/"), QStringLiteral("/dev/"), QStringLiteral("/proc/"), QStringLiteral("/sys/"),
        QStringLiteral("/run/"), QStringLiteral("/snap/"), QStringLiteral("/var/lib/dpkg/"), QStringLiteral("/var/lib/snapd/"),
        QStringLiteral("/var/lib/flatpak/"), QStringLiteral("/etc/"),
    };
    return prefixes;
}

bool isOpenBelowProtectedPrefix(const QString& path)
{
    return path.startsWith(QStringLiteral("/private/var/db/receipts/")) || path.startsWith(QStringLiteral("/etc/xdg/autostart/"));
}

// Folders of the home that hold other programs' files too: never offered themselves.
const QStringList& protectedHomeFolders()
{
    static const QStringList folders{
        QString(), QStringLiteral("/.config"), QStringLiteral("/.local"), QStringLiteral("/.local/share"),
        QStringLiteral("/.local/state"), QStringLiteral("/.local/bin"), QStringLiteral("/.cache"), QStringLiteral("/.var"),
        QStringLiteral("/.var/app"), QStringLiteral("/Applications"), QStringLiteral("/.local/share/applications"),
        QStringLiteral("/.config/autostart"), QStringLiteral("/.config/systemd"), QStringLiteral("/.config/systemd/user"),
        QStringLiteral("/.local/share/Trash"), QStringLiteral("/Library"), QStringLiteral("/Desktop"), QStringLiteral("/Documents"),
        QStringLiteral("/Downloads"),
    };
    return folders;
}

QString normalizedForProtection(QString path)
{
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (path.size() >= 2 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool isBelow(const QString& path, const QString& ancestor)
{
    if (ancestor.endsWith(QLatin1Char('/')))
        return path.startsWith(ancestor);
    return path.size() > ancestor.size() && path.startsWith(ancestor) && path.at(ancestor.size()) == QLatin1Char('/');
}

} // namespace

AppUninstallCollector::AppUninstallCollector(AppUninstallTarget target, QSet<QString> bundleIDs, const QStringList& iCloudContainerIDs,
                                             QStringList nameVariants, Environment environment)
    : m_target(std::move(target)), m_bundleIDs(std::move(bundleIDs)), m_nameVariants(std::move(nameVariants)),
      m_environment(std::move(environment))
{
    for (const QString& identifier : std::as_const(m_bundleIDs)) {
        if (AppUninstallMatcher::isReverseDNSBundleID(identifier))
            m_validBundleIDs.append(identifier);
    }
    std::sort(m_validBundleIDs.begin(), m_validBundleIDs.end());
    for (const QString& identifier : iCloudContainerIDs) {
        if (AppUninstallMatcher::isICloudContainerID(identifier) && !m_iCloudContainerIDs.contains(identifier))
            m_iCloudContainerIDs.append(identifier);
    }
    std::sort(m_iCloudContainerIDs.begin(), m_iCloudContainerIDs.end());
    m_vendorProductTokens = AppUninstallMatcher::vendorProductTokens(m_bundleIDs);
    m_forceManualReview = AppUninstallProtection::needsOfficialUninstaller(m_bundleIDs, m_target.name, standardizedPath(m_target.appURL))
        || AppUninstallProtection::isSensitiveApp(m_bundleIDs, m_target.name);
    if (m_environment.clock == nullptr)
        m_environment.clock = &SystemClock::shared();
}

bool AppUninstallCollector::isProtected(const QString& standardizedPath) const
{
    const QString normalized = normalizedForProtection(standardizedPath);
    const QString system = m_environment.roots.systemRelative(normalized);
    if (protectedExactPaths().contains(system))
        return true;
    if (!isOpenBelowProtectedPrefix(system)
        && std::any_of(protectedPrefixes().begin(), protectedPrefixes().end(), [&](const QString& prefix) { return system.startsWith(prefix); }))
        return true;
    const AppUninstallRoots& roots = m_environment.roots;
    if (!roots.home.isEmpty()) {
        for (const QString& folder : protectedHomeFolders()) {
            if (normalized == roots.home + folder)
                return true;
        }
        // The Trash, and Flatpak's own installation (its applications are removed with flatpak).
        if (isBelow(normalized, roots.dataHome + QStringLiteral("/Trash")) || normalized == roots.dataHome + QStringLiteral("/flatpak")
            || isBelow(normalized, roots.dataHome + QStringLiteral("/flatpak")))
            return true;
    }
    for (const QString& folder : {roots.configHome, roots.dataHome, roots.cacheHome, roots.stateHome}) {
        if (!folder.isEmpty() && normalized == folder)
            return true;
    }
    return false;
}

bool AppUninstallCollector::isInsideMovedPath(const QString& path) const
{
    if (isBelow(path, m_target.id))
        return true;
    return std::any_of(m_target.movedPaths.begin(), m_target.movedPaths.end(),
                       [&](const QString& moved) { return isBelow(path, moved); });
}

void AppUninstallCollector::add(const QUrl& url, AppUninstallRisk risk, const QString& reason)
{
    add(url.isLocalFile() ? url.toLocalFile() : url.path(), risk, reason);
}

void AppUninstallCollector::add(const QString& rawPath, AppUninstallRisk risk, const QString& reason)
{
    if (!rawPath.startsWith(QLatin1Char('/')) || AppUninstallMatcher::hasControlCharacter(rawPath)
        || rawPath.split(QLatin1Char('/'), Qt::SkipEmptyParts).contains(QStringLiteral("..")))
        return;
    const QString path = standardizedPath(rawPath);
    if (isInsideMovedPath(path) || isProtected(path))
        return;
    const bool isApplication = path == m_target.id || m_target.movedPaths.contains(path);
    AppUninstallRisk finalRisk = risk;
    QString finalReason = reason;
    if (!isApplication && (m_forceManualReview || AppUninstallProtection::shouldRequireManualReview(path))) {
        finalRisk = AppUninstallRisk::possible;
        finalReason = QuaymarkL10n::format(QStringLiteral("uninstall.reason.highRisk"),
                                           QStringLiteral("%@; high-risk path, review it manually"), reason);
    }
    AppUninstallItem item;
    item.id = path;
    item.url = QUrl::fromLocalFile(path);
    item.displayName = QFileInfo(path).fileName();
    item.path = path;
    item.byteCount = size(path, *m_environment.clock, sizingDeadline, m_environment.stop);
    item.risk = finalRisk;
    item.reason = finalReason;
    item.defaultSelected = finalRisk == AppUninstallRisk::certain;
    insert(item);
}

std::optional<AppUninstallCollector::FileIdentity> AppUninstallCollector::identity(const QString& path)
{
    struct stat status {};
    if (::lstat(NativePath::toNative(path).constData(), &status) != 0)
        return std::nullopt;
    // Two hard links of one file are two entries; each is moved on its own.
    if (S_ISREG(status.st_mode) && status.st_nlink > 1)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

void AppUninstallCollector::insert(const AppUninstallItem& item)
{
    const auto stored = m_itemsByPath.find(item.path);
    if (stored != m_itemsByPath.end()) {
        if (stored->risk == AppUninstallRisk::possible && item.risk == AppUninstallRisk::certain)
            *stored = item;
        return;
    }
    const std::optional<FileIdentity> fileIdentity = identity(item.path);
    if (fileIdentity) {
        const QString samePath = m_pathByIdentity.value(*fileIdentity);
        const auto same = m_itemsByPath.find(samePath);
        if (!samePath.isEmpty() && same != m_itemsByPath.end()) {
            // One file under two spellings (a case-insensitive volume, a linked folder): one item.
            if (same->risk == AppUninstallRisk::possible && item.risk == AppUninstallRisk::certain) {
                m_itemsByPath.erase(same);
                m_itemsByPath.insert(item.path, item);
                m_pathByIdentity.insert(*fileIdentity, item.path);
            }
            return;
        }
    }
    if (m_itemsByPath.size() >= maximumItems)
        return;
    m_itemsByPath.insert(item.path, item);
    if (fileIdentity)
        m_pathByIdentity.insert(*fileIdentity, item.path);
}

QList<AppUninstallItem> AppUninstallCollector::pruned(const QList<AppUninstallItem>& items)
{
    QList<AppUninstallItem> byLength = items;
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const AppUninstallItem& a, const AppUninstallItem& b) { return a.path.size() < b.path.size(); });
    // An ancestor is shorter, so it is kept (or dropped) before the items below it come up: each
    // item looks up only the folders on its own path.
    QSet<QString> keptPaths;
    QStringList keptEndingInSlash; // "/" in practice: a standardised path ends in no other slash
    QList<AppUninstallItem> kept;
    for (const AppUninstallItem& item : std::as_const(byLength)) {
        bool nested = std::any_of(keptEndingInSlash.begin(), keptEndingInSlash.end(), [&](const QString& ancestor) {
            return ancestor != item.path && item.path.startsWith(ancestor);
        });
        for (qsizetype slash = item.path.indexOf(QLatin1Char('/'), 1); slash > 0 && !nested;
             slash = item.path.indexOf(QLatin1Char('/'), slash + 1))
            nested = keptPaths.contains(item.path.left(slash));
        if (nested)
            continue;
        keptPaths.insert(item.path);
        if (item.path.endsWith(QLatin1Char('/')))
            keptEndingInSlash.append(item.path);
        kept.append(item);
    }
    return kept;
}

QList<AppUninstallItem> AppUninstallCollector::items() const
{
    QList<AppUninstallItem> ordered = pruned(m_itemsByPath.values());
    // The hash hands its values out in no fixed order: start from the paths' order.
    std::sort(ordered.begin(), ordered.end(), [](const AppUninstallItem& a, const AppUninstallItem& b) { return a.path < b.path; });
    const QCollator collator = FinderDrawerItemOrder::makeCollator();
    const auto applicationRank = [this](const AppUninstallItem& item) -> qsizetype {
        if (item.path == m_target.id)
            return 0;
        const qsizetype index = m_target.movedPaths.indexOf(item.path);
        return index >= 0 ? index + 1 : std::numeric_limits<qsizetype>::max();
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const AppUninstallItem& a, const AppUninstallItem& b) {
        if (a.risk != b.risk)
            return a.risk == AppUninstallRisk::certain;
        const qsizetype rankA = applicationRank(a);
        const qsizetype rankB = applicationRank(b);
        if (rankA != rankB)
            return rankA < rankB;
        return collator.compare(a.path, b.path) < 0;
    });
    return ordered;
}

std::optional<qint64> AppUninstallCollector::size(const QString& path, const Clock& clock, Duration deadline, const std::stop_token& stop)
{
    const Duration end = clock.monotonic() + deadline;
    struct stat status {};
    if (::lstat(NativePath::toNative(path).constData(), &status) != 0)
        return std::nullopt;
    if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))
        return qint64(status.st_size);
    if (!S_ISDIR(status.st_mode))
        return std::nullopt;
    if (!QFileInfo(path).isReadable())
        return std::nullopt;
    qint64 total = 0;
    QDirIterator walk(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        if (clock.monotonic() >= end || stop.stop_requested())
            return std::nullopt;
        const QString entry = walk.next();
        struct stat entryStatus {};
        if (::lstat(NativePath::toNative(entry).constData(), &entryStatus) != 0)
            continue;
        if (S_ISREG(entryStatus.st_mode) || S_ISLNK(entryStatus.st_mode))
            total += qint64(entryStatus.st_size);
    }
    return total;
}

bool AppUninstallCollector::fileExistsOrSymlink(const QString& path)
{
    struct stat status {};
    return ::lstat(NativePath::toNative(path).constData(), &status) == 0;
}

} // namespace quaymark
