#pragma once

#include "Models/AppLibrary/ApplicationDrawerGridDensity.hpp"
#include "Models/AutoQuit/AutoQuitChoice.hpp"
#include "Models/Panel/PanelAnimationStyle.hpp"
#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Models/Style/QuaymarkTheme.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/Settings/SettingsPageRegistry.hpp"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMessageBox;

namespace quaymark {

class QuaymarkConfigurationStore;
class Scheduler;
class SettingsNavigationState;

// The 26 stored settings the pages edit, bound to the configuration store the view's tree uses.
struct SettingsViewSettings {
    QuaymarkSetting<bool> launchpadAppShowsTitle{QStringLiteral("Quaymark.launchpadAppShowsTitle"), true};
    QuaymarkSetting<double> panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14.0};
    QuaymarkSetting<QuaymarkTheme> theme{QStringLiteral("Quaymark.theme"), QuaymarkTheme::system};
    QuaymarkSetting<bool> panelAnimationEnabled{QStringLiteral("Quaymark.panelAnimationEnabled"), true};
    QuaymarkSetting<PanelAnimationStyle> panelAnimationStyle{QStringLiteral("Quaymark.panelAnimationStyle"),
                                                             PanelAnimationStyle::hinge};
    QuaymarkSetting<bool> centeredPanelAnimationEnabled{QStringLiteral("Quaymark.centeredPanelAnimationEnabled"), true};
    QuaymarkSetting<CenteredPanelAnimationStyle> centeredPanelAnimationStyle{
        QStringLiteral("Quaymark.centeredPanelAnimationStyle"), CenteredPanelAnimationStyle::curtain};
    QuaymarkSetting<bool> windowPreviewEnabled{QStringLiteral("Quaymark.windowPreviewEnabled"), true};
    QuaymarkSetting<bool> browserTabPreviewEnabled{QStringLiteral("Quaymark.browserTabPreviewEnabled"), true};
    QuaymarkSetting<bool> browserModuleEnabled{QStringLiteral("Quaymark.browserModuleEnabled"), true};
    QuaymarkSetting<RunningChildListDensity> runningChildListDensity{QStringLiteral("Quaymark.runningChildListDensity"),
                                                                     RunningChildListDensity::comfortable};
    QuaymarkSetting<double> launchpadAppIconSize{QStringLiteral("Quaymark.launchpadAppIconSize"), 60.0};
    QuaymarkSetting<ApplicationDrawerGridDensity> launchpadAppGridDensity{
        QStringLiteral("Quaymark.launchpadAppGridDensity"), ApplicationDrawerGridDensity::comfortable};
    QuaymarkSetting<qint64> defaultAutoQuitChoice{QStringLiteral("Quaymark.defaultAutoQuitChoice"), 0};
    QuaymarkSetting<QString> defaultPlayerAppPath{QStringLiteral("Quaymark.defaultPlayerAppPath"), QString()};
    QuaymarkSetting<bool> menuBarBadgesEnabled{QStringLiteral("Quaymark.menuBarBadgesEnabled"), true};
    QuaymarkSetting<bool> settingsDrawerShortcutEnabled{QStringLiteral("Quaymark.settingsDrawerShortcutEnabled"), true};
    QuaymarkSetting<bool> finderDrawerShortcutEnabled{QStringLiteral("Quaymark.finderDrawerShortcutEnabled"), true};
    QuaymarkSetting<bool> applicationDrawerShortcutEnabled{QStringLiteral("Quaymark.applicationDrawerShortcutEnabled"),
                                                           true};
    QuaymarkSetting<bool> launchpadGestureOpensApplicationDrawer{
        QStringLiteral("Quaymark.launchpadGestureOpensApplicationDrawer"), false};
    QuaymarkSetting<bool> trackpadTopCenterOpensMainPanel{QStringLiteral("Quaymark.trackpadTopCenterOpensMainPanel"),
                                                          false};
    QuaymarkSetting<bool> notchHoverOpensMainPanel{QStringLiteral("Quaymark.notchHoverOpensMainPanel"), false};
    QuaymarkSetting<bool> windowLayoutEnabled{QStringLiteral("Quaymark.windowLayoutEnabled"), false};
    QuaymarkSetting<bool> windowLayoutRemembersPositions{QStringLiteral("Quaymark.windowLayoutRemembersPositions"), true};
    QuaymarkSetting<bool> windowLayoutShowsQuarters{QStringLiteral("Quaymark.windowLayoutShowsQuarters"), false};
    QuaymarkSetting<bool> networkAccessEnabled{QStringLiteral("Quaymark.networkAccessEnabled"), true};
};

// The view-local state of one settings window: gone with the window. The permission page's own
// state (snapshot, stored Automation statuses, running requests, menu paths) lives in the
// permission helpers attached to the view, not here.
struct SettingsViewLocalState {
    bool launchAtLoginEnabled = false;
    std::optional<QString> launchAtLoginMessage;
    bool launchAtLoginNeedsApproval = false;
    // The id of the component whose licence sheet shows.
    std::optional<QString> selectedOpenSourceLicense;
    // The permission id ("accessibility", "automation:<id>", ...) whose details sheet shows.
    std::optional<QString> selectedPermissionDetails;
    bool showsServiceTerms = false;
    bool showsNetworkDisableConfirmation = false;
    bool isExportingDiagnosticLogs = false;
    std::optional<QString> diagnosticLogExportMessage;
    bool diagnosticLogExportFailed = false;
    std::optional<QUrl> diagnosticLogExportURL;
    bool isExportingConfiguration = false;
    bool isImportingConfiguration = false;
    std::optional<QString> configurationMessage;
    bool configurationError = false;
    bool configurationMessageIsImport = false;
    std::optional<QUrl> configurationExportURL;
    std::optional<QUrl> pendingConfigurationImportURL;
    bool showsConfigurationImportConfirmation = false;
};

// A two-way value a row shows and edits: `get` is read each time the view changes, `set` writes
// at once.
template <class T>
struct SettingsBinding {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// A button of an alert over the settings window. `action` runs when it is chosen; the cancel one
// is also chosen by Escape and by closing the alert.
struct SettingsAlertButton {
    enum class Role { normal, cancel, destructive };
    QString title;
    Role role = Role::normal;
    std::function<void()> action;
};

// The settings window's root: the title bar, the sidebar, the selected page's header and content
// in a scrolling column, the sheets and alerts; it owns the view-local state and the bindings the
// pages edit through. Pages are widgets built from the registry over this view; they read what
// they show when built and again on every changed(). Main thread.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    SettingsView(AppState& state, SettingsNavigationState& navigation, SettingsPageRegistry registry,
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    AppState& state() const { return m_state; }
    SettingsNavigationState& navigation() const { return m_navigation; }
    const SettingsViewSettings& settings() const { return m_settings; }
    const SettingsViewLocalState& local() const { return m_local; }
    // Changes the view-local state, then announces changed().
    void updateLocal(const std::function<void(SettingsViewLocalState&)>& change);
    const SettingsPageRegistry& registry() const { return m_registry; }

    SettingsCategory selectedCategory() const;
    void setSelectedCategory(SettingsCategory category);
    // The Permissions page is selected while the permission flow shows a presentation.
    bool isPermissionTaskMode() const;
    // The page's feature switch: Dock (shortcuts or running apps shown) and Tabs & AI Chats
    // (the browser module); none for the others.
    std::optional<SettingsBinding<bool>> featureBinding(SettingsCategory category);
    bool selectedFeatureIsEnabled();
    // The page content widget shown now (null while none is).
    QWidget* selectedPageContent() const;
    // Scrolls the page column so the widget with this object name sits at the top; false when the
    // shown page has none.
    bool scrollToAnchor(const QString& objectName);

    // Shows a window-modal alert over the settings window with the buttons in order; a chosen
    // button runs its action, the alert closes, then `dismissed` runs. A new alert replaces one
    // still shown (that one's `dismissed` runs, no action does). With `inFrontOf` the alert
    // belongs to that window instead (QuaymarkWindowStyle::keepInFrontOf), modal to it: one that
    // would cover the settings window and the alert (an uninstall window, held above the others).
    QMessageBox* presentAlert(const QString& title, const QString& message, std::vector<SettingsAlertButton> buttons,
                              std::function<void()> dismissed = {}, const QWidget* inFrontOf = nullptr);
    // The alert shown now, or null.
    QMessageBox* presentedAlert() const;

    // ---- Bindings --------------------------------------------------------------------------------
    // A field of the central state's settings, written back whole.
    template <class T>
    SettingsBinding<T> settingsBinding(T AppSettings::*field);
    void updateSetting(const std::function<void(AppSettings&)>& change);
    // The panel width of the current position, kept within 240...620 (420 for an unset centred
    // width).
    SettingsBinding<double> panelWidthBinding();
    SettingsBinding<bool> launchAtLoginBinding();
    void refreshLaunchAtLoginState();
    void showLoginItemsApproval();
    SettingsBinding<AutoQuitChoice> defaultAutoQuitChoiceBinding();
    SettingsBinding<bool> drawerShortcutBinding(DrawerShortcutKind kind);
    void updateDrawerShortcut(DrawerShortcutKind kind, bool isEnabled);
    void syncDrawerShortcutsWithCheckboxes();
    // The drawer shortcut images keyed "settings", "finder", "application"; built once.
    static const QHash<QString, QImage>& drawerIcons();

    // ---- Window events ---------------------------------------------------------------------------
    // The program became the active application.
    void noteProgramBecameActive();
    // An application launched or came to the front; passed on while the Permissions page shows.
    void noteApplicationLaunchedOrActivated(const QString& bundleIdentifier);
    // The two reveal requests the central state holds: served once the page that has the anchor
    // is shown and scrolled to it; a request made on another page waits for its page.
    void scrollToAutoQuitHistoryIfRequested();
    void scrollToBlockedPlayersIfRequested();
    static inline const QString autoQuitSectionAnchor = QStringLiteral("autoQuit.section");
    static inline const QString playerSectionAnchor = QStringLiteral("player.settings.section");

    // Hooks the view's helpers use; set by start-up's wiring, each may stay empty.
    struct Services {
        // The login item's status, registration and the desktop's Login Items page.
        std::function<bool()> loginItemEnabled;
        std::function<bool()> loginItemRequiresApproval;
        std::function<std::optional<QString>(bool enabled)> setLoginItemEnabled; // error text on failure
        std::function<void()> openLoginItemsSettings;
        std::function<void(QWidget* window)> showLoginItemsApprovalSheet;
        // The system Dock's auto-hide state shown on the General page, read again.
        std::function<void()> refreshDockAutoHide;
        // The background helper's health check; `done` runs on the main thread once it answered.
        std::function<void(std::function<void()> done)> checkBackgroundActivityHealth;
        // The window-layout controller takes the window-layout settings again.
        std::function<void()> applyWindowLayoutSettings;
        // The delayed scrolls run here; none: a Qt timer.
        Scheduler* scheduler = nullptr;
        // Where the launch-at-login and default auto-quit mirrors are written; none: the store
        // the view's settings use.
        QuaymarkConfigurationStore* configuration = nullptr;
    };
    void setServices(Services services) { m_services = std::move(services); }
    const Services& services() const { return m_services; }

Q_SIGNALS:
    // Anything a page may show changed: a setting, the central state's settings, the view state,
    // the permission flow. Pages and rows re-read their bindings.
    void changed();
    // The window's events, for the attached helpers (the permission page's refreshes and the
    // appearance reactions connect here).
    void shown();
    void hidden();
    void programBecameActive();
    // An application launched or came to the front, with its bundle identifier.
    void applicationLaunchedOrActivated(const QString& bundleIdentifier);
    void selectedCategoryChanged(SettingsCategory from, SettingsCategory to);
    // The page content was rebuilt for the selected page.
    void pageShown(SettingsCategory category);
    // The background helper's health check that showing the window started has answered.
    void backgroundActivityHealthChecked();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildPage();
    void updateChrome();
    void categoryDidChange(SettingsCategory from, SettingsCategory to);
    void syncSheets();
    QuaymarkConfigurationStore& mirrorStore() const;
    void after(int milliseconds, std::function<void()> work);
    struct RevealRequest;
    void scrollIfRequested(RevealRequest& request);
    void observeSettings();

    AppState& m_state;
    SettingsNavigationState& m_navigation;
    SettingsPageRegistry m_registry;
    SettingsViewSettings m_settings;
    SettingsViewLocalState m_local;
    Services m_services;
    QWidget* m_page = nullptr;
    struct Layout;
    Layout* m_layout = nullptr;
    RevealRequest* m_autoQuitReveal = nullptr;
    RevealRequest* m_playerReveal = nullptr;
};

template <class T>
SettingsBinding<T> SettingsView::settingsBinding(T AppSettings::*field)
{
    return {[this, field] { return m_state.settings().*field; },
            [this, field](const T& value) { updateSetting([field, value](AppSettings& settings) { settings.*field = value; }); }};
}

} // namespace quaymark
