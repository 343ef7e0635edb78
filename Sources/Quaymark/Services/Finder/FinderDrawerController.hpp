#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Services/Panel/HoverDrawerOwner.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Volumes;
} // namespace platform

class PermissionFlowCoordinator;
class QuaymarkConfigurationStore;

// What the Finder drawer opens on: a folder, or one file's preview alone, and the pinned shortcut
// it was opened for. Set by the controller at every show; read by the drawer's view and the
// shortcuts. Main thread only.
struct FinderDrawerLinkMode {
    FinderDrawerLinkMode() = delete;

    static inline std::optional<QUrl> folderURL;
    static inline std::optional<QUrl> fileURL;
    static inline std::optional<QUuid> shortcutID;

    // The local file or folder a shortcut points at, when it exists and is not a package.
    static std::optional<QUrl> url(const ShortcutItem& shortcut);
    // Whether the URL names an existing folder (false when it cannot be read).
    static bool isDirectory(const QUrl& url);
    // Directories shown as one item (application bundles and their kin).
    static bool isPackage(const QString& path);
};

// The root folders read ahead of the drawer's first open. Main thread only.
struct FinderDrawerPreload {
    FinderDrawerPreload() = delete;

    static inline QList<FinderDrawerFolder> folders;
};

// How wide and high the Finder drawer wants to be. The three content sizes are the layouts'
// defaults; the drawer's view may change them.
struct FinderDrawerWidthState {
    std::optional<double> focusedContentHeight;
    double focusedListWidth = 300;
    double tiledContentWidth = 584;
    double sidebarContentWidth = 412;
    double sidebarContentHeight = 442;
    bool usesTiledLayout = false;
    bool usesFocusedFolderWidth = false;
    bool usesFocusedPreviewWidth = false;
    bool usesFilePreviewOnly = false;

    // 240...600; a value that is not finite gives 300.
    static double clampedListWidth(double width);
    // The drawer's width (the room the generic drawer offers is not used).
    double width() const;
    // The final frame for the generic drawer's proposal `proposed`, the visible frame of the
    // panel's screen and the panel's resting frame (AppKit coordinates).
    QRectF frame(const QRectF& proposed, const QRectF& visibleFrame, const QRectF& panelFrame) const;
};

// The Finder drawer beside the panel: its sizes and frame, the Full Disk Access gate before it
// opens, link mode, the protections that keep it open while the user acts in it or it resizes
// under the pointer, the window levels while it presents windows of its own, and the prewarm of
// its root folders. Main thread.
class FinderDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("finder");
    static inline const QString willShowNotification = QStringLiteral("Quaymark.finderDrawerWillShow");
    static inline const QString didShowNotification = QStringLiteral("Quaymark.finderDrawerDidShow");
    static inline const QString didCloseNotification = QStringLiteral("Quaymark.finderDrawerDidClose");
    static inline const QString tiledKey = QStringLiteral("Quaymark.finderDrawerTiled.v1");
    static inline const QString focusedListWidthKey = QStringLiteral("Quaymark.finderDrawerFocusedListWidth.v1");
    static inline const QString addedFolderPathsKey = QStringLiteral("Quaymark.finderDrawerAddedFolderPaths.v1");
    static inline const QString hiddenFolderPathsKey = QStringLiteral("Quaymark.finderDrawerHiddenFolderPaths.v1");
    static constexpr double kDefaultWidth = 412;
    static constexpr double kProtectionOutset = 12;
    static constexpr double kUserActionProtectionSeconds = 2.5;

    // Reads the root folders (tiled: with their items) for the added and hidden folder paths.
    using RootFolderReader =
        std::function<QList<FinderDrawerFolder>(bool tiled, const QStringList& added, const QStringList& hidden)>;
    // Runs `read` off the main thread and hands its result to `deliver` on the context's thread.
    using Executor = std::function<void(QObject* context, std::function<QList<FinderDrawerFolder>()> read,
                                        std::function<void(QList<FinderDrawerFolder>)> deliver)>;

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment,
                                                              const FinderDrawerController* controller);
    // The global thread pool, delivering through the context's event loop.
    static Executor workerExecutor();

    explicit FinderDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);
    ~FinderDrawerController() override;

    FinderDrawerWidthState widthState;
    // Windows, panels and menus the drawer presents now; never below 0.
    qint64 externalWindowPresentationCount = 0;
    // While the pointer is inside it the drawer stays open (AppKit coordinates).
    std::optional<QRectF> focusedResizeProtectionFrame;
    // Until this monotonic moment the drawer does not close by itself.
    std::optional<Duration> userActionProtectionUntil;

    // Collaborators, set once after creation; an unset one is left out.
    QPointer<PermissionFlowCoordinator> permissionFlow;
    std::function<bool()> isFullDiskAccessEffective; // none: the shared snapshot store
    std::function<void()> pauseAndHideTrashDrawer;
    std::function<void(const QUrl& linkFolderURL)> showTrashFinderPermission;
    std::function<void()> closeApplicationDrawerForSwitch;
    std::function<void()> hideSettingsDrawer;
    std::function<void()> closeWindowPreviewDrawerImmediately;
    RootFolderReader readRootFolders; // FinderSidebarService over `volumes` by default
    // The mounted volumes that join the root folders; none: no volumes. Read off the main thread.
    std::shared_ptr<platform::Volumes> volumes;
    Executor executor = workerExecutor();

    // The drawer's content, made for every new window.
    void setContentFactory(std::function<QWidget*()> factory) { m_contentFactory = std::move(factory); }

    // After start-up: the root folders read off the main thread and the window made (not shown).
    void prewarm();
    // Opens the drawer once Full Disk Access is confirmed; without it the guidance opens.
    void requestShow(std::optional<QPointF> anchorPoint, std::optional<QUrl> linkFolderURL);
    // Runs `allowed` once the permission flow of the drawer's feature lets it (Full Disk Access),
    // `blocked` when it does not.
    void runWithDrawerPermission(std::function<void()> allowed, std::function<void()> blocked);
    // The program's scheduler, that of the panel.
    Scheduler& scheduler() const;
    // Opens the drawer at once (no anchor: at the pointer).
    void show(std::optional<QPointF> anchorPoint, bool takesFocus, std::optional<QUrl> linkFolderURL);
    void showLinkFolderOnHover(const QUrl& folderURL, const QUuid& shortcutID, std::optional<QPointF> anchorPoint);
    void close();
    // The panel goes away: the drawer goes too, unless one of its own windows or a protection holds it.
    void closeWithMainPanel(const QPointF& pointer);
    // The edge monitor's test: whether the drawer keeps the pointer (a pending close is scheduled
    // when it does not).
    bool contains(const QPointF& mouse);

    void updateFocusedListWidth(double width);
    void updateFocusedContentHeight(std::optional<double> height);
    void setFocusedFolderWidth(bool enabled);
    void setFocusedPreviewWidth(bool enabled, bool animated);
    // The focused-folder width with no protection of the pointer's transit, not animated.
    void useUnprotectedFocusedFolderWidth();

    void protectFocusedResizeTransit();
    void protectUserActionFor(double seconds);
    bool keepsOpenForUserActionOrFocusedResize();

    void lowerForRevealedFinderWindow();
    void setExternalWindowPresentationActive(bool active);

    // The widest column of the tiled layout.
    double maxTiledColumnWidth() const;

    // The stored JSON array of folder paths; anything else gives no paths.
    static QStringList storedPaths(const QString& text);
    // The store the drawer's settings live in (the shared one when none was given).
    QuaymarkConfigurationStore& configurationStore() const;

protected:
    void contentHostCreated(QWidget* host) override;

private:
    bool storedTiledFlag() const;
    QPointF pointer() const;
    Duration now() const;
    void setWindowLevel(int level);
    void setPanelLowered(bool lowers);

    PanelController& m_panel;
    QuaymarkConfigurationStore* m_configuration;
    std::function<QPointF()> m_mouseLocation;
    NotificationCenter& m_notifications;
    std::function<QWidget*()> m_contentFactory;
    bool m_isPrewarming = false;
    QObject m_observerContext;
};

} // namespace quaymark
