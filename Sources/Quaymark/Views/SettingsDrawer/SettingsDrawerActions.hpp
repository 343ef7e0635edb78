#pragma once

#include "Models/QuickSwitches/VeroVavoroKind.hpp"
#include "Models/SettingsDrawer/SettingsDrawerItem.hpp"
#include "Platform/System/SessionCommands.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace quaymark {

class PermissionFlowCoordinator;
class Scheduler;
class SettingsDrawerRecentUseTracker;
class VeroVavoroService;
struct VeroVavoroItem;

namespace platform {
class SettingsPanes;
class Workspace;
} // namespace platform

// What activating a settings-drawer tile does: open a settings pane, the settings start page, an
// application or the default-application editor, flip a quick switch, or start a system command
// (sleep, restart, shut down, lock) through the permission flow. It records the tile as recently
// used, closes the drawer where the action leads elsewhere and shows every failure in an alert.
// Main thread.
class SettingsDrawerActions final : public QObject {
    Q_OBJECT
public:
    // How long an immediate tile's switch shows on.
    static constexpr int kActiveImmediateActionMilliseconds = 600;
    // The object names of the drawer's two kinds of alert.
    static constexpr const char* confirmationName = "settingsDrawerConfirmation";
    static constexpr const char* alertName = "settingsDrawerAlert";

    struct Dependencies {
        VeroVavoroService* veroVavoroes = nullptr;
        SettingsDrawerRecentUseTracker* recentUse = nullptr;
        PermissionFlowCoordinator* permissionFlow = nullptr; // none: commands run ungated
        std::shared_ptr<platform::SettingsPanes> settingsPanes;
        std::shared_ptr<platform::SessionCommands> sessionCommands;
        std::shared_ptr<platform::Workspace> workspace; // opens applications
        // The Finder drawer's default-application editor, with the panel's font size.
        std::function<void(double panelFontSize)> openDefaultAppEditor;
        // The motion settings window and the background-sounds picker.
        std::function<void(double panelFontSize)> openMotionSettings;
        std::function<void(double panelFontSize)> openBackgroundSoundsPicker;
        // Runs an alert modally; none: the house's visible alert.
        std::function<int(QMessageBox&)> runAlert;
        // "Quaymark.panelFontSize"; none: 14.
        std::function<double()> panelFontSize;
        // Whether small state changes animate now; none: QuaymarkMotion's rule.
        std::function<bool()> animationsAllowed;
        Scheduler* scheduler = nullptr; // none: a scheduler of its own
    };

    explicit SettingsDrawerActions(Dependencies dependencies, QObject* parent = nullptr);
    ~SettingsDrawerActions() override;

    // The view's hooks: closing the drawer, and marking the search result as used.
    void setCloseDrawer(std::function<void()> close) { m_closeDrawer = std::move(close); }
    void setMarkSearchUsed(std::function<void()> mark) { m_markSearchUsed = std::move(mark); }

    // The one entry point of a tile: click, the menu's first entry, Return on a search result.
    void handleItemTap(const SettingsDrawerItem& item);
    void perform(const SettingsDrawerAction& action);
    // A tile without action: its pane.
    void openSettingsItem(const SettingsDrawerItem& item);
    void openSystemSettingsHome();
    void openSettingsPane(const QString& settingsID, const QString& title);
    void openApplication(const QString& path);
    void rememberRecentUse(const SettingsDrawerItem& item);
    // The gear buttons' destinations; each closes the drawer first.
    void openLockScreenSettings();
    void openBackgroundSoundsSettings();
    void openMotionSettings();

    // The first quick switch of that kind in the catalogue.
    static std::optional<VeroVavoroItem> veroVavoroItem(VeroVavoroKind kind);
    std::optional<SettingsDrawerTileSwitchState> tileSwitchState(const SettingsDrawerItem& item, bool isActionActive) const;
    static QString contextMenuPrimaryTitle(const SettingsDrawerItem& item);
    // The tile's gear button (background sounds, motion, lock screen), else nullptr.
    QAbstractButton* settingsButton(const SettingsDrawerItem& item, QWidget* parent);

    // The tile whose immediate action started within the last 600 ms.
    const std::optional<QString>& activeImmediateActionID() const { return m_activeImmediateActionID; }

    // The system commands, each behind the permission flow; restart and shut down confirm first
    // (after the permissions, before the command).
    void runSystemCommand(platform::SessionCommand command, const QString& actionName);
    // The drawer's informational alert with one "OK" button.
    void showSettingsActionAlert(const QString& title, const QString& message);
    // Restart's and shut down's question; true only when the user chose the action.
    bool confirmSystemAction(const QString& actionName);

Q_SIGNALS:
    // `animated`: whether the switch may move to its new state with the small animation.
    void activeImmediateActionChanged(const std::optional<QString>& itemID, bool animated);

private:
    struct Private;
    static QCoro::Task<void> runCommandTask(QPointer<SettingsDrawerActions> self, platform::SessionCommand command, QString actionName);
    static QCoro::Task<void> openPaneTask(QPointer<SettingsDrawerActions> self, std::optional<QString> settingsID, QString title);
    static QCoro::Task<void> openApplicationTask(QPointer<SettingsDrawerActions> self, QString path);
    void commandFailed(platform::SessionCommand command, const QString& actionName, const platform::SessionCommandFailure& failure);
    void setActiveImmediateActionID(std::optional<QString> id);
    void closeDrawer();
    double panelFontSize() const;
    int runAlert(QMessageBox& alert);

    std::unique_ptr<Private> d;
    Dependencies m_deps;
    std::function<void()> m_closeDrawer;
    std::function<void()> m_markSearchUsed;
    std::optional<QString> m_activeImmediateActionID;
};

} // namespace quaymark
