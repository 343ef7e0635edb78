#include "Services/Permissions/PermissionGuideService.hpp"

#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/ScreenRecordingGate.hpp"
#include "Services/Permissions/ScreenRecordingSnapshotStore.hpp"

#include <QFileInfo>
#include <QPointer>

namespace quaymark {

PermissionGuideService::PermissionGuideService(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    Q_ASSERT(m_deps.scheduler);
    if (m_deps.panel)
        m_deps.panel->setLocaleIdentifier(m_deps.localeIdentifier);
    m_accessibilityWatcher = std::make_unique<PermissionGrantWatcher>(
        *m_deps.scheduler, accessibilityPollInterval, [trusted = m_deps.isAccessibilityTrusted] { return trusted && trusted(); });
}

PermissionGuideService::~PermissionGuideService()
{
    stopWatching();
}

QStringList PermissionGuideService::suggestedApplications(const QString& executablePath)
{
    // A bundle's executable lies in <name>.app/Contents/MacOS; only the path is read.
    if (executablePath.isEmpty())
        return {};
    QString folder = QFileInfo(executablePath).absolutePath();
    for (int depth = 0; depth < 3 && folder.size() > 1; ++depth) {
        if (QFileInfo(folder).fileName().toLower().endsWith(QLatin1String(".app")))
            return {folder};
        folder = QFileInfo(folder).path();
    }
    return {};
}

QRect PermissionGuideService::sourceRect(QPoint pointer)
{
    return QRect(pointer.x() - 16, pointer.y() - 16, 32, 32);
}

void PermissionGuideService::openGuidance(PermissionGuidancePane pane)
{
    if (m_deps.panel) {
        m_deps.panel->setLocaleIdentifier(m_deps.localeIdentifier);
        const QPoint pointer = m_deps.pointerLocation ? m_deps.pointerLocation() : QPoint();
        m_deps.panel->guide(pane, suggestedApplications(m_deps.executablePath), sourceRect(pointer));
    }
    if (m_deps.openPane)
        m_deps.openPane(pane);
}

void PermissionGuideService::requestAccessibility(std::function<void()> onGranted)
{
    openGuidance(PermissionGuidancePane::accessibility);
    m_accessibilityWatcher->cancel();
    QPointer<PermissionGuideService> self(this);
    m_accessibilityWatcher->start([self, onGranted = std::move(onGranted)] {
        if (self && self->m_deps.panel)
            self->m_deps.panel->close(true);
        if (onGranted)
            onGranted();
    });
}

void PermissionGuideService::requestFullDiskAccess(std::function<void()> onGranted)
{
    openGuidance(PermissionGuidancePane::fullDiskAccess);
    startSnapshotWatch(PermissionGuidancePane::fullDiskAccess, std::move(onGranted));
}

void PermissionGuideService::requestScreenRecording(std::function<void()> onGranted)
{
    openGuidance(PermissionGuidancePane::screenRecording);
    startSnapshotWatch(PermissionGuidancePane::screenRecording, std::move(onGranted));
}

void PermissionGuideService::stopWatching()
{
    m_accessibilityWatcher->cancel();
    cancel(m_fullDiskAccessWatch);
    cancel(m_screenRecordingWatch);
}

bool PermissionGuideService::isWatching(PermissionGuidancePane pane) const
{
    switch (pane) {
    case PermissionGuidancePane::accessibility:
        return m_accessibilityWatcher->isWatching();
    case PermissionGuidancePane::fullDiskAccess:
        return m_fullDiskAccessWatch.running;
    case PermissionGuidancePane::screenRecording:
        return m_screenRecordingWatch.running;
    }
    return false;
}

PermissionGuideService::SnapshotWatch& PermissionGuideService::watch(PermissionGuidancePane pane)
{
    return pane == PermissionGuidancePane::screenRecording ? m_screenRecordingWatch : m_fullDiskAccessWatch;
}

void PermissionGuideService::cancel(SnapshotWatch& watch)
{
    ++watch.token;
    watch.running = false;
    watch.sleep.cancel();
    watch.onGranted = nullptr;
}

void PermissionGuideService::startSnapshotWatch(PermissionGuidancePane pane, std::function<void()> onGranted)
{
    SnapshotWatch& current = watch(pane);
    cancel(current);
    current.running = true;
    current.onGranted = std::move(onGranted);
    scheduleSample(pane);
}

void PermissionGuideService::scheduleSample(PermissionGuidancePane pane)
{
    SnapshotWatch& current = watch(pane);
    const Duration interval =
        pane == PermissionGuidancePane::screenRecording ? screenRecordingPollInterval : fullDiskAccessPollInterval;
    const quint64 token = current.token;
    current.sleep = ScheduledTask(m_deps.scheduler, m_deps.scheduler->after(interval, this, [this, pane, token] {
        sample(pane, token);
    }));
}

void PermissionGuideService::sample(PermissionGuidancePane pane, quint64 token)
{
    if (watch(pane).token != token)
        return;
    QPointer<PermissionGuideService> self(this);
    // Applied to the store even when the watch ended meanwhile; granted on the system's word alone,
    // also while a restart is still needed.
    const auto settle = [self, pane, token](bool granted) {
        if (!self || self->watch(pane).token != token)
            return;
        if (granted)
            self->finishWatch(pane);
        else
            self->scheduleSample(pane);
    };
    if (pane == PermissionGuidancePane::screenRecording) {
        if (!m_deps.screenRecordingGate)
            return settle(false);
        m_deps.screenRecordingGate->refresh(true, [self, settle](ScreenRecordingSnapshot snapshot) {
            if (self && self->m_deps.screenRecordingStore)
                self->m_deps.screenRecordingStore->apply(snapshot);
            settle(snapshot.systemStatus == platform::PermissionStatus::Allowed);
        });
        return;
    }
    if (!m_deps.fullDiskAccessGate)
        return settle(false);
    m_deps.fullDiskAccessGate->refresh(true, [self, settle](FullDiskAccessSnapshot snapshot) {
        if (self && self->m_deps.fullDiskAccessStore)
            self->m_deps.fullDiskAccessStore->apply(snapshot);
        settle(snapshot.systemStatus == platform::PermissionStatus::Allowed);
    });
}

void PermissionGuideService::finishWatch(PermissionGuidancePane pane)
{
    SnapshotWatch& current = watch(pane);
    std::function<void()> done = std::exchange(current.onGranted, nullptr);
    cancel(current);
    if (m_deps.panel)
        m_deps.panel->close(true);
    if (done)
        done();
}

} // namespace quaymark
