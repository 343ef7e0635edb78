#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Views/TabHistory/BrowserHistoryMenuMirror.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;

namespace quaymark {

class BrowserHistoryMenuSnapshotStore;
class PermissionFlowCoordinator;

// What the History submenus act through; every hook left empty falls back to the desktop's.
struct BrowserHistoryMenuEnvironment {
    BrowserHistoryMenuSnapshotStore* store = nullptr; // none: the shared store
    std::function<bool()> isFullDiskAccessEffective;  // none: the shared Full Disk Access store
    std::function<bool()> isAccessibilityTrusted;     // sampled when the permission entry is chosen
    std::function<void()> armPanelActionProtection;   // before a mirrored item's action
    std::weak_ptr<PermissionFlowCoordinator> permissionFlow; // the permission guidance
    std::function<void(const QString& title, const QString& message)> showAlert; // none: BrowserHistoryMenuAlert

    BrowserHistoryMenuSnapshotStore* resolvedStore() const;
    bool fullDiskAccessEffective() const;
    void alert(const QString& title, const QString& message) const;
};

// The "History" submenu of a browser's context menu: the cached snapshot at once, else a load
// that fills it when it ends; otherwise one status entry (access to enable, or the menu could not
// be read). Created only by BrowserHistoryMenuFactory. Main thread.
class BrowserHistoryLoadingMenu final : public BrowserHistoryMenuMirror {
    Q_OBJECT
public:
    struct Context {
        QString appID;
        qint32 pid = 0;
        QString appName;
        bool isAccessibilityTrusted = false;
        std::function<bool()> isAccessCurrent;
        std::function<void()> requestProgramAccess; // optional
        std::shared_ptr<const BrowserHistoryMenuEnvironment> environment;
    };

    BrowserHistoryLoadingMenu(Context context, const QString& title, QWidget* parent);

    bool isLoading() const { return m_isLoading; }
    bool hasInstalledSnapshot() const { return m_hasInstalledSnapshot; }

    void beginLoad();
    void apply(const BrowserHistoryMenuLoadResult& result);
    void showPermissionAction();

protected:
    void loadContents() override;

private:
    void showUnavailableAction(const QString& message);
    void replaceStatusItem(const QString& title, std::function<void()> action);
    void perform(const BrowserHistoryMenuNode& node, const BrowserHistoryMenuSnapshot& snapshot);

    Context m_context;
    // The context-menu item holding this menu (the menu's own action).
    QPointer<QAction> m_parentItem;
    QList<BrowserHistoryMenuActionTarget*> m_retainedStatusTargets;
    bool m_isLoading = false;
    bool m_hasInstalledSnapshot = false;
};

namespace BrowserHistoryMenuFactory {

// The environment item() uses when given none; the program sets it once at start.
void configure(BrowserHistoryMenuEnvironment environment);
std::shared_ptr<const BrowserHistoryMenuEnvironment> configuredEnvironment();

// The "History" submenu for a browser's context menu, to be added with QMenu::addMenu (its menu
// action is the item). Called while the context menu is built, with the current trust.
BrowserHistoryLoadingMenu* item(const RunningAppInfo& app, bool isAccessibilityTrusted, std::function<bool()> isAccessCurrent,
                                std::function<void()> requestProgramAccess, QWidget* parent,
                                std::shared_ptr<const BrowserHistoryMenuEnvironment> environment = {});

// Reports a press that did not succeed; success reports nothing. Runs whether or not the menu is
// still open (a chosen item closes the context menu before the press ends).
void handleActionResult(const BrowserHistoryMenuActionResult& result, const QString& appName,
                        const std::function<void()>& requestProgramAccess, const BrowserHistoryMenuEnvironment& environment);

// Hands the permission guidance a request for Accessibility and Full Disk Access.
void presentPermissionPage(const BrowserHistoryMenuEnvironment& environment);

} // namespace BrowserHistoryMenuFactory

} // namespace quaymark
