#include "Services/AppUninstall/Scan/AppUninstallTargetReader.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/AppUninstall/Scan/DpkgFileLists.hpp"
#include "Storage/PropertyListReader.hpp"

#include "X11/X11DesktopEntries.hpp"

#include <QFile>
#include <QFileInfo>

namespace quaymark {

namespace {

bool isBelowFolder(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/')) && path.size() > folder.size() + 1;
}

// The first folder below the parent that holds the path ("/opt/Foo" of "/opt/Foo/bin/foo").
QString topFolderBelow(const QString& path, const QString& parent)
{
    const QString rest = path.mid(parent.size() + 1);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    return slash > 0 ? parent + QLatin1Char('/') + rest.left(slash) : QString();
}

QString entryStem(const QString& entryPath)
{
    QString name = QFileInfo(entryPath).fileName();
    if (name.endsWith(QStringLiteral(".desktop")))
        name.chop(8);
    return name;
}

// "--command=foo" of a Flatpak launcher line.
std::optional<QString> flatpakCommand(const QStringList& command)
{
    for (const QString& argument : command) {
        if (argument.startsWith(QStringLiteral("--command=")) && argument.size() > 10)
            return QFileInfo(argument.mid(10)).fileName();
    }
    return std::nullopt;
}

void markPackaged(AppUninstallTarget& target, AppUninstallInstallKind kind, QStringList removeCommand)
{
    target.installKind = kind;
    target.movedPaths.clear();
    target.removeCommand = std::move(removeCommand);
}

} // namespace

AppUninstallTarget AppUninstallTargetReader::fromEntry(AppUninstallTarget target, const QByteArray& entryContents,
                                                       const AppUninstallRoots& roots, const std::optional<QString>& dpkgPackage)
{
    target.isRead = true;
    target.installKind = AppUninstallInstallKind::desktopEntry;
    target.movedPaths = {target.id};
    target.removeCommand.clear();
    const QString entryPath = target.id;
    if (!target.bundleIdentifier && entryPath.endsWith(QStringLiteral(".desktop")) && !entryStem(entryPath).isEmpty())
        target.bundleIdentifier = entryStem(entryPath);
    const auto entry = platform::x11_desktop_entries::parse(QFileInfo(entryPath).fileName(), entryPath, entryContents, {});
    if (!entry)
        return target;
    if (!entry->startupWMClass.isEmpty())
        target.startupWMClass = entry->startupWMClass;
    const QStringList command = platform::x11_desktop_entries::execCommand(entry->exec);
    const QString program = command.isEmpty() ? QString() : command.first();
    const QString programName = QFileInfo(program).fileName();
    const QString stem = entryStem(entryPath);
    const QString system = roots.systemRelative(entryPath);

    if (entryPath.contains(QStringLiteral("/flatpak/exports/share/applications/")) || programName == QStringLiteral("flatpak")) {
        if (const auto inside = flatpakCommand(command))
            target.executableName = inside;
        const bool user = isBelowFolder(entryPath, roots.dataHome + QStringLiteral("/flatpak"));
        markPackaged(target, AppUninstallInstallKind::flatpak,
                     {QStringLiteral("flatpak"), QStringLiteral("uninstall"), user ? QStringLiteral("--user") : QStringLiteral("--system"),
                      target.bundleIdentifier.value_or(stem)});
        return target;
    }
    if (!programName.isEmpty())
        target.executableName = programName;
    if (system.startsWith(QStringLiteral("/var/lib/snapd/desktop/applications/")) || roots.systemRelative(program).startsWith(QStringLiteral("/snap/bin/"))) {
        const QString snap = stem.section(QLatin1Char('_'), 0, 0);
        markPackaged(target, AppUninstallInstallKind::snap, {QStringLiteral("sudo"), QStringLiteral("snap"), QStringLiteral("remove"), snap});
        return target;
    }
    if (dpkgPackage && !dpkgPackage->isEmpty()) {
        markPackaged(target, AppUninstallInstallKind::dpkg,
                     {QStringLiteral("sudo"), QStringLiteral("apt"), QStringLiteral("remove"), *dpkgPackage});
        return target;
    }
    if (!program.startsWith(QLatin1Char('/')))
        return target;
    const QString executable = standardizedPath(program);
    const QString applicationsFolder = roots.inHome(QStringLiteral("/Applications"));
    const QString optFolder = roots.inSystem(QStringLiteral("/opt"));
    if (executable.endsWith(QStringLiteral(".AppImage"), Qt::CaseInsensitive)
        && (isBelowFolder(executable, roots.home) || isBelowFolder(executable, optFolder))) {
        target.installKind = AppUninstallInstallKind::appImage;
        target.movedPaths.append(executable);
        return target;
    }
    for (const QString& parent : {optFolder, applicationsFolder}) {
        if (!isBelowFolder(executable, parent))
            continue;
        const QString folder = topFolderBelow(executable, parent);
        if (folder.isEmpty())
            continue;
        target.installKind = AppUninstallInstallKind::folder;
        target.movedPaths.append(folder);
        return target;
    }
    return target;
}

QVariantMap AppUninstallTargetReader::infoDictionary(const QString& bundlePath)
{
    const auto plist = PropertyListReader::readFile(bundlePath + QStringLiteral("/Contents/Info.plist"));
    return plist && plist->typeId() == QMetaType::QVariantMap ? plist->toMap() : QVariantMap();
}

AppUninstallTarget AppUninstallTargetReader::read(AppUninstallTarget target, const AppUninstallRoots& roots)
{
    const QString path = target.id;
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        // A bundle folder: its Info.plist names the identifier (when the record has none) and the executable.
        target.isRead = true;
        target.movedPaths = {target.id};
        target.installKind = AppUninstallInstallKind::folder;
        const QVariantMap plist = infoDictionary(path);
        const QVariant identifier = plist.value(QStringLiteral("CFBundleIdentifier"));
        if (!target.bundleIdentifier && identifier.typeId() == QMetaType::QString && !identifier.toString().isEmpty())
            target.bundleIdentifier = identifier.toString();
        const QVariant executable = plist.value(QStringLiteral("CFBundleExecutable"));
        if (executable.typeId() == QMetaType::QString)
            target.executableName = executable.toString();
        return target;
    }
    if (!path.endsWith(QStringLiteral(".desktop")) || !info.isFile() || info.size() > platform::X11DesktopEntryIndex::maximumEntryFileBytes) {
        target.isRead = true;
        target.movedPaths = {target.id};
        target.installKind = AppUninstallInstallKind::desktopEntry;
        return target;
    }
    QFile file(path);
    QByteArray contents;
    if (file.open(QIODevice::ReadOnly))
        contents = file.read(platform::X11DesktopEntryIndex::maximumEntryFileBytes);
    std::optional<QString> package;
    const QString system = roots.systemRelative(path);
    if (system.startsWith(QStringLiteral("/usr/share/")))
        package = DpkgFileLists::owningPackage(roots.systemRoot, system);
    return fromEntry(std::move(target), contents, roots, package);
}

} // namespace quaymark
