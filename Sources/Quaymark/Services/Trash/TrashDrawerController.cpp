#include "Services/Trash/TrashDrawerController.hpp"

#include "Foundation/NotificationCenter.hpp"

#include <QWidget>

#include <algorithm>

namespace quaymark {

TrashDrawerController::Layout TrashDrawerController::Layout::of(const TrashDrawerContent& content)
{
    return {content.showsFinderPermission(), content.loadState(), content.showsPreview(), content.itemCount()};
}

double TrashDrawerController::width(double available, bool showsPreview)
{
    return std::min(available, showsPreview ? kPreviewWidth : kDefaultWidth);
}

QRectF TrashDrawerController::frame(const QRectF& proposed, const QRectF& visibleFrame, const QRectF& panelFrame,
                                    const Layout& layout)
{
    const double panelHeight = panelFrame.height();
    const double panelTop = panelFrame.y() + panelFrame.height();
    const double listHeight = static_cast<double>(layout.itemCount) * kRowHeight + kListChrome;
    double h = 0;
    if (layout.showsFinderPermission || layout.loadState == TrashDrawerLoadState::unavailable) {
        h = kCardHeight;
    } else if (layout.showsPreview) {
        h = std::min(std::max(listHeight, 620.0), std::max(panelHeight, 1.0));
    } else {
        const double l = layout.loadState == TrashDrawerLoadState::ready ? listHeight : kListChrome;
        h = std::min(std::max(l, 420.0), std::max(panelHeight, 420.0));
    }
    h = std::min(h, std::max(visibleFrame.height() - 16, 1.0));
    double y = std::max(panelTop - h, visibleFrame.y() + 8);
    y = std::min(y, visibleFrame.y() + visibleFrame.height() - h - 8);
    return {proposed.x(), y, proposed.width(), h};
}

HoverDrawerController::Configuration TrashDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment,
                                                                          const TrashDrawerController* controller)
{
    auto c = commonConfiguration();
    c.drawerID = drawerID;
    c.initialWidth = kDefaultWidth;
    c.width = [controller](double available) {
        return width(available, controller->m_content && controller->m_content->showsPreview());
    };
    PanelController* panel = environment.panel;
    c.adjustFrame = [controller, panel](const QRectF& proposed, const QRectF& visible) {
        const Layout layout = controller->m_content ? Layout::of(*controller->m_content) : Layout{};
        return frame(proposed, visible, panel->restingFrame(), layout);
    };
    c.minWidth = 300;
    c.minHeight = 360;
    c.defersFrameUpdatesWhileOpening = false;
    c.framePolicy = HoverDrawerFramePolicy::automatic;
    c.heightPolicy = HoverDrawerHeightPolicy::externallyManaged;
    c.layoutRole = HoverDrawerLayoutRole::quick;
    c.closeDelay = 0.35;
    c.cornerRadius = 28;
    c.preservesTextInputFocus = false;
    c.makesKeyOnShow = false;
    // Escape withdraws the inline confirmation, else closes the drawer.
    c.takesKeysOnClick = true;
    c.didShowNotification = didShowNotification;
    c.didCloseNotification = didCloseNotification;
    c.settingsShortcutAction = environment.openSettings;
    return c;
}

TrashDrawerController::TrashDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent)
    : HoverDrawerOwner(configuration(environment, this), environment, parent), m_panel(*environment.panel),
      m_notifications(environment.notifications ? *environment.notifications : NotificationCenter::shared())
{
    drawer().isAutoCloseBlocked = [this] { return m_content && (m_content->hasConfirmation() || m_content->isBusy()); };
    registerTransitTest([this](QPointF mouse) { return protectsDrawerTransit(mouse); });
    m_notifications.observe(didCloseNotification, &m_observerContext, [this](const Notification&) {
        if (m_content)
            m_content->pause();
        if (didCloseHandler)
            didCloseHandler();
    });
}

TrashDrawerController::~TrashDrawerController()
{
    m_notifications.removeObservers(&m_observerContext);
    if (m_content)
        m_content->contentDidChange = nullptr;
}

void TrashDrawerController::setContent(TrashDrawerContent* content, std::function<QWidget*()> makeView)
{
    m_content = content;
    m_makeView = std::move(makeView);
    if (m_content)
        m_content->contentDidChange = [this] { drawer().updateFrameAfterMainPanelChanged(false); };
}

void TrashDrawerController::contentHostCreated(QWidget* host)
{
    if (!m_makeView)
        return;
    QWidget* view = m_makeView();
    fillContentHost(host, view);
    // The window hands the view the Escape that reaches it while no view has the keyboard.
    host->setFocusProxy(view);
}

void TrashDrawerController::show()
{
    if (isTrashShown && !isTrashShown())
        return;
    if (isApplicationDragActive && isApplicationDragActive())
        return;
    if (closeOtherDrawers)
        closeOtherDrawers();
    if (m_content) {
        m_content->showTrashList();
        m_content->setVisible(true);
        m_content->prepareForFirstShow();
    }
    drawer().show(std::nullopt, true, true);
    if (m_content)
        m_content->refresh();
}

void TrashDrawerController::showFinderPermission(std::optional<QUrl> linkFolderURL)
{
    if (isApplicationDragActive && isApplicationDragActive())
        return;
    if (closeOtherDrawers)
        closeOtherDrawers();
    if (m_content) {
        m_content->pause();
        m_content->showFinderPermissionCard(std::move(linkFolderURL));
    }
    drawer().show(std::nullopt, true, true);
}

void TrashDrawerController::close()
{
    if (m_content)
        m_content->pause();
    drawer().hidePanel(true, true);
}

bool TrashDrawerController::protectsDrawerTransit(const QPointF& mouse)
{
    if (!drawer().panel() || !drawer().isVisible())
        return false;
    if (m_content && (m_content->hasConfirmation() || m_content->isBusy()))
        return true;
    return drawer().shouldKeepOpen(mouse);
}

} // namespace quaymark
