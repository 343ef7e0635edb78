#include "Stores/AppState/AppState.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Platform/System/Volumes.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Stores/OffMainThread.hpp"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <mutex>
#include <utility>

namespace quaymark {

AppState& AppStateTrashActions::appState()
{
    return static_cast<AppState&>(*this);
}

const AppState& AppStateTrashActions::appState() const
{
    return static_cast<const AppState&>(*this);
}

void AppStateTrashActions::emptyTrash()
{
    if (m_background.isTrashInfoUnavailable) {
        requestTrashDetailsPermission();
        return;
    }
    const QPointer<AppState> self(&appState());
    emptyTrashFolders([self](TrashCommandResult result) {
        if (self)
            self->handleEmptyTrashResult(result);
    });
}

void AppStateTrashActions::emptyTrashFolders(std::function<void(TrashCommandResult)> done,
                                             std::function<void(const TrashEmptyProgress&)> progress)
{
    // The same folders the summary counts: the volumes' Trash folders only with Full Disk Access.
    const bool includesVolumeTrashes =
        m_background.fullDiskAccessSnapshot.effectiveState == FullDiskAccessEffectiveState::effective;
    // The worker's counts reach the main thread coalesced: one delivery waits at a time and
    // carries the latest count.
    struct Relay {
        std::mutex lock;
        TrashEmptyProgress latest;
        bool queued = false;
    };
    const auto relay = std::make_shared<Relay>();
    const QPointer<AppState> self(&appState());
    TrashEmptyProgressHandler report;
    if (progress)
        report = [relay, self, progress](const TrashEmptyProgress& counts) {
            {
                const std::lock_guard held(relay->lock);
                relay->latest = counts;
                if (std::exchange(relay->queued, true))
                    return;
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [relay, self, progress] {
                    TrashEmptyProgress counts;
                    {
                        const std::lock_guard held(relay->lock);
                        counts = relay->latest;
                        relay->queued = false;
                    }
                    if (self)
                        progress(counts);
                },
                Qt::QueuedConnection);
        };
    runOffMainThread(
        [volumes = m_env.volumes, includesVolumeTrashes, userTrash = m_env.trashDirectory, report = std::move(report)] {
            QStringList roots;
            if (includesVolumeTrashes && volumes) {
                for (const platform::MountedVolume& volume : volumes->mountedVolumes())
                    roots.append(volume.path);
            }
            const QStringList folders = TrashService::directories(includesVolumeTrashes, roots, userTrash);
            return TrashService::empty(folders, trashCommandTimeout, SystemClock::shared(), report);
        },
        [done = std::move(done)](TrashCommandResult result) { done(result); });
}

void AppStateTrashActions::handleEmptyTrashResult(TrashCommandResult result)
{
    switch (result) {
    case TrashCommandResult::succeeded:
        appState().noteTrashEmptied();
        appState().refreshTrashInfoSoon();
        return;
    case TrashCommandResult::finderPermissionDenied:
        if (!m_background.isTrashInfoUnavailable) {
            m_background.isTrashInfoUnavailable = true;
            Q_EMIT trashInfoChanged();
        }
        requestTrashDetailsPermission();
        return;
    case TrashCommandResult::failed:
        appState().showEmptyTrashFailure();
        // Some items may be gone: the summary shows what is left.
        appState().refreshTrashInfoSoon();
        return;
    }
}

// No permission guards the user's own Trash on this desktop: the summary is read again at once.
void AppStateTrashActions::requestTrashDetailsPermission()
{
    appState().refreshTrashInfo();
}

void AppStateTrashActions::openTrash()
{
    appState().prepareForContentActivation();
    if (const auto& drawer = m_env.seams.trashDrawer)
        drawer->pauseAndHide();
    const QPointer<AppState> self(&appState());
    // The user's Trash folder as it is on disk; the desktop's Trash location when there is none yet.
    runOffMainThread(
        [files = m_env.trashDirectory] {
            return QFileInfo(files).isDir() ? QUrl::fromLocalFile(QDir::cleanPath(files)) : QUrl(QStringLiteral("trash:///"));
        },
        [self](const QUrl& url) {
            if (!self)
                return;
            if (self->openFolder(url)) {
                self->refreshTrashInfo();
            } else {
                QuaymarkDiagnostics::error(QStringLiteral("Could not show the Trash"));
                self->showOpenTrashFailure();
            }
        });
}

} // namespace quaymark
