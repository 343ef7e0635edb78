#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppUninstall/Scan/AppUninstallBundleIDExactPaths.hpp"
#include "Services/AppUninstall/Scan/AppUninstallDesktopEntryLocations.hpp"
#include "Services/AppUninstall/Scan/AppUninstallMatcher.hpp"
#include "Services/AppUninstall/Scan/AppUninstallNameVariants.hpp"
#include "Services/AppUninstall/Scan/AppUninstallTargetReader.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace quaymark {

namespace {

// The bundle identifier of a nested bundle's Info.plist, when it names one.
QString nestedBundleIdentifier(const QString& bundlePath)
{
    const QVariant identifier = AppUninstallTargetReader::infoDictionary(bundlePath).value(QStringLiteral("CFBundleIdentifier"));
    return identifier.typeId() == QMetaType::QString ? identifier.toString() : QString();
}

} // namespace

AppUninstallScanner::AppUninstallScanner(AppUninstallTarget target, AppUninstallRoots roots, AppUninstallScanStages stages,
                                         std::stop_token stop, const Clock& clock)
    : m_target(std::move(target)), m_roots(std::move(roots)), m_stages(std::move(stages)), m_stop(std::move(stop)), m_clock(&clock)
{
}

const QSet<QString>& AppUninstallScanner::bundleExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("app"),        QStringLiteral("appex"),  QStringLiteral("bundle"),   QStringLiteral("framework"),
        QStringLiteral("mdimporter"), QStringLiteral("plugin"), QStringLiteral("prefPane"), QStringLiteral("qlgenerator"),
        QStringLiteral("saver"),      QStringLiteral("xpc"),
    };
    return extensions;
}

AppUninstallScanStages AppUninstallScanner::defaultStages()
{
    return {
        {[] { return QuaymarkL10n::string(QStringLiteral("uninstall.scan.bundleIDExact"), QStringLiteral("Checked Exact Bundle ID Matches")); },
         &AppUninstallBundleIDExactPaths::scan},
        {[] { return QuaymarkL10n::string(QStringLiteral("uninstall.scan.desktopEntry"), QStringLiteral("Checked App ID Folders and Desktop Entries")); },
         &AppUninstallDesktopEntryLocations::scan},
    };
}

AppUninstallRelatedIdentifiers AppUninstallScanner::relatedIdentifiers() const
{
    AppUninstallRelatedIdentifiers related;
    if (m_target.bundleIdentifier && !m_target.bundleIdentifier->isEmpty())
        related.bundleIDs.insert(*m_target.bundleIdentifier);
    // This system signs no bundles: there are no entitlements to read identifiers from.
    const QString root = standardizedPath(m_target.appURL);
    if (!QFileInfo(root).isDir() || QFileInfo(root).isSymLink())
        return related;
    QList<QString> pending{root};
    int walked = 0;
    while (!pending.isEmpty() && walked < maximumBundleWalkEntries) {
        if (isCancelled())
            break;
        const QString folder = pending.takeLast();
        const QFileInfoList children =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        for (const QFileInfo& child : children) {
            if (++walked > maximumBundleWalkEntries)
                break;
            if (child.isSymLink() || !child.isDir())
                continue;
            if (bundleExtensions().contains(child.suffix())) {
                const QString identifier = nestedBundleIdentifier(child.filePath());
                if (!identifier.isEmpty())
                    related.bundleIDs.insert(identifier);
                continue; // nested bundles inside a nested bundle are not visited
            }
            pending.append(child.filePath());
        }
    }
    return related;
}

AppUninstallCollector AppUninstallScanner::makeCollector() const
{
    const AppUninstallRelatedIdentifiers related = relatedIdentifiers();
    AppUninstallCollector::Environment environment;
    environment.clock = m_clock;
    environment.stop = m_stop;
    environment.roots = m_roots;
    return AppUninstallCollector(m_target, related.bundleIDs, QStringList(related.iCloudContainerIDs.begin(), related.iCloudContainerIDs.end()),
                                 AppUninstallNameVariants::make(m_target), std::move(environment));
}

QList<AppUninstallItem> AppUninstallScanner::scan(const UpdateHandler& onUpdate) const
{
    AppUninstallCollector collector = makeCollector();
    const QString reasonApp = QuaymarkL10n::string(QStringLiteral("uninstall.reason.app"), QStringLiteral("Application"));
    // What the application itself is moved as: its entry and what it runs from, unless a package
    // manager owns it.
    const QStringList applicationPaths = m_target.isRead ? m_target.movedPaths : QStringList{m_target.id};
    for (const QString& path : applicationPaths) {
        if (exists(path))
            collector.add(path, AppUninstallRisk::certain, reasonApp);
    }
    const auto publish = [&](const QString& status) {
        if (onUpdate)
            onUpdate(AppUninstallScanUpdate{collector.items(), status, false, m_target});
    };
    publish(QuaymarkL10n::string(QStringLiteral("uninstall.scan.foundApp"), QStringLiteral("Application Found")));
    for (const AppUninstallScanStage& stage : m_stages) {
        if (isCancelled())
            break;
        if (stage.run)
            stage.run(*this, collector);
        publish(stage.status ? stage.status() : QString());
    }
    return collector.items();
}

QList<AppUninstallDirectoryEntry> AppUninstallScanner::contentsOfDirectory(const QString& path) const
{
    QList<AppUninstallDirectoryEntry> entries;
    QDir folder(path);
    if (!folder.exists())
        return entries;
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        if (entries.size() >= maximumListedEntries)
            break;
        AppUninstallDirectoryEntry entry;
        entry.path = standardizedPath(path + QLatin1Char('/') + name);
        entry.name = name;
        struct stat status {};
        if (::lstat(NativePath::toNative(entry.path).constData(), &status) != 0)
            continue;
        entry.isRegularFile = S_ISREG(status.st_mode);
        entry.isDirectory = S_ISDIR(status.st_mode);
        entry.isSymbolicLink = S_ISLNK(status.st_mode);
        entry.fileSize = qint64(status.st_size);
        entries.append(entry);
    }
    return entries;
}

bool AppUninstallScanner::exists(const QString& path)
{
    return AppUninstallCollector::fileExistsOrSymlink(path);
}

bool AppUninstallScanner::boundedContains(const QString& name, const QString& needle)
{
    return AppUninstallMatcher::boundedContains(name, needle);
}

} // namespace quaymark
