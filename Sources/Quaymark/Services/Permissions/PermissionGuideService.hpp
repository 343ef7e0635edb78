#pragma once

#include "Foundation/Scheduler.hpp"
#include "Services/Permissions/PermissionGrantWatcher.hpp"
#include "Services/Permissions/PermissionGuidancePanel.hpp"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

namespace quaymark {

class FullDiskAccessGate;
class FullDiskAccessSnapshotStore;
class ScreenRecordingGate;
class ScreenRecordingSnapshotStore;

// Leads the user to the privacy pane of one permission (the guidance panel and the system's
// settings pane) and watches until it is granted; then closes the panel and calls the caller's
// completion once. One watch per permission: a new request replaces the previous one and drops its
// completion. Nothing polls while no watch runs. Main thread only.
class PermissionGuideService final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        Scheduler* scheduler = nullptr;
        PermissionGuidancePanel* panel = nullptr;
        // Opens the system's settings on the pane; may be empty.
        std::function<void(PermissionGuidancePane)> openPane;
        std::function<bool()> isAccessibilityTrusted;
        FullDiskAccessGate* fullDiskAccessGate = nullptr;
        FullDiskAccessSnapshotStore* fullDiskAccessStore = nullptr;
        ScreenRecordingGate* screenRecordingGate = nullptr;
        ScreenRecordingSnapshotStore* screenRecordingStore = nullptr;
        // Screen points; the panel opens from a small square around it.
        std::function<QPoint()> pointerLocation;
        QString executablePath;
        QString localeIdentifier = QStringLiteral("en");
    };

    static constexpr Duration accessibilityPollInterval{500};
    static constexpr Duration fullDiskAccessPollInterval{500};
    static constexpr Duration screenRecordingPollInterval{2000};

    explicit PermissionGuideService(Dependencies dependencies, QObject* parent = nullptr);
    ~PermissionGuideService() override;

    void requestAccessibility(std::function<void()> onGranted = {});
    void requestFullDiskAccess(std::function<void()> onGranted = {});
    void requestScreenRecording(std::function<void()> onGranted = {});
    // Ends all three watches without calling their completions; the panel stays as it is.
    void stopWatching();

    bool isWatching(PermissionGuidancePane pane) const;

    // The program bundle to offer for dragging: the executable's bundle when it runs from one
    // (a path ending in ".app"), else nothing.
    static QStringList suggestedApplications(const QString& executablePath);
    // 32 by 32 points centred on the pointer.
    static QRect sourceRect(QPoint pointer);

private:
    struct SnapshotWatch {
        quint64 token = 0; // changes when the watch is replaced or stopped
        bool running = false;
        ScheduledTask sleep;
        std::function<void()> onGranted;
    };
    void openGuidance(PermissionGuidancePane pane);
    void startSnapshotWatch(PermissionGuidancePane pane, std::function<void()> onGranted);
    void scheduleSample(PermissionGuidancePane pane);
    void sample(PermissionGuidancePane pane, quint64 token);
    void finishWatch(PermissionGuidancePane pane);
    SnapshotWatch& watch(PermissionGuidancePane pane);
    static void cancel(SnapshotWatch& watch);

    Dependencies m_deps;
    std::unique_ptr<PermissionGrantWatcher> m_accessibilityWatcher;
    SnapshotWatch m_fullDiskAccessWatch;
    SnapshotWatch m_screenRecordingWatch;
};

} // namespace quaymark
