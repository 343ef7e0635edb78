#include "Stores/AppState/AppState.hpp"

#include "Stores/AppState/AppStateTasks.hpp"

#include <QPointer>

namespace quaymark {

void AppState::refreshFullDiskAccessInBackgroundIfNeeded()
{
    const auto& reads = m_env.seams.backgroundReads;
    if (m_tasks->isRefreshingFullDiskAccess || !reads)
        return;
    m_tasks->isRefreshingFullDiskAccess = true;
    QPointer<AppState> self(this);
    reads->sampleFullDiskAccess([self](FullDiskAccessSnapshot snapshot) {
        if (!self)
            return;
        if (snapshot.generation >= self->m_background.fullDiskAccessSnapshot.generation) {
            const auto previous = self->m_background.fullDiskAccessSnapshot.effectiveState;
            self->m_background.fullDiskAccessSnapshot = snapshot;
            if (snapshot.effectiveState != previous)
                Q_EMIT self->changed();
        }
        // The snapshot store applies its own generation rule.
        if (const auto& r = self->m_env.seams.backgroundReads)
            r->applyToSnapshotStore(snapshot);
        self->m_tasks->isRefreshingFullDiskAccess = false;
    });
}

void AppState::refreshMountedVolumes()
{
    const auto& reads = m_env.seams.backgroundReads;
    if (m_background.isEjectingAllVolumes || !reads || !m_tasks->mountedVolumes.begin())
        return;
    const QList<MountedVolumeSignature> captured = m_background.mountedVolumesSignature;
    const bool canReadVolumeFiles =
        m_background.fullDiskAccessSnapshot.effectiveState == FullDiskAccessEffectiveState::effective;
    QPointer<AppState> self(this);
    reads->readMountedVolumes(canReadVolumeFiles, [self, captured](QList<MountedVolumeInfo> volumes) {
        if (!self)
            return;
        self->m_tasks->mountedVolumes.finish();
        // Another path changed the volumes meanwhile, or an eject-all runs: this list is stale.
        if (self->m_background.isEjectingAllVolumes || self->m_background.mountedVolumesSignature != captured)
            return;
        self->applyMountedVolumes(std::move(volumes));
    });
}

void AppState::refreshTrashInfo()
{
    const auto& reads = m_env.seams.backgroundReads;
    if (!reads || !m_tasks->trash.begin())
        return;
    const quint64 generation = m_tasks->trash.generation();
    QPointer<AppState> self(this);
    reads->readTrash(m_background.fullDiskAccessSnapshot, [self, generation](BackgroundReadsSeam::TrashRead read) {
        if (self)
            self->finishTrashRead(generation, read);
    });
}

void AppState::finishTrashRead(quint64 generation, const BackgroundReadsSeam::TrashRead& read)
{
    // Emptying made this read stale and let a new one start: the gate is that read's now.
    if (!m_tasks->trash.isCurrent(generation))
        return;
    if (!read.failed) {
        // A Trash that may not be read keeps the last summary shown.
        const bool unavailable = !read.info.has_value();
        const TrashInfo info = read.info.value_or(m_background.trashInfo);
        const bool changedInfo = info.itemCount != m_background.trashInfo.itemCount
            || info.totalBytes != m_background.trashInfo.totalBytes || info.isSizePartial != m_background.trashInfo.isSizePartial
            || unavailable != m_background.isTrashInfoUnavailable;
        m_background.trashInfo = info;
        m_background.isTrashInfoUnavailable = unavailable;
        if (changedInfo)
            Q_EMIT trashInfoChanged();
        if (const auto& drawer = m_env.seams.trashDrawer; drawer && drawer->isVisible())
            drawer->refreshContent();
    }
    if (m_tasks->trash.finish())
        refreshTrashInfoSoon();
}

// The delayed refreshes belong to the central state's pending work: they end with it.
void AppState::refreshTrashInfoSoon()
{
    m_tasks->trashInfoSoon.request([this] { refreshTrashInfo(); });
}

void AppState::refreshMountedVolumesSoon()
{
    m_tasks->mountedVolumesSoon.request([this] {
        refreshMountedVolumes();
        registerTrashDirectoryMonitor();
    });
}

void AppState::scheduleVolumeRefreshAfterDiskChange()
{
    m_tasks->volumeAfterDiskChange.request([this] { refreshMountedVolumes(); });
}

void AppState::noteTrashEmptied()
{
    m_tasks->trash.advanceGeneration();
    // A read under way no longer counts as running: the next one may start at once.
    m_tasks->trash.finish();
    if (const auto& reads = m_env.seams.backgroundReads)
        reads->noteTrashChanged();
    m_background.trashInfo = TrashInfo{};
    m_background.isTrashInfoUnavailable = false;
    Q_EMIT trashInfoChanged();
}

void AppState::refreshShadowrocketInfo(bool force)
{
    const auto& reads = m_env.seams.backgroundReads;
    // Without a client to ask, the VPN stays disconnected and no worker wakes for it.
    if (!reads || !reads->readsVpn())
        return;
    const QDateTime at = now();
    if (!force && since(m_background.lastShadowrocketRefreshAt) < shadowrocketRefreshInterval)
        return;
    if (!m_tasks->shadowrocket.begin())
        return;
    m_background.lastShadowrocketRefreshAt = at;
    QPointer<AppState> self(this);
    reads->readVpnConnected([self](bool connected) {
        if (!self)
            return;
        self->m_tasks->shadowrocket.finish();
        if (self->m_background.shadowrocketInfo.isConnected == connected)
            return;
        self->m_background.shadowrocketInfo.isConnected = connected;
        Q_EMIT self->shadowrocketInfoChanged();
    });
}

} // namespace quaymark
