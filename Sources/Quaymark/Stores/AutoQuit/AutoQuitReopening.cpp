#include "Stores/AutoQuit/AutoQuitReopening.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"

#include "Platform/Workspace/Workspace.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quaymark::AutoQuitReopening {

namespace {

bool hasFileAt(const std::optional<QString>& path)
{
    return path && !path->isEmpty() && QFileInfo::exists(*path);
}

std::optional<QString> workspacePath(const AutoQuitHistoryEntry& entry, const platform::Workspace* workspace)
{
    if (!workspace || !entry.bundleIdentifier || entry.bundleIdentifier->isEmpty())
        return std::nullopt;
    auto path = workspace->applicationPath(*entry.bundleIdentifier);
    if (path && path->isEmpty())
        return std::nullopt;
    return path;
}

bool isRunningApplicationPath(const QString& path, const platform::Workspace* workspace)
{
    if (!workspace)
        return false;
    const QString wanted = standardizedPath(path);
    for (const platform::RunningApplication& app : workspace->runningApplications())
        if (!app.bundlePath.isEmpty() && standardizedPath(app.bundlePath) == wanted)
            return true;
    return false;
}

} // namespace

QStringList desktopApplicationFolders()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    const QString home = QDir::homePath();
    for (const QString& exported : {home + QStringLiteral("/.local/share/flatpak/exports/share/applications"),
                                    QStringLiteral("/var/lib/flatpak/exports/share/applications"),
                                    QStringLiteral("/var/lib/snapd/desktop/applications")})
        if (!folders.contains(exported))
            folders.append(exported);
    return folders;
}

std::optional<QUrl> resolvedBundleURL(const AutoQuitHistoryEntry& entry, const platform::Workspace* workspace)
{
    if (hasFileAt(entry.bundlePath))
        return QUrl::fromLocalFile(*entry.bundlePath);
    if (const auto path = workspacePath(entry, workspace))
        return QUrl::fromLocalFile(*path);
    if (entry.bundlePath && !entry.bundlePath->isEmpty())
        return QUrl::fromLocalFile(*entry.bundlePath);
    return std::nullopt;
}

bool isDesktopEntryIn(const QString& path, const QStringList& applicationFolders)
{
    const QFileInfo file(path);
    const QString real = file.canonicalFilePath();
    if (real.isEmpty() || !file.isFile() || !real.endsWith(QStringLiteral(".desktop")))
        return false;
    for (const QString& folder : applicationFolders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && real.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

std::optional<QString> launchTarget(const AutoQuitHistoryEntry& entry, const platform::Workspace* workspace,
                                    const QStringList& applicationFolders)
{
    const std::optional<QString> known = workspacePath(entry, workspace);
    QStringList places;
    if (hasFileAt(entry.bundlePath))
        places.append(*entry.bundlePath);
    if (known)
        places.append(*known);
    if (entry.bundlePath && !entry.bundlePath->isEmpty() && !places.contains(*entry.bundlePath))
        places.append(*entry.bundlePath);
    for (const QString& place : places) {
        const bool isKnown = (known && standardizedPath(*known) == standardizedPath(place))
                             || isRunningApplicationPath(place, workspace) || isDesktopEntryIn(place, applicationFolders);
        if (isKnown)
            return place;
    }
    return std::nullopt;
}

QCoro::Task<AutoQuitReopenOutcome> reopen(std::shared_ptr<platform::Workspace> workspace, AutoQuitHistoryEntry entry,
                                          std::function<void(const AutoQuitHistoryEntry&)> opened,
                                          QStringList applicationFolders)
{
    const std::optional<QString> target = launchTarget(entry, workspace.get(), applicationFolders);
    if (!target || !workspace)
        co_return AutoQuitReopenOutcome::notFound;
    platform::OpenConfiguration configuration;
    configuration.activates = true;
    const auto result = co_await workspace->openApplication(*target, configuration);
    if (!result)
        co_return result.error().kind == platform::WorkspaceErrorKind::ApplicationNotFound ? AutoQuitReopenOutcome::notFound
                                                                                          : AutoQuitReopenOutcome::launchFailed;
    if (opened)
        opened(entry);
    co_return AutoQuitReopenOutcome::opened;
}

std::optional<QUrl> storedBundleURL(const AutoQuitHistoryEntry& entry)
{
    if (!entry.bundlePath || entry.bundlePath->isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(*entry.bundlePath);
}

QString failureTitle()
{
    return QuaymarkL10n::string(QStringLiteral("autoQuit.reopen.failure.title"), QStringLiteral("Couldn't Reopen App"));
}

QString failureMessage(AutoQuitReopenOutcome outcome, const QString& name)
{
    switch (outcome) {
    case AutoQuitReopenOutcome::opened:
        return {};
    case AutoQuitReopenOutcome::notFound:
        return QuaymarkL10n::format(QStringLiteral("autoQuit.reopen.notFound"),
                                    QStringLiteral("Couldn't find “%@.” It may have been moved or uninstalled."), name);
    case AutoQuitReopenOutcome::launchFailed:
        return QuaymarkL10n::format(QStringLiteral("autoQuit.reopen.systemFailure"),
                                    QStringLiteral("The system couldn't open “%@.” Make sure the app is still available."),
                                    name);
    }
    return {};
}

} // namespace AutoQuitReopening
