#include "Services/Finder/FinderDrawerController.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quaymark {

using namespace AppKitRect;

// --- link mode -------------------------------------------------------------------------------

bool FinderDrawerLinkMode::isPackage(const QString& path)
{
    static const QStringList extensions{QStringLiteral("app"),    QStringLiteral("bundle"), QStringLiteral("framework"),
                                        QStringLiteral("plugin"), QStringLiteral("kext"),   QStringLiteral("pkg"),
                                        QStringLiteral("photoslibrary")};
    const QFileInfo info(path);
    return info.isDir() && extensions.contains(info.suffix(), Qt::CaseInsensitive);
}

std::optional<QUrl> FinderDrawerLinkMode::url(const ShortcutItem& shortcut)
{
    // A file URL, or an absolute path, is a local target; a web address is not.
    QUrl target;
    const QString value = shortcut.value.trimmed();
    if (value.startsWith(u'/'))
        target = QUrl::fromLocalFile(value);
    else if (const QUrl parsed(value); parsed.isLocalFile())
        target = parsed;
    if (!target.isValid() || target.isEmpty())
        return std::nullopt;
    const QString path = target.toLocalFile();
    if (path.isEmpty() || isPackage(path) || !QFileInfo::exists(path))
        return std::nullopt;
    return target;
}

bool FinderDrawerLinkMode::isDirectory(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    return QFileInfo(url.toLocalFile()).isDir();
}

// --- sizes -----------------------------------------------------------------------------------

double FinderDrawerWidthState::clampedListWidth(double width)
{
    if (!std::isfinite(width))
        return 300;
    return std::min(std::max(width, 240.0), 600.0);
}

double FinderDrawerWidthState::width() const
{
    if (usesFilePreviewOnly)
        return 310;
    if (usesFocusedPreviewWidth)
        return std::isfinite(focusedListWidth) ? clampedListWidth(focusedListWidth) + 311 : 611;
    if (usesFocusedFolderWidth)
        return focusedListWidth;
    if (usesTiledLayout)
        return tiledContentWidth;
    return sidebarContentWidth;
}

QRectF FinderDrawerWidthState::frame(const QRectF& proposed, const QRectF& visibleFrame, const QRectF& panelFrame) const
{
    const double panelHeight = panelFrame.height();
    double wanted = sidebarContentHeight;
    if (usesFilePreviewOnly) {
        wanted = std::min(panelHeight, 620.0);
    } else if (usesFocusedFolderWidth || usesFocusedPreviewWidth) {
        const double content = focusedContentHeight.value_or(panelHeight);
        const double reported = std::isfinite(content) ? std::max(content, 1.0) : panelHeight;
        const double floor = usesFocusedPreviewWidth ? 620 : 1;
        wanted = std::min(std::max(reported, floor), std::max(panelHeight, 1.0));
    } else if (usesTiledLayout) {
        wanted = panelHeight;
    }
    const double height = std::min(std::max(visibleFrame.height() - 16, 1.0), std::max(wanted, 420.0));
    double y = maxY(panelFrame) - height;
    y = std::max(y, minY(visibleFrame) + 8);
    y = std::min(y, maxY(visibleFrame) - height - 8);
    return {proposed.x(), y, proposed.width(), height};
}

// --- controller ------------------------------------------------------------------------------

HoverDrawerController::Configuration FinderDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment,
                                                                           const FinderDrawerController* controller)
{
    auto c = commonConfiguration();
    c.drawerID = drawerID;
    c.initialWidth = kDefaultWidth;
    c.width = [controller](double) { return controller ? controller->widthState.width() : kDefaultWidth; };
    PanelController* panel = environment.panel;
    c.adjustFrame = [controller, panel](const QRectF& proposed, const QRectF& visible) {
        if (!controller || !panel)
            return proposed;
        return controller->widthState.frame(proposed, visible, panel->restingFrame());
    };
    c.minWidth = 240;
    c.minHeight = 320;
    c.defersFrameUpdatesWhileOpening = false;
    c.framePolicy = HoverDrawerFramePolicy::automatic;
    c.heightPolicy = HoverDrawerHeightPolicy::externallyManaged;
    c.layoutRole = HoverDrawerLayoutRole::quick;
    c.closeDelay = 0.18;
    c.cornerRadius = 28;
    c.preservesTextInputFocus = true;
    c.makesKeyOnShow = true;
    c.willShowNotification = willShowNotification;
    c.didShowNotification = didShowNotification;
    c.didCloseNotification = didCloseNotification;
    c.settingsShortcutAction = environment.openSettings;
    return c;
}

FinderDrawerController::Executor FinderDrawerController::workerExecutor()
{
    return [](QObject* context, std::function<QList<FinderDrawerFolder>()> read,
              std::function<void(QList<FinderDrawerFolder>)> deliver) {
        QPointer<QObject> target(context);
        SerialQueue::runConcurrently(
            [target, read = std::move(read), deliver = std::move(deliver)]() mutable {
                QList<FinderDrawerFolder> folders = read();
                if (!target)
                    return;
                QMetaObject::invokeMethod(
                    target.data(),
                    [deliver = std::move(deliver), folders = std::move(folders)]() mutable { deliver(std::move(folders)); },
                    Qt::QueuedConnection);
            },
            -1); // below the reads the user waits for
    };
}

FinderDrawerController::FinderDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent)
    : HoverDrawerOwner(configuration(environment, this), environment, parent), m_panel(*environment.panel),
      m_configuration(environment.configuration), m_mouseLocation(environment.mouseLocation),
      m_notifications(environment.notifications ? *environment.notifications : NotificationCenter::shared())
{
    widthState.focusedListWidth = FinderDrawerWidthState::clampedListWidth(
        configurationStore().value<double>(focusedListWidthKey, 300.0));
    widthState.usesTiledLayout = storedTiledFlag();
    QPointer<FinderDrawerController> self(this);
    drawer().isAutoCloseBlocked = [self] {
        // The drawer's own windows (an open panel, a menu) hold it too.
        return self && (self->externalWindowPresentationCount > 0 || self->keepsOpenForUserActionOrFocusedResize());
    };
    m_notifications.observe(didCloseNotification, &m_observerContext, [self](const Notification&) {
        if (self)
            self->setPanelLowered(false);
    });
}

FinderDrawerController::~FinderDrawerController()
{
    m_notifications.removeObservers(&m_observerContext);
}

QuaymarkConfigurationStore& FinderDrawerController::configurationStore() const
{
    return m_configuration ? *m_configuration : QuaymarkConfigurationStore::shared();
}

bool FinderDrawerController::storedTiledFlag() const
{
    return configurationStore().value<bool>(tiledKey, false);
}

QPointF FinderDrawerController::pointer() const
{
    return m_mouseLocation ? m_mouseLocation() : m_panel.displays().pointerLocation();
}

Duration FinderDrawerController::now() const
{
    return m_panel.scheduler().clock().monotonic();
}

void FinderDrawerController::setWindowLevel(int level)
{
    if (HoverDrawerWindow* window = drawer().panel())
        window->setLevel(level);
}

void FinderDrawerController::setPanelLowered(bool lowers)
{
    m_panel.setLowersForExternalWindow(lowers);
}

void FinderDrawerController::contentHostCreated(QWidget* host)
{
    if (m_contentFactory)
        fillContentHost(host, m_contentFactory());
}

QStringList FinderDrawerController::storedPaths(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList paths;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return {};
        paths.append(value.toString());
    }
    return paths;
}

void FinderDrawerController::prewarm()
{
    if (!FinderDrawerPreload::folders.isEmpty() || m_isPrewarming)
        return;
    const bool effective = isFullDiskAccessEffective
                               ? isFullDiskAccessEffective()
                               : FullDiskAccessSnapshotStore::shared().effectiveState() == FullDiskAccessEffectiveState::effective;
    if (!effective)
        return;
    const QuaymarkConfigurationStore& store = configurationStore();
    const bool tiled = storedTiledFlag();
    const QStringList added = storedPaths(store.value<QString>(addedFolderPathsKey, QString()));
    const QStringList hidden = storedPaths(store.value<QString>(hiddenFolderPathsKey, QString()));
    RootFolderReader reader = readRootFolders ? readRootFolders
                                              : [volumes = volumes](bool tiled, const QStringList& added, const QStringList& hidden) {
                                                    return tiled ? FinderSidebarService::snapshot(added, hidden, true, volumes.get())
                                                                 : FinderSidebarService::sidebarSnapshot(added, hidden, true,
                                                                                                         volumes.get());
                                                };
    m_isPrewarming = true;
    QPointer<FinderDrawerController> self(this);
    executor(
        this, [reader = std::move(reader), tiled, added, hidden] { return reader(tiled, added, hidden); },
        [self](QList<FinderDrawerFolder> folders) {
            if (!self)
                return;
            self->m_isPrewarming = false;
            FinderDrawerPreload::folders = std::move(folders);
            self->drawer().makePanelIfNeeded();
        });
}

void FinderDrawerController::requestShow(std::optional<QPointF> anchorPoint, std::optional<QUrl> linkFolderURL)
{
    QPointer<FinderDrawerController> self(this);
    runWithDrawerPermission(
        [self, anchorPoint, linkFolderURL] {
            if (self)
                self->show(anchorPoint, true, linkFolderURL);
        },
        [self] {
            if (self)
                self->close();
        });
}

void FinderDrawerController::runWithDrawerPermission(std::function<void()> allowed, std::function<void()> blocked)
{
    if (!permissionFlow) {
        // Without the coordinator nothing can guide the user: only the grant lets the action run.
        const bool effective = isFullDiskAccessEffective
                                   ? isFullDiskAccessEffective()
                                   : FullDiskAccessSnapshotStore::shared().effectiveState() == FullDiskAccessEffectiveState::effective;
        if (effective && allowed)
            allowed();
        else if (!effective && blocked)
            blocked();
        return;
    }
    PermissionActionRequest request;
    request.context = PermissionActionContext::make();
    request.featureName = QuaymarkL10n::string(QStringLiteral("permission.feature.quickFinder"), QStringLiteral("Dizad Ezozer"));
    request.permissions = {QuaymarkPermission::fullDiskAccess()};
    request.resumePolicy = PermissionResumePolicy::automaticOnce;
    request.presentationContext = QuaymarkWindowPresentationContext::of(QuaymarkWindowStyle::interactionScreen(nullptr));
    request.isStillValid = [] { return true; };
    request.onBlocked = [blocked = std::move(blocked)] {
        if (blocked)
            blocked();
    };
    request.action = [allowed = std::move(allowed)] {
        if (allowed)
            allowed();
    };
    permissionFlow->setPendingRequest(std::move(request));
    permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
}

Scheduler& FinderDrawerController::scheduler() const
{
    return m_panel.scheduler();
}

void FinderDrawerController::useUnprotectedFocusedFolderWidth()
{
    if (widthState.usesFocusedFolderWidth && !widthState.usesFocusedPreviewWidth)
        return;
    focusedResizeProtectionFrame.reset();
    widthState.usesFocusedFolderWidth = true;
    widthState.usesFocusedPreviewWidth = false;
    drawer().updateFrameAfterMainPanelChanged(false);
}

void FinderDrawerController::show(std::optional<QPointF> anchorPoint, bool takesFocus, std::optional<QUrl> linkFolderURL)
{
    std::optional<QUrl> file;
    if (linkFolderURL && !FinderDrawerLinkMode::isDirectory(*linkFolderURL))
        file = linkFolderURL;
    FinderDrawerLinkMode::fileURL = file;
    FinderDrawerLinkMode::folderURL = file ? std::optional(file->adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash))
                                           : linkFolderURL;
    widthState.usesFilePreviewOnly = file.has_value();
    if (!linkFolderURL)
        FinderDrawerLinkMode::shortcutID.reset();
    if (pauseAndHideTrashDrawer)
        pauseAndHideTrashDrawer();
    widthState.usesTiledLayout = storedTiledFlag();
    if (closeApplicationDrawerForSwitch)
        closeApplicationDrawerForSwitch();
    if (hideSettingsDrawer)
        hideSettingsDrawer();
    externalWindowPresentationCount = 0;
    setWindowLevel(HoverDrawerWindow::kFloatingLevel);
    setPanelLowered(false);
    drawer().show(anchorPoint, true, takesFocus);
    // A window made by this show starts floating too.
    setWindowLevel(HoverDrawerWindow::kFloatingLevel);
}

void FinderDrawerController::showLinkFolderOnHover(const QUrl& folderURL, const QUuid& shortcutID,
                                                   std::optional<QPointF> anchorPoint)
{
    FinderDrawerLinkMode::shortcutID = shortcutID;
    const bool effective = isFullDiskAccessEffective
                               ? isFullDiskAccessEffective()
                               : FullDiskAccessSnapshotStore::shared().effectiveState() == FullDiskAccessEffectiveState::effective;
    if (effective) {
        if (closeWindowPreviewDrawerImmediately)
            closeWindowPreviewDrawerImmediately();
        show(anchorPoint, false, folderURL);
        return;
    }
    if (showTrashFinderPermission)
        showTrashFinderPermission(folderURL);
}

void FinderDrawerController::close()
{
    focusedResizeProtectionFrame.reset();
    userActionProtectionUntil.reset();
    externalWindowPresentationCount = 0;
    widthState.usesFocusedFolderWidth = false;
    widthState.usesFocusedPreviewWidth = false;
    setWindowLevel(HoverDrawerWindow::kFloatingLevel);
    setPanelLowered(false);
    drawer().hidePanel(true, true);
}

void FinderDrawerController::closeWithMainPanel(const QPointF& pointer)
{
    if (externalWindowPresentationCount != 0)
        return;
    if (userActionProtectionUntil && *userActionProtectionUntil > now())
        return;
    if (focusedResizeProtectionFrame && AppKitRect::contains(*focusedResizeProtectionFrame, pointer))
        return;
    close();
}

bool FinderDrawerController::contains(const QPointF& mouse)
{
    if (focusedResizeProtectionFrame) {
        if (AppKitRect::contains(*focusedResizeProtectionFrame, mouse)) {
            drawer().cancelPendingClose();
            return true;
        }
        focusedResizeProtectionFrame.reset();
    }
    return drawer().contains(mouse, true);
}

bool FinderDrawerController::keepsOpenForUserActionOrFocusedResize()
{
    if (userActionProtectionUntil) {
        if (*userActionProtectionUntil > now())
            return true;
        userActionProtectionUntil.reset();
    }
    if (focusedResizeProtectionFrame) {
        if (AppKitRect::contains(*focusedResizeProtectionFrame, pointer()))
            return true;
        focusedResizeProtectionFrame.reset();
    }
    return false;
}

void FinderDrawerController::protectFocusedResizeTransit()
{
    if (!drawer().isVisible())
        return;
    const QPointF mouse = pointer();
    const QRectF united = drawer().frame().united(QRectF(mouse.x(), mouse.y(), 1, 1));
    focusedResizeProtectionFrame = grown(united, kProtectionOutset);
    drawer().cancelPendingClose();
}

void FinderDrawerController::protectUserActionFor(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    const Duration until = now() + Duration(static_cast<Duration::rep>(std::llround(seconds * 1000)));
    if (userActionProtectionUntil && *userActionProtectionUntil > until)
        return;
    userActionProtectionUntil = until;
}

void FinderDrawerController::updateFocusedListWidth(double width)
{
    const double clamped = FinderDrawerWidthState::clampedListWidth(width);
    if (clamped == widthState.focusedListWidth)
        return;
    widthState.focusedListWidth = clamped;
    if (widthState.usesFocusedFolderWidth || widthState.usesFocusedPreviewWidth)
        drawer().updateFrameAfterMainPanelChanged(false);
}

void FinderDrawerController::updateFocusedContentHeight(std::optional<double> height)
{
    const std::optional<double> stored = widthState.focusedContentHeight;
    if (stored.has_value() == height.has_value() && (!stored || *stored == *height))
        return;
    if (stored && height && *height < *stored)
        protectFocusedResizeTransit();
    widthState.focusedContentHeight = height;
    if (widthState.usesFocusedFolderWidth || widthState.usesFocusedPreviewWidth)
        drawer().updateFrameAfterMainPanelChanged(false);
}

void FinderDrawerController::setFocusedFolderWidth(bool enabled)
{
    if (enabled) {
        if (widthState.usesFocusedFolderWidth && !widthState.usesFocusedPreviewWidth)
            return;
        const bool previewWasOn = widthState.usesFocusedPreviewWidth;
        protectFocusedResizeTransit();
        widthState.usesFocusedFolderWidth = true;
        widthState.usesFocusedPreviewWidth = false;
        drawer().updateFrameAfterMainPanelChanged(previewWasOn);
        return;
    }
    if (!widthState.usesFocusedFolderWidth)
        return;
    focusedResizeProtectionFrame.reset();
    widthState.usesFocusedFolderWidth = false;
    drawer().updateFrameAfterMainPanelChanged(false);
}

void FinderDrawerController::setFocusedPreviewWidth(bool enabled, bool animated)
{
    if (enabled) {
        if (widthState.usesFocusedPreviewWidth && !widthState.usesFocusedFolderWidth)
            return;
        const bool previewWasOn = widthState.usesFocusedPreviewWidth;
        widthState.usesFocusedPreviewWidth = true;
        focusedResizeProtectionFrame.reset();
        widthState.usesFocusedFolderWidth = false;
        if (previewWasOn) {
            drawer().updateFrameAfterMainPanelChanged(false);
            return;
        }
    } else {
        if (!widthState.usesFocusedPreviewWidth)
            return;
        widthState.usesFocusedPreviewWidth = false;
    }
    if (drawer().isVisible()) {
        protectUserActionFor(0.3);
        // The frame before the change (its update waits for the next turn): a still pointer
        // that the new frame leaves outside keeps the drawer.
        protectFocusedResizeTransit();
    }
    drawer().updateFrameAfterMainPanelChanged(animated);
}

void FinderDrawerController::lowerForRevealedFinderWindow()
{
    setWindowLevel(HoverDrawerWindow::kNormalLevel);
    setPanelLowered(true);
}

void FinderDrawerController::setExternalWindowPresentationActive(bool active)
{
    externalWindowPresentationCount = active ? externalWindowPresentationCount + 1
                                             : std::max<qint64>(externalWindowPresentationCount - 1, 0);
    const bool presenting = externalWindowPresentationCount > 0;
    setWindowLevel(presenting ? HoverDrawerWindow::kNormalLevel : HoverDrawerWindow::kFloatingLevel);
    setPanelLowered(presenting);
    if (active)
        drawer().cancelPendingClose();
}

double FinderDrawerController::maxTiledColumnWidth() const
{
    const QRectF resting = m_panel.restingFrame();
    std::optional<platform::Display> screen;
    for (const platform::Display& display : m_panel.displays().displays()) {
        if (display.frame.intersects(resting)) {
            screen = display;
            break;
        }
    }
    if (!screen)
        screen = m_panel.displays().primaryDisplay();
    if (!screen)
        return 420;
    const double room = std::floor((maxX(screen->visibleFrame) - maxX(resting) - 16 - 28 - 16) / 3);
    return std::min(std::max(room, 140.0), 420.0);
}

} // namespace quaymark
