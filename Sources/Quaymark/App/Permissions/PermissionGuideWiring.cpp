#include "App/Permissions/PermissionGuideWiring.hpp"

#include "Localization/QuaymarkLanguage.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/System/Permissions.hpp"
#include "Platform/Workspace/Displays.hpp"
#include "Services/Permissions/PermissionGuideService.hpp"
#include "Services/Permissions/PermissionProcessProbes.hpp"
#include "Services/Permissions/ScreenRecordingGate.hpp"
#include "Services/Permissions/ScreenRecordingSnapshotStore.hpp"
#include "Services/Permissions/ScreenRecordingStatusCache.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Views/Permissions/PermissionGuidanceWindow.hpp"

#include <QCoreApplication>
#include <QPointer>

namespace quaymark {

PermissionGuideWiring::PermissionGuideWiring(const platform::Platform& platform, Scheduler& scheduler,
                                             FullDiskAccessGate& fullDiskAccessGate,
                                             FullDiskAccessSnapshotStore& fullDiskAccessStore, QObject* parent)
    : QObject(parent),
      m_fullDiskAccessGate(fullDiskAccessGate),
      m_fullDiskAccessStore(fullDiskAccessStore),
      m_scheduler(scheduler),
      m_paneOpener(std::make_shared<std::function<void(PermissionGuidancePane)>>()),
      m_screenRecordingGate(std::make_unique<ScreenRecordingGate>(ScreenRecordingGate::platformReaders(platform.permissions, &ScreenRecordingProcessProbe::freshStatus),
                                                                  scheduler.clock())),
      m_screenRecordingStore(std::make_unique<ScreenRecordingSnapshotStore>()),
      m_window(std::make_unique<PermissionGuidanceWindow>())
{
    PermissionGuideService::Dependencies guide;
    guide.scheduler = &scheduler;
    guide.panel = m_window.get();
    guide.openPane = [opener = m_paneOpener](PermissionGuidancePane pane) {
        if (*opener)
            (*opener)(pane);
    };
    guide.isAccessibilityTrusted = [accessibility = platform.accessibility] {
        return accessibility && accessibility->isProcessTrusted();
    };
    guide.fullDiskAccessGate = &fullDiskAccessGate;
    guide.fullDiskAccessStore = &fullDiskAccessStore;
    guide.screenRecordingGate = m_screenRecordingGate.get();
    guide.screenRecordingStore = m_screenRecordingStore.get();
    guide.pointerLocation = [displays = platform.displays] {
        return displays ? displays->pointerLocation().toPoint() : QPoint();
    };
    guide.executablePath = QCoreApplication::applicationFilePath();
    guide.localeIdentifier = QuaymarkLanguages::identifier(QuaymarkLanguages::current());
    m_guide = std::make_unique<PermissionGuideService>(std::move(guide));

    // The shared status cache forgets the old answer before the sample starts: the cache's own
    // follower may be connected after this one, and the sample reads on another thread at once.
    if (platform.permissions)
        connect(platform.permissions.get(), &platform::Permissions::permissionsChanged, this, [this] {
            ScreenRecordingSystemReader::statusCache().invalidate();
            sampleScreenRecording();
        });
    sampleScreenRecording();
}

PermissionGuideWiring::~PermissionGuideWiring()
{
    m_guide.reset();
}

void PermissionGuideWiring::sampleScreenRecording()
{
    QPointer<PermissionGuideWiring> self(this);
    m_screenRecordingGate->refresh(false, [self](ScreenRecordingSnapshot snapshot) {
        if (self)
            self->m_screenRecordingStore->apply(snapshot);
    });
}

void PermissionGuideWiring::useSettingsPaneOpener(std::function<void(PermissionGuidancePane)> opener)
{
    *m_paneOpener = std::move(opener);
}

} // namespace quaymark
