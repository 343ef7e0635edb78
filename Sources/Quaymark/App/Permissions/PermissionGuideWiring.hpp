#pragma once

#include "Platform/Platform.hpp"
#include "Services/Permissions/PermissionGuidancePanel.hpp"

#include <QObject>

#include <functional>
#include <memory>

namespace quaymark {

class FullDiskAccessGate;
class FullDiskAccessSnapshotStore;
class PermissionGuidanceWindow;
class PermissionGuideService;
class Scheduler;
class ScreenRecordingGate;
class ScreenRecordingSnapshotStore;

// The screen-picture gate and its store, the guidance window and the permission guide over the
// program's Full Disk Access gate and store. The store is sampled at once, on activation and
// whenever the platform announces a change of its permissions. Main thread.
class PermissionGuideWiring final : public QObject {
    Q_OBJECT
public:
    PermissionGuideWiring(const platform::Platform& platform, Scheduler& scheduler, FullDiskAccessGate& fullDiskAccessGate,
                          FullDiskAccessSnapshotStore& fullDiskAccessStore, QObject* parent = nullptr);
    ~PermissionGuideWiring() override;

    ScreenRecordingGate& screenRecordingGate() { return *m_screenRecordingGate; }
    ScreenRecordingSnapshotStore& screenRecordingStore() { return *m_screenRecordingStore; }
    PermissionGuideService& guide() { return *m_guide; }
    PermissionGuidanceWindow& guidanceWindow() { return *m_window; }
    // The program's Full Disk Access gate and store and the scheduler it was made with.
    FullDiskAccessGate& fullDiskAccessGate() { return m_fullDiskAccessGate; }
    FullDiskAccessSnapshotStore& fullDiskAccessStore() { return m_fullDiskAccessStore; }
    Scheduler& scheduler() { return m_scheduler; }

    // One in-process sampling of the screen-picture permission, applied to the store.
    void sampleScreenRecording();
    // Where the guide opens the system's settings on a pane (none by default).
    void useSettingsPaneOpener(std::function<void(PermissionGuidancePane)> opener);

private:
    FullDiskAccessGate& m_fullDiskAccessGate;
    FullDiskAccessSnapshotStore& m_fullDiskAccessStore;
    Scheduler& m_scheduler;
    std::shared_ptr<std::function<void(PermissionGuidancePane)>> m_paneOpener;
    std::unique_ptr<ScreenRecordingGate> m_screenRecordingGate;
    std::unique_ptr<ScreenRecordingSnapshotStore> m_screenRecordingStore;
    std::unique_ptr<PermissionGuidanceWindow> m_window;
    std::unique_ptr<PermissionGuideService> m_guide;
};

} // namespace quaymark
