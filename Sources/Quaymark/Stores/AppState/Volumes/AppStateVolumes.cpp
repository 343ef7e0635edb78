#include "Stores/AppState/AppState.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Volumes/MountedVolumeEjectCommand.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Stores/OffMainThread.hpp"

#include <QApplication>
#include <QPointer>
#include <QProcess>

#include <memory>

namespace quaymark {

AppState& AppStateVolumes::appState()
{
    return static_cast<AppState&>(*this);
}

const AppState& AppStateVolumes::appState() const
{
    return static_cast<const AppState&>(*this);
}

namespace {

using EjectResult = MountedVolumeService::EjectResult;

// The first of the two answers of a timed command: its result, or the time-out's. Holds no
// reference to the scheduler: a late result may outlive it.
template <typename T>
struct TimedAnswer {
    std::function<void(T)> done;
    Scheduler::TaskId timeout = 0;
    bool answered = false;

    void answer(T value)
    {
        if (std::exchange(answered, true))
            return;
        if (done)
            done(std::move(value));
    }
};

// Runs `work` off the main thread; `done` receives its answer on the main thread, or `late` when
// the volume command's time-out passes first (the answer that comes after is dropped).
template <typename T, typename Work>
void runTimedVolumeCommand(Scheduler& scheduler, QObject* owner, Work work, T late, QString timeoutMessage,
                           std::function<void(T)> done)
{
    auto answer = std::make_shared<TimedAnswer<T>>();
    answer->done = std::move(done);
    answer->timeout = scheduler.after(AppState::volumeCommandTimeout, owner,
                                      [answer, late = std::move(late), message = std::move(timeoutMessage)] {
                                          QuaymarkDiagnostics::error(message);
                                          answer->answer(late);
                                      });
    const QPointer<QObject> guard(owner);
    runOffMainThread(std::move(work), [guard, scheduler = &scheduler, answer](const T& result) {
        if (!guard)
            return;
        scheduler->cancel(answer->timeout);
        answer->answer(result);
    });
}

} // namespace

void AppStateVolumes::applyMountedVolumes(QList<MountedVolumeInfo> volumes)
{
    // A volume listed without an icon keeps the one its id had (the first such volume's).
    QHash<QString, QIcon> iconsByID;
    for (const MountedVolumeInfo& current : std::as_const(m_background.mountedVolumes)) {
        if (current.icon && !iconsByID.contains(current.id))
            iconsByID.insert(current.id, *current.icon);
    }
    for (MountedVolumeInfo& volume : volumes) {
        if (!volume.icon) {
            if (const auto it = iconsByID.constFind(volume.id); it != iconsByID.cend())
                volume.icon = *it;
        }
    }
    QList<MountedVolumeSignature> signature = MountedVolumeSignature::of(volumes);
    if (signature == m_background.mountedVolumesSignature)
        return;
    if (m_background.hasLoadedMountedVolumes) {
        QSet<QString> mountedIDs;
        QSet<QString> knownIDs;
        for (const MountedVolumeInfo& current : std::as_const(m_background.mountedVolumes)) {
            knownIDs.insert(current.id);
            if (current.isMounted())
                mountedIDs.insert(current.id);
        }
        // Newly mounted, whether it just appeared or was listed unmounted before.
        for (const MountedVolumeInfo& volume : std::as_const(volumes)) {
            if (volume.isMounted() && !mountedIDs.contains(volume.id))
                markVolumeAsRecent(volume);
        }
        // A disk that appeared and has not mounted yet.
        for (const MountedVolumeInfo& volume : std::as_const(volumes)) {
            if (!volume.isMounted() && !volume.isDiskImage() && !knownIDs.contains(volume.id)) {
                markVolumeAsRecent(volume);
                markVolumeAsMounting(volume);
            }
        }
    }
    // A volume that finished mounting loses its mark at once.
    bool unmarked = false;
    for (const MountedVolumeInfo& volume : std::as_const(volumes)) {
        if (volume.isMounted())
            unmarked = m_background.mountingVolumeIDs.remove(volume.id) || unmarked;
    }
    m_background.hasLoadedMountedVolumes = true;
    m_background.mountedVolumesSignature = std::move(signature);
    m_background.mountedVolumes = std::move(volumes);
    Q_EMIT mountedVolumesChanged();
    if (unmarked)
        Q_EMIT volumeMarksChanged();
}

void AppStateVolumes::markVolumeAsRecent(const MountedVolumeInfo& volume)
{
    QStringList ids = m_background.recentVolumeIDs;
    ids.removeAll(volume.id);
    ids.prepend(volume.id);
    while (ids.size() > maximumRecentVolumeCount)
        ids.removeLast();
    if (ids == m_background.recentVolumeIDs)
        return;
    m_background.recentVolumeIDs = std::move(ids);
    Q_EMIT volumeMarksChanged();
}

void AppStateVolumes::markVolumeAsMounting(const MountedVolumeInfo& volume)
{
    m_background.mountingVolumeIDs.insert(volume.id);
    Q_EMIT volumeMarksChanged();
    // Never cancelled: a mark lasts at most this long; the first of several timers removes it.
    m_env.scheduler->after(volumeMountingMarkDuration, this, [this, id = volume.id] {
        if (m_background.mountingVolumeIDs.remove(id))
            Q_EMIT volumeMarksChanged();
    });
}

bool AppStateVolumes::openFolder(const QUrl& url)
{
    if (m_env.openInFileManager)
        return m_env.openInFileManager(url);
    if (!m_env.workspace)
        return false;
    [](std::shared_ptr<platform::Workspace> workspace, QUrl target) -> QCoro::Task<void> {
        (void)co_await workspace->openUrl(std::move(target));
    }(m_env.workspace, url);
    return true;
}

void AppStateVolumes::open(const MountedVolumeInfo& volume)
{
    appState().prepareForContentActivation();
    markVolumeAsRecent(volume);
    if (volume.isMounted()) {
        if (!openFolder(*volume.mountURL))
            QuaymarkDiagnostics::error(QStringLiteral("Could not show the volume ") + volume.name);
        appState().refreshMountedVolumesSoon();
        return;
    }
    mount(volume);
}

void AppStateVolumes::mount(const MountedVolumeInfo& volume)
{
    markVolumeAsRecent(volume);
    // The list is read again once the mount has ended (or given up).
    const QPointer<AppState> self(&appState());
    runTimedVolumeCommand<bool>(
        *m_env.scheduler, this,
        [service = MountedVolumeService(m_env.volumes), volume] {
            service.mount(volume);
            return true;
        },
        false, QStringLiteral("Mounting a volume timed out"), [self](bool) {
            if (self)
                self->refreshMountedVolumesSoon();
        });
}

void AppStateVolumes::deleteDiskImage(const MountedVolumeInfo& volume, std::function<void(bool)> done)
{
    const QPointer<AppState> self(&appState());
    runTimedVolumeCommand<bool>(
        *m_env.scheduler, this,
        [service = MountedVolumeService(m_env.volumes, m_env.fileRecycler), volume] { return service.deleteDiskImage(volume); },
        false, QStringLiteral("Deleting a disk image timed out"),
        [self, volume, beep = m_env.beep, done = std::move(done)](bool deleted) {
            if (!self)
                return;
            if (deleted)
                self->removeVolumeFromList(volume);
            else if (beep)
                beep(); // the image stays where it was
            else
                QApplication::beep();
            self->refreshMountedVolumesSoon();
            if (done)
                done(deleted);
        });
}

void AppStateVolumes::ejectInBackground(const MountedVolumeInfo& volume, std::function<void(EjectResult)> done)
{
    const QPointer<AppState> self(&appState());
    auto answer = std::make_shared<TimedAnswer<EjectResult>>();
    answer->done = std::move(done);
    if (const std::optional<platform::EjectCommand> command = mountedVolumeEjectCommand(m_env.volumes.get(), volume)) {
        // A child process, watched from the main thread without blocking it: on time-out it is
        // killed, so no thread and no process outlives the command's time.
        auto* process = new QProcess(this);
        process->setProgram(command->program);
        process->setArguments(command->arguments);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        const QPointer<QProcess> guarded(process);
        answer->timeout = m_env.scheduler->after(volumeCommandTimeout, this, [answer, guarded] {
            QuaymarkDiagnostics::error(QStringLiteral("Ejecting a volume timed out"));
            if (guarded)
                guarded->kill();
            answer->answer(EjectResult{});
        });
        connect(process, &QProcess::finished, this, [self, answer, process](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            if (!self)
                return;
            self->m_env.scheduler->cancel(answer->timeout);
            answer->answer(EjectResult{status == QProcess::NormalExit && code == 0, std::nullopt});
        });
        connect(process, &QProcess::errorOccurred, this, [self, answer, process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            if (!self)
                return;
            self->m_env.scheduler->cancel(answer->timeout);
            answer->answer(EjectResult{});
        });
        process->start();
        return;
    }
    runTimedVolumeCommand<EjectResult>(
        *m_env.scheduler, this, [service = MountedVolumeService(m_env.volumes), volume] { return service.eject(volume); },
        EjectResult{}, QStringLiteral("Ejecting a volume timed out"), std::move(answer->done));
}

void AppStateVolumes::eject(const MountedVolumeInfo& volume, std::function<void(EjectResult)> done)
{
    const QPointer<AppState> self(&appState());
    ejectInBackground(volume, [self, volume, done = std::move(done)](const EjectResult& result) {
        if (!self)
            return;
        if (result.didEject) {
            self->markVolumeAsRecent(volume);
            if (volume.isDiskImage())
                self->removeVolumeFromList(volume);
            else
                self->markVolumeAsEjected(volume);
        }
        self->refreshMountedVolumesSoon();
        if (done)
            done(result);
    });
}

void AppStateVolumes::ejectAllVolumes()
{
    QList<MountedVolumeInfo> mounted;
    for (const MountedVolumeInfo& volume : std::as_const(m_background.mountedVolumes)) {
        if (volume.isMounted())
            mounted.append(volume);
    }
    if (mounted.isEmpty() || m_background.isEjectingAllVolumes)
        return;
    m_background.isEjectingAllVolumes = true;
    ejectRemaining(std::move(mounted), {});
}

// One volume after another; the results are applied once all have answered.
void AppStateVolumes::ejectRemaining(QList<MountedVolumeInfo> volumes, QList<std::pair<MountedVolumeInfo, EjectResult>> results)
{
    if (volumes.isEmpty()) {
        applyEjectAllResults(results);
        return;
    }
    const MountedVolumeInfo volume = volumes.takeFirst();
    const QPointer<AppState> self(&appState());
    ejectInBackground(volume, [self, volume, volumes = std::move(volumes), results = std::move(results)](
                                  const EjectResult& result) mutable {
        if (!self)
            return;
        results.append({volume, result});
        self->ejectRemaining(std::move(volumes), std::move(results));
    });
}

void AppStateVolumes::applyEjectAllResults(const QList<std::pair<MountedVolumeInfo, EjectResult>>& results)
{
    m_background.isEjectingAllVolumes = false;
    for (const auto& [volume, result] : results) {
        if (!result.didEject)
            continue;
        markVolumeAsRecent(volume);
        if (volume.isDiskImage())
            removeVolumeFromList(volume);
        else
            markVolumeAsEjected(volume);
    }
    appState().refreshMountedVolumesSoon();
    // Modal, so one failure after the other.
    for (const auto& [volume, result] : results) {
        if (!result.didEject)
            appState().showVolumeEjectAlert(volume, result.blockingApplicationName);
    }
}

void AppStateVolumes::removeVolumeFromList(const MountedVolumeInfo& volume)
{
    const qsizetype before = m_background.mountedVolumes.size();
    m_background.mountedVolumes.removeIf([&](const MountedVolumeInfo& v) { return v.id == volume.id; });
    m_background.mountedVolumesSignature.removeIf([&](const MountedVolumeSignature& s) { return s.id == volume.id; });
    if (m_background.mountedVolumes.size() != before)
        Q_EMIT mountedVolumesChanged();
}

void AppStateVolumes::markVolumeAsEjected(const MountedVolumeInfo& volume)
{
    if (!volume.isMounted())
        return;
    const auto it = std::find_if(m_background.mountedVolumes.begin(), m_background.mountedVolumes.end(),
                                 [&](const MountedVolumeInfo& v) { return v.id == volume.id; });
    if (it == m_background.mountedVolumes.end())
        return;
    // Without a device or an image nothing could mount it again: it stays as listed.
    if (!volume.deviceIdentifier && !volume.sourceImageURL)
        return;
    MountedVolumeInfo ejected = volume;
    ejected.mountURL.reset();
    ejected.availableCapacity.reset();
    *it = std::move(ejected);
    m_background.mountedVolumesSignature = MountedVolumeSignature::of(m_background.mountedVolumes);
    Q_EMIT mountedVolumesChanged();
}

} // namespace quaymark
