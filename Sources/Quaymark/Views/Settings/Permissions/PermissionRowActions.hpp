#pragma once

#include "Platform/System/PermissionStatus.hpp"
#include "Services/Permissions/Settings/SettingsPermissionSnapshot.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class FullDiskAccessSnapshotStore;
class PermissionFlowCoordinator;
class PermissionGuideService;
class SettingsView;
enum class SettingsPermissionPane;

namespace platform {
class SettingsPanes;
}

// What the four permission rows' switches do, and what follows a grant: a permission not yet
// granted is requested through the guide, one in force opens its privacy page; a grant rebuilds
// the rows and has a waiting feature checked again. Child of the settings view; main thread.
class PermissionRowActions final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        PermissionGuideService* guide = nullptr;
        std::shared_ptr<platform::SettingsPanes> settingsPanes;
        // The statuses the rows show now, and their rebuild.
        std::function<SettingsPermissionSnapshot()> snapshot;
        std::function<void()> refreshSnapshot;
        // The root Trash helper's daemon: its status, enabling it (an error text on failure),
        // and the desktop's page of background services.
        std::function<platform::PermissionStatus()> appBackgroundActivityStatus;
        std::function<QCoro::Task<std::optional<QString>>()> enableAppBackgroundActivity;
        std::function<void()> openLoginItems;
        // The window the helper's failure alert stands in front of (an uninstall window, which
        // stands above the settings window); none: the settings window's own alert.
        std::function<const QWidget*()> backgroundActivityAlertOwner;
        // Whether the program is the active one (a grant made while it is resumes the feature).
        std::function<bool()> isProgramActive;
        // Where the guide's Full Disk Access samples land; none: the shared store.
        FullDiskAccessSnapshotStore* fullDiskAccessStore = nullptr;
        // The restart after a permission that needs it; false when it could not start.
        std::function<bool()> restart;
        // Where the Accessibility permission is the desktop's switch: turns it on (the row's
        // click does only that); none: the permission guide.
        std::function<void()> turnOnAccessibilitySwitch;
    };

    PermissionRowActions(SettingsView& view, Dependencies dependencies);

    // The actions of rows 1 to 4.
    void manageAccessibility();
    void manageScreenRecording();
    void manageFullDiskAccess();
    void manageAppBackgroundActivity();
    void restart();

    // What follows each grant, once the guide saw it.
    void accessibilityGranted();
    void fullDiskAccessGranted();
    void screenRecordingGranted();

    void openPane(SettingsPermissionPane pane);
    const Dependencies& dependencies() const { return m_deps; }

Q_SIGNALS:
    // Enabling the helper's daemon failed; the alert shows the text.
    void appBackgroundActivityFailed(const QString& description);
    // The restart could not start; the alert shows the text.
    void restartFailed(const QString& description);

private:
    QCoro::Task<void> enableAppBackgroundActivity();
    void presentFailure(const QString& title, const QString& description, const QWidget* inFrontOf = nullptr);
    PermissionFlowCoordinator* coordinator() const;
    SettingsPermissionSnapshot snapshot() const;
    void refreshSnapshot();

    QPointer<SettingsView> m_view;
    Dependencies m_deps;
};

} // namespace quaymark
