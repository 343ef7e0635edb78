#include "Services/Notes/Obsidian/ObsidianNoteService.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Notes/Obsidian/ObsidianVaultFiles.hpp"
#include "Services/Notes/Obsidian/ObsidianVaultTree.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorofuture.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace quaymark {

namespace {

QString obsidianResolved(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(NativePath::toNative(path).constData(), resolved))
        return path;
    return NativePath::fromNative(resolved);
}

QString obsidianWithSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

std::optional<QByteArray> obsidianVaultListBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > ObsidianVaultFiles::maximumSettingsBytes)
        return std::nullopt;
    return file.read(ObsidianVaultFiles::maximumSettingsBytes);
}

std::optional<QString> obsidianExcerptOf(const QString& path, const QString& title)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(ObsidianVaultFiles::excerptBytes);
    return ObsidianVaultFiles::excerpt(head, title);
}

bool obsidianIsProtected(const QString& vault, const QString& home)
{
    const QString plain = obsidianWithSlash(QFileInfo(vault).absoluteFilePath());
    const QString resolved = obsidianWithSlash(obsidianResolved(vault));
    for (const char* folder : {"Documents", "Desktop", "Downloads", "Library/Mobile Documents"}) {
        const QString place = home + u'/' + QLatin1String(folder);
        if (plain.startsWith(obsidianWithSlash(place)) || resolved.startsWith(obsidianWithSlash(obsidianResolved(place))))
            return true;
    }
    return false;
}

bool obsidianExcerptable(const NotionSidebarEntry& entry)
{
    return entry.filePath && !entry.isFolder && entry.filePath->toLower().endsWith(QLatin1String(".md"));
}

} // namespace

struct ObsidianNoteService::State {
    Environment environment;
    Mode mode = Mode::Sidebar;
    SerialQueue queue{QStringLiteral("Quaymark.ObsidianNotes")};

    // Runs the environment's preparation before the first file access.
    void prepareFiles()
    {
        if (environment.prepareFiles)
            environment.prepareFiles();
    }
    QString configPath() const
    {
        for (const QString& path : environment.configPaths) {
            if (QFileInfo::exists(path))
                return path;
        }
        return environment.configPaths.value(0);
    }
    std::optional<QDateTime> session(qint32 pid) const
    {
        return environment.session ? environment.session(pid) : std::nullopt;
    }
    // The entry's process is the one running now.
    bool isCurrent(const NotionSidebarEntry& entry) const
    {
        const std::optional<QDateTime> launched = session(entry.source.pid);
        return launched && entry.source.launchedAt && *launched == *entry.source.launchedAt;
    }
};

ObsidianNoteService::ObsidianNoteService(Environment environment, Mode mode)
    : m_state(std::make_shared<State>())
{
    m_state->environment = std::move(environment);
    m_state->mode = mode;
}

ObsidianNoteService::~ObsidianNoteService() = default;

QStringList ObsidianNoteService::configPaths(const QString& home, const QString& configHome)
{
    const QString config = configHome.isEmpty() ? home + QStringLiteral("/.config") : configHome;
    return {config + QStringLiteral("/obsidian/obsidian.json"),
            home + QStringLiteral("/.var/app/md.obsidian.Obsidian/config/obsidian/obsidian.json"),
            home + QStringLiteral("/snap/obsidian/current/.config/obsidian/obsidian.json")};
}

std::optional<QDateTime> ObsidianNoteService::launchDate(const platform::Workspace& workspace, qint32 pid)
{
    const std::optional<platform::RunningApplication> application = workspace.application(pid);
    if (!application || !NotionSidebarFeature::isObsidian(application->bundleIdentifier))
        return std::nullopt;
    return application->launchDate.value_or(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
}

QUuid ObsidianNoteService::id(const QString& text)
{
    return ObsidianVaultTree::id(text);
}

ObsidianNoteService::Mode ObsidianNoteService::mode() const
{
    return m_state->mode;
}

bool ObsidianNoteService::loadsFullTree() const
{
    return m_state->mode == Mode::Sidebar;
}

QString ObsidianNoteService::configPath() const
{
    return m_state->configPath();
}

std::optional<QString> ObsidianNoteService::chosenVault() const
{
    const std::optional<QByteArray> bytes = obsidianVaultListBytes(m_state->configPath());
    if (!bytes)
        return std::nullopt;
    return ObsidianVaultFiles::chosenVault(*bytes);
}

bool ObsidianNoteService::isProtected(const QString& vault) const
{
    return obsidianIsProtected(vault, m_state->environment.home);
}

QCoro::Task<NotionSidebarReadResult> ObsidianNoteService::read(qint32 pid, QSet<QUuid> expandedPages,
                                                              std::shared_ptr<NotionSidebarCancellation> cancellation)
{
    Q_UNUSED(expandedPages);
    using Kind = NotionSidebarReadResult::Kind;
    const std::shared_ptr<State> state = m_state;
    const std::optional<QDateTime> launched = state->session(pid);
    if (!launched)
        co_return NotionSidebarReadResult::of(Kind::Unavailable);
    const bool fullDiskAccess = state->environment.hasFullDiskAccess
        ? state->environment.hasFullDiskAccess()
        : FullDiskAccessSnapshotStore::shared().effectiveState() == FullDiskAccessEffectiveState::effective;
    QFuture<NotionSidebarReadResult> future = state->queue.submit([state, pid, launched, fullDiskAccess, cancellation] {
        state->prepareFiles();
        const std::optional<QByteArray> bytes = obsidianVaultListBytes(state->configPath());
        const std::optional<QString> vault = bytes ? ObsidianVaultFiles::chosenVault(*bytes) : std::nullopt;
        if (!vault)
            return NotionSidebarReadResult::of(Kind::CacheUnavailable);
        if (!fullDiskAccess && obsidianIsProtected(*vault, state->environment.home))
            return NotionSidebarReadResult::of(Kind::PermissionRequired);
        if (::access(NativePath::toNative(*vault).constData(), R_OK | X_OK) != 0 || !QFileInfo(*vault).isDir())
            return NotionSidebarReadResult::of(Kind::PermissionRequired);
        NotionSidebarSource source{pid, launched, QStringLiteral("obsidian"), *vault};
        NotionSidebarSnapshot snapshot;
        if (state->mode == Mode::Sidebar) {
            ObsidianVaultTree::Groups built = ObsidianVaultTree::sidebarGroups(*vault, source);
            snapshot.groups = std::move(built.groups);
            snapshot.isIncomplete = built.incomplete;
        } else {
            ObsidianRecentNotes::Groups built =
                ObsidianRecentNotes::recentGroups(*vault, source, state->environment.recentLimits, cancellation.get());
            snapshot.groups = std::move(built.groups);
            snapshot.isIncomplete = built.incomplete;
        }
        if (cancellation && cancellation->isCancelled())
            return NotionSidebarReadResult::of(Kind::Cancelled);
        snapshot.source = std::move(source);
        return NotionSidebarReadResult::of(std::move(snapshot));
    });
    co_return co_await future;
}

QCoro::Task<NotionSidebarOpenResult> ObsidianNoteService::open(NotionSidebarEntry entry, std::function<void()> prepare)
{
    const std::shared_ptr<State> state = m_state;
    if (!entry.filePath)
        co_return NotionSidebarOpenResult::TargetStale;
    // Whether the note is still there, and the application that takes the link (found off the
    // main thread: the lookup reads the desktop's association files).
    QFuture<std::pair<bool, std::optional<QString>>> looked = state->queue.submit([state, path = *entry.filePath] {
        state->prepareFiles();
        if (!QFileInfo::exists(path))
            return std::pair<bool, std::optional<QString>>(false, std::nullopt);
        return std::pair(true, state->environment.application ? state->environment.application() : std::nullopt);
    });
    const auto [exists, application] = co_await looked;
    if (!exists || !state->isCurrent(entry))
        co_return NotionSidebarOpenResult::TargetStale;
    if (!application || !state->environment.openURL)
        co_return NotionSidebarOpenResult::Unavailable;
    if (prepare)
        prepare();
    // Named: no temporary in the awaited expression.
    QCoro::Task<bool> opening = state->environment.openURL(entry.url(), *application);
    const bool opened = co_await opening;
    co_return opened ? NotionSidebarOpenResult::Opened : NotionSidebarOpenResult::Unavailable;
}

std::optional<NotionSidebarChangeWatch> ObsidianNoteService::changeWatch(const NotionSidebarSource& source) const
{
    const QString vault = source.spaceID;
    const QString config = m_state->configPath();
    const QStringList prefixes{obsidianWithSlash(vault), obsidianWithSlash(obsidianResolved(vault))};
    const QStringList lists{config, obsidianResolved(config)};
    NotionSidebarChangeWatch watch;
    watch.roots = {vault, QFileInfo(config).absolutePath()};
    watch.filter = [prefixes, lists](const QString& path) {
        if (lists.contains(path))
            return true;
        if (!path.startsWith(prefixes.at(0)) && !path.startsWith(prefixes.at(1)))
            return false;
        if (path.contains(QLatin1String("/.obsidian/")))
            return path.endsWith(QLatin1String("/bookmarks.json")) || path.endsWith(QLatin1String("/app.json"));
        return true;
    };
    return watch;
}

QCoro::Task<std::optional<QString>> ObsidianNoteService::excerpt(NotionSidebarEntry entry)
{
    const std::shared_ptr<State> state = m_state;
    if (!obsidianExcerptable(entry) || !state->isCurrent(entry))
        co_return std::nullopt;
    QFuture<std::optional<QString>> future =
        state->queue.submit([state, path = *entry.filePath, title = entry.title] {
            state->prepareFiles();
            return obsidianExcerptOf(path, title);
        });
    co_return co_await future;
}

std::optional<QString> ObsidianNoteService::excerptOfFile(const QString& path, const QString& title) const
{
    if (!path.toLower().endsWith(QLatin1String(".md")))
        return std::nullopt;
    QFuture<std::optional<QString>> future = m_state->queue.submit([state = m_state, path, title] {
        state->prepareFiles();
        return obsidianExcerptOf(path, title);
    });
    future.waitForFinished();
    return future.result();
}

} // namespace quaymark
