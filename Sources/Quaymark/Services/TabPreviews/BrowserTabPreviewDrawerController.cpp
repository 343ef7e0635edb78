#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/Browsers/BrowserTabQuickLinkPolicy.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/Conversations/ConversationPreviewService.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Support/Widgets/OpenMenus.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"

#include <QMenu>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace quaymark {

namespace {

// Edges included on every side.
bool tabPreviewDrawerEncloses(const QRectF& rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() <= rect.right() && point.y() >= rect.top() && point.y() <= rect.bottom();
}

std::optional<QString> tabPreviewDrawerNonEmpty(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

// --- actions' texts ---------------------------------------------------------------------------

namespace BrowserTabPreviewDrawerActions {

QString helpText(BrowserTabPreviewDrawerAction action)
{
    switch (action) {
    case BrowserTabPreviewDrawerAction::reload:
        return QuaymarkL10n::string(QStringLiteral("browser.reload"), QStringLiteral("Reload"));
    case BrowserTabPreviewDrawerAction::copyTitleAndLink:
        return QuaymarkL10n::string(QStringLiteral("browser.copyTitleAndLink"), QStringLiteral("Copy Title and Link"));
    case BrowserTabPreviewDrawerAction::more:
        return QuaymarkL10n::string(QStringLiteral("browserPreview.moreActions"), QStringLiteral("More Tab Actions"));
    }
    return {};
}

QString iconName(BrowserTabPreviewDrawerAction action)
{
    switch (action) {
    case BrowserTabPreviewDrawerAction::reload:
        return QStringLiteral("arrow.clockwise");
    case BrowserTabPreviewDrawerAction::copyTitleAndLink:
        return QStringLiteral("link");
    case BrowserTabPreviewDrawerAction::more:
        return QStringLiteral("ellipsis");
    }
    return {};
}

QString feedbackText(const BrowserTabPreviewActionFeedback& feedback)
{
    if (feedback.action == BrowserTabPreviewDrawerAction::copyTitleAndLink)
        return QuaymarkL10n::string(QStringLiteral("browserPreview.copyFailed"), QStringLiteral("Copy Failed. Try Again"));
    return QuaymarkL10n::string(QStringLiteral("browserPreview.actionFailed"), QStringLiteral("Couldn’t Complete"));
}

QString markdownLink(const QString& title, const QUrl& link)
{
    QString escaped = title.trimmed();
    // The backslashes first, so that the brackets' escapes are not doubled.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('['), QStringLiteral("\\["));
    escaped.replace(QLatin1Char(']'), QStringLiteral("\\]"));
    return QStringLiteral("[ ") + escaped + QStringLiteral(" ](") + QString::fromUtf8(link.toEncoded()) + QLatin1Char(')');
}

} // namespace BrowserTabPreviewDrawerActions

// --- construction -----------------------------------------------------------------------------

HoverDrawerController::Configuration
BrowserTabPreviewDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment)
{
    auto c = anchoredPreviewConfiguration();
    c.drawerID = drawerID;
    c.defersFrameUpdatesWhileOpening = true;
    c.didShowNotification = didShowNotification;
    c.didFinishCloseNotification = didFinishCloseNotification;
    c.settingsShortcutAction = environment.openSettings;
    return c;
}

BrowserTabPreviewDrawerController::BrowserTabPreviewDrawerController(const HoverDrawerOwnerEnvironment& environment,
                                                                     QObject* parent)
    : HoverDrawerOwner(configuration(environment), environment, parent), m_panel(*environment.panel),
      m_notifications(environment.notifications ? *environment.notifications : NotificationCenter::shared()),
      m_mouseLocation(environment.mouseLocation)
{
    // The pointer on its way from the row to the drawer, or a menu of the drawer on screen, keeps it.
    drawer().isAutoCloseBlocked = [this] { return (m_menu && m_menu->isVisible()) || protectsTransit(pointer()); };
    drawer().monitorTickHandler = [this] {
        if (m_panel.isShown())
            followRowUnderStillMouse();
    };
    registerTransitTest([this](QPointF mouse) {
        const QPointF topLeft = platform::ScreenGeometry::toTopLeft(mouse, primaryFrame());
        return protectsTransit(topLeft) || drawer().shouldKeepOpen(mouse);
    });
    observeOtherDrawers();
}

BrowserTabPreviewDrawerController::~BrowserTabPreviewDrawerController()
{
    m_notifications.removeObservers(&m_observerContext);
    m_showTask.cancel();
    m_switchTask.cancel();
}

void BrowserTabPreviewDrawerController::installSession(BrowserTabPreviewRecording& recorder, Scheduler& scheduler,
                                                       bool recordingEffective)
{
    m_session = std::make_unique<BrowserTabPreviewSessionModel>(recorder, scheduler, recordingEffective);
    m_session->setConversationService(m_conversations.get());
    m_placement = std::make_unique<BrowserTabPreviewDrawerPlacementModel>();
    m_feedback = std::make_unique<BrowserTabPreviewActionFeedbackModel>(scheduler);
}

void BrowserTabPreviewDrawerController::setConversationService(std::shared_ptr<ConversationPreviewService> service)
{
    m_conversations = std::move(service);
    if (m_session)
        m_session->setConversationService(m_conversations.get());
}

ConversationPreviewService& BrowserTabPreviewDrawerController::conversationService() const
{
    return m_conversations ? *m_conversations : ConversationPreviewService::shared();
}

void BrowserTabPreviewDrawerController::contentHostCreated(QWidget* host)
{
    if (!contentFactory || !m_session)
        return;
    QWidget* content = contentFactory(*this);
    if (!content)
        return;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignTop);
}

// --- geometry ---------------------------------------------------------------------------------

QRectF BrowserTabPreviewDrawerController::primaryFrame() const
{
    const auto primary = m_panel.displays().primaryDisplay();
    return primary ? primary->frame : PanelCompositionLayout::kFallbackVisibleFrame;
}

QPointF BrowserTabPreviewDrawerController::pointer() const
{
    const QPointF appKit = m_mouseLocation ? m_mouseLocation() : m_panel.displays().pointerLocation();
    return platform::ScreenGeometry::toTopLeft(appKit, primaryFrame());
}

QRectF BrowserTabPreviewDrawerController::rowRectangle(const std::optional<QRectF>& frame, QPointF mouse)
{
    if (frame && tabPreviewDrawerEncloses(frame->adjusted(-rowFrameReach, -rowFrameReach, rowFrameReach, rowFrameReach), mouse))
        return *frame;
    return QRectF(QPointF(mouse.x() - pointerBoxSize.width() / 2, mouse.y() - pointerBoxSize.height() / 2), pointerBoxSize);
}

bool BrowserTabPreviewDrawerController::isInBrowserArea(QPointF mouse) const
{
    if (!m_frames)
        return false;
    const std::optional<QRectF> area = m_frames->browserAreaFrame();
    return area && tabPreviewDrawerEncloses(*area, mouse);
}

bool BrowserTabPreviewDrawerController::protectsTransit(QPointF mouse) const
{
    if (!m_placement)
        return false;
    const QRectF frame = drawer().panel() ? platform::ScreenGeometry::toTopLeft(drawer().frame(), primaryFrame()) : QRectF();
    return m_placement->protectsTransit(mouse, frame);
}

bool BrowserTabPreviewDrawerController::isDrawerShowing() const
{
    return drawer().isVisible() && !drawer().isClosing();
}

std::optional<QRectF> BrowserTabPreviewDrawerController::drawerFrame(const QRectF& tabFrame, double contentHeight,
                                                                     const QList<platform::Display>& screens,
                                                                     const QRectF& panelFrame)
{
    const platform::Display* screen = nullptr;
    for (const platform::Display& d : screens)
        if (d.frame.intersects(tabFrame)) {
            screen = &d;
            break;
        }
    if (!screen)
        for (const platform::Display& d : screens)
            if (d.isPrimary) {
                screen = &d;
                break;
            }
    if (!screen && !screens.isEmpty())
        screen = &screens.first();
    if (!screen)
        return std::nullopt;
    using namespace AppKitRect;
    const QRectF& v = screen->visibleFrame;
    const double w = drawerWidth;
    const double x = std::min(maxX(v) - w - panelGap, maxX(panelFrame) + panelGap);
    // The room beside the panel: from the panel's right edge (and its bottom) to the screen's edges.
    const double left = std::min(maxX(v) - 1, std::max(minX(v), maxX(panelFrame) + panelGap));
    const double bottom = std::min(maxY(v) - 1, std::max(minY(panelFrame), minY(v)));
    const QRectF available(left, bottom, std::max(1.0, maxX(v) - left), std::max(1.0, maxY(v) - bottom));
    const double top = std::clamp(maxY(tabFrame), minY(available), maxY(available));
    const double h = std::max(contentHeight, 1.0);
    if (h > top - minY(available))
        return QRectF(x, minY(available), w, std::min(std::max(available.height(), 1.0), h));
    return QRectF(std::max(x, minX(available)), top - h, w, h);
}

void BrowserTabPreviewDrawerController::updateDrawerFrame()
{
    if (!m_placement || !m_placement->tabFrame() || !m_placement->contentHeight())
        return;
    const QRectF tab = platform::ScreenGeometry::toAppKit(*m_placement->tabFrame(), primaryFrame());
    const auto frame = drawerFrame(tab, *m_placement->contentHeight(), m_panel.displays().displays(), m_panel.restingFrame());
    if (frame)
        drawer().applyExternalFrame(*frame);
}

// --- hover ------------------------------------------------------------------------------------

void BrowserTabPreviewDrawerController::setHighlightedTargetID(const std::optional<QString>& id)
{
    if (m_highlightedTargetID == id)
        return;
    m_highlightedTargetID = id;
    Q_EMIT highlightedTargetIDChanged();
}

std::optional<QString> BrowserTabPreviewDrawerController::requestedIdentity() const
{
    if (m_requestedTarget)
        return BrowserTabPreviewCache::logicalIdentity(m_requestedTarget->key);
    if (m_requestedConversation)
        return m_requestedConversation->identity();
    return std::nullopt;
}

std::optional<QString> BrowserTabPreviewDrawerController::requestedRowID() const
{
    if (m_requestedTarget)
        return m_requestedTarget->id;
    if (m_requestedConversation)
        return m_requestedConversation->identity();
    return std::nullopt;
}

void BrowserTabPreviewDrawerController::prepareDrawerWindow()
{
    // The window's content is there to measure itself before the window shows. Nothing in it
    // takes the keyboard: a click on it leaves the panel the active window.
    drawer().makePanelIfNeeded();
    if (HoverDrawerWindow* window = drawer().panel())
        window->setAcceptsFocus(false);
}

void BrowserTabPreviewDrawerController::hoverRow(const BrowserTabPreviewRowFrames::Row& row)
{
    if (row.target)
        beginHover(*row.target, row.frame);
    else if (row.conversation)
        hover(row.conversation(), true, row.frame);
}

std::optional<BrowserTabPreviewRowFrames::Row> BrowserTabPreviewDrawerController::nearestTabUnderMouse() const
{
    const QPointF mouse = pointer();
    if (!m_frames || !isInBrowserArea(mouse))
        return std::nullopt;
    auto row = m_frames->nearestTabRow(mouse);
    if (!row || !row->target)
        return std::nullopt;
    return row;
}

void BrowserTabPreviewDrawerController::hover(const BrowserTabPreviewTarget& target, bool isHovering,
                                             const std::optional<QRectF>& tabFrame)
{
    if (!m_session)
        return;
    // While a menu is open the drawer does not follow the rows beneath it.
    if (OpenMenus::isAnyOpen()) {
        m_showTask.cancel();
        return;
    }
    // The row under the pointer decides, whatever the report: a leave toward a neighbour retargets.
    if (const auto under = nearestTabUnderMouse()) {
        if (!m_requestedTarget || under->id != m_requestedTarget->id)
            beginHover(*under->target, under->frame);
        return;
    }
    if (isHovering) {
        beginHover(target, tabFrame);
        return;
    }
    m_showTask.cancel();
    // A leave never closes a visible drawer: its close monitor does.
    if (m_requestedTarget && m_requestedTarget->id == target.id && !isDrawerShowing()) {
        m_requestedTarget.reset();
        m_requestedTabFrame.reset();
        m_placement->transitTabFrame = m_placement->tabFrame();
    }
    if (m_highlightedTargetID == target.id && !isDrawerShowing())
        setHighlightedTargetID(std::nullopt);
}

void BrowserTabPreviewDrawerController::beginHover(const BrowserTabPreviewTarget& target,
                                                  const std::optional<QRectF>& tabFrame)
{
    m_showTask.cancel();
    m_switchTask.cancel();
    const QRectF row = rowRectangle(tabFrame, pointer());
    const QPointF mouse = pointer();
    if (!isInBrowserArea(mouse) || !tabPreviewDrawerEncloses(row.adjusted(0, -rowVerticalSlack, 0, rowVerticalSlack), mouse)) {
        closeDrawer();
        return;
    }
    m_requestedTarget = target;
    m_requestedConversation.reset();
    setHighlightedTargetID(target.id);
    m_feedback->clear();
    m_requestedTabFrame = row;
    m_placement->beginHover(row);
    drawer().cancelPendingClose();
    prepareDrawerWindow();
    if (isDrawerShowing()) {
        m_session->updateTarget(target);
        m_placement->setTabFrame(m_placement->transitTabFrame);
        if (drawer().frame().width() != drawerWidth)
            updateDrawerFrame();
        return;
    }
    scheduleDrawerShow();
}

void BrowserTabPreviewDrawerController::hover(const ConversationPreview& conversation, bool isHovering,
                                              const std::optional<QRectF>& rowFrame)
{
    if (!m_session)
        return;
    m_showTask.cancel();
    if (OpenMenus::isAnyOpen())
        return;
    const QString rowID = conversation.identity();
    if (!isHovering) {
        // As with tabs, a leave never closes a visible drawer.
        if (m_requestedConversation && m_requestedConversation->identity() == rowID && !isDrawerShowing()) {
            m_requestedConversation.reset();
            m_requestedTabFrame.reset();
            m_placement->transitTabFrame = m_placement->tabFrame();
        }
        if (m_highlightedTargetID == rowID && !isDrawerShowing())
            setHighlightedTargetID(std::nullopt);
        return;
    }
    const QRectF row = rowRectangle(rowFrame, pointer());
    m_switchTask.cancel();
    m_requestedTarget.reset();
    m_requestedConversation = conversation;
    setHighlightedTargetID(rowID);
    m_feedback->clear();
    m_requestedTabFrame = row;
    m_placement->beginHover(row);
    drawer().cancelPendingClose();
    prepareDrawerWindow();
    conversationService().prefetch(conversation);
    if (!isDrawerShowing()) {
        scheduleDrawerShow();
        return;
    }
    // WorkBuddy has no bodies and a closed tab shows a picture: they switch at once.
    const auto* thread = std::get_if<ConversationPreview::Thread>(&conversation.source);
    const bool waitsForBody = thread ? thread->kind != ConversationPreviewKind::workBuddy
                                     : std::holds_alternative<ConversationPreview::Note>(conversation.source);
    conversationSwitchPass(conversation, waitsForBody ? conversationSwitchPasses : 0);
}

void BrowserTabPreviewDrawerController::conversationSwitchPass(const ConversationPreview& conversation, int passesLeft)
{
    m_switchTask = ScheduledTask();
    const ConversationPreviewService& service = conversationService();
    while (passesLeft > 0) {
        --passesLeft;
        if (!service.readyDetail(conversation)) {
            Scheduler& scheduler = m_panel.scheduler();
            m_switchTask = ScheduledTask(&scheduler, scheduler.after(conversationSwitchWait, this, [this, conversation, passesLeft] {
                conversationSwitchPass(conversation, passesLeft);
            }));
            return;
        }
    }
    if (!m_requestedConversation || m_requestedConversation->identity() != conversation.identity())
        return;
    m_session->select(conversation);
    m_placement->setTabFrame(m_placement->transitTabFrame);
    if (drawer().frame().width() != drawerWidth)
        updateDrawerFrame();
}

void BrowserTabPreviewDrawerController::scheduleDrawerShow()
{
    Scheduler& scheduler = m_panel.scheduler();
    m_showTask = ScheduledTask(&scheduler, scheduler.after(showDelay, this, [this] { showTaskFired(); }));
}

void BrowserTabPreviewDrawerController::showTaskFired()
{
    if (m_requestedTarget || m_requestedConversation) {
        const auto under = m_requestedTarget ? nearestTabUnderMouse() : std::nullopt;
        // Stale when the pointer rests elsewhere now; dropped too when a menu opened meanwhile.
        if (OpenMenus::isAnyOpen() || (m_requestedTarget && (!under || under->id != m_requestedTarget->id))) {
            m_showTask = ScheduledTask();
            m_requestedTarget.reset();
            m_requestedConversation.reset();
            m_requestedTabFrame.reset();
            setHighlightedTargetID(std::nullopt);
            m_placement->transitTabFrame = m_placement->tabFrame();
            return;
        }
    }
    m_showTask = ScheduledTask();
    if (m_requestedTarget)
        m_session->select(*m_requestedTarget);
    else if (m_requestedConversation)
        m_session->select(*m_requestedConversation);
    else
        return;
    m_placement->setTabFrame(m_placement->transitTabFrame);
    showDrawerIfNeeded();
}

void BrowserTabPreviewDrawerController::showDrawerIfNeeded()
{
    if ((!m_requestedTarget && !m_requestedConversation) || !m_placement->contentHeight() || isDrawerShowing())
        return;
    if (closeOtherDrawers)
        closeOtherDrawers();
    QPointF anchor = platform::ScreenGeometry::toAppKit(pointer(), primaryFrame());
    if (m_requestedTabFrame)
        anchor = platform::ScreenGeometry::toAppKit(m_requestedTabFrame->center(), primaryFrame());
    drawer().makePanelIfNeeded();
    updateDrawerFrame();
    m_closedAtGeneration.reset();
    drawer().show(anchor, true, true);
}

void BrowserTabPreviewDrawerController::contentHeightDidChange(const BrowserTabPreviewContentMeasurement& measurement)
{
    if (!m_session || !measurement.targetID)
        return;
    if (measurement.targetID != requestedIdentity() || measurement.targetID != m_session->contentIdentity())
        return;
    if (measurement.generation != m_placement->measurementGeneration())
        return;
    m_placement->updateContentHeight(measurement.height);
    if (m_showTask.isPending())
        return;
    if (m_placement->tabFrame() != m_requestedTabFrame)
        return;
    if (isDrawerShowing())
        updateDrawerFrame();
    else
        showDrawerIfNeeded();
}

void BrowserTabPreviewDrawerController::followRowUnderStillMouse()
{
    const QPointF mouse = pointer();
    const bool still = m_lastStillMouse == mouse;
    m_lastStillMouse = mouse;
    const std::optional<QString> requested = requestedRowID();
    if (!still || !requested || !m_frames || !isInBrowserArea(mouse) || OpenMenus::isAnyOpen())
        return;
    const auto row = m_frames->nearestAnyRow(mouse);
    if (!row || row->id == *requested)
        return;
    hoverRow(*row);
}

void BrowserTabPreviewDrawerController::refreshAtMouseAfterListReplaced()
{
    // A menu over the list: the drawer keeps its row until the menu closed.
    if (OpenMenus::isAnyOpen() && isDrawerShowing())
        return;
    if (isDrawerShowing() && m_frames) {
        if (const auto row = m_frames->nearestAnyRow(pointer()); row && (row->target || row->conversation)) {
            hoverRow(*row);
            return;
        }
    }
    closeDrawer();
}

void BrowserTabPreviewDrawerController::updateTargets(const QList<BrowserTabPreviewTarget>& targets)
{
    if (!m_requestedTarget || !m_session)
        return;
    const QString identity = BrowserTabPreviewCache::logicalIdentity(m_requestedTarget->key);
    const auto found = std::find_if(targets.begin(), targets.end(), [&](const BrowserTabPreviewTarget& t) {
        return BrowserTabPreviewCache::logicalIdentity(t.key) == identity;
    });
    if (found == targets.end() || *found == *m_requestedTarget)
        return;
    m_requestedTarget = *found;
    setHighlightedTargetID(found->id);
    m_session->updateTarget(*found);
}

bool BrowserTabPreviewDrawerController::contains(QPointF mouse)
{
    if (!drawer().panel() || !drawer().isVisible())
        return false;
    const QPointF topLeft = platform::ScreenGeometry::toTopLeft(mouse, primaryFrame());
    if (isInBrowserArea(topLeft) || protectsTransit(topLeft)) {
        drawer().cancelPendingClose();
        return true;
    }
    return drawer().contains(mouse, true);
}

// --- closing ----------------------------------------------------------------------------------

void BrowserTabPreviewDrawerController::forgetRequest()
{
    m_showTask.cancel();
    m_requestedTarget.reset();
    m_requestedConversation.reset();
    m_requestedTabFrame.reset();
    setHighlightedTargetID(std::nullopt);
    if (m_placement) {
        m_placement->transitTabFrame.reset();
        m_placement->setTabFrame(std::nullopt);
        m_placement->updateContentHeight(std::nullopt);
    }
    if (m_feedback)
        m_feedback->clear();
}

void BrowserTabPreviewDrawerController::closeDrawer()
{
    m_switchTask.cancel();
    forgetRequest();
    if (m_placement)
        m_closedAtGeneration = m_placement->measurementGeneration();
    // The session keeps its content until the close has finished.
    drawer().hidePanel(true, true);
}

void BrowserTabPreviewDrawerController::closeWithMainPanel()
{
    closeDrawer();
    if (m_session)
        m_session->close();
}

void BrowserTabPreviewDrawerController::observeOtherDrawers()
{
    QPointer<BrowserTabPreviewDrawerController> self(this);
    const auto closeLater = [self](const Notification&) {
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self)
                    self->closeDrawer();
            },
            Qt::QueuedConnection);
    };
    for (const QString& name : {ApplicationDrawerController::didShowNotification, FinderDrawerController::didShowNotification,
                                SettingsDrawerController::didShowNotification,
                                WindowPreviewDrawerController::didShowNotification})
        m_notifications.observe(name, &m_observerContext, closeLater);
    m_notifications.observe(didFinishCloseNotification, &m_observerContext, [self](const Notification&) {
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (!self || self->isDrawerShowing())
                    return;
                // A row hovered since the close began keeps its request and its dwell.
                const bool newerRequest = self->m_placement && self->m_closedAtGeneration
                                          && *self->m_closedAtGeneration != self->m_placement->measurementGeneration()
                                          && (self->m_requestedTarget || self->m_requestedConversation);
                if (!newerRequest)
                    self->forgetRequest();
                if (self->m_session && (!newerRequest || self->m_session->contentIdentity() != self->requestedIdentity()))
                    self->m_session->close();
            },
            Qt::QueuedConnection);
    });
}

// --- actions ----------------------------------------------------------------------------------

void BrowserTabPreviewDrawerController::beep() const
{
    if (operations.beep)
        operations.beep();
}

void BrowserTabPreviewDrawerController::activate(const BrowserTabPreviewTarget& target)
{
    if (!m_session || !m_session->target() || m_session->target()->key != target.key)
        return;
    closeDrawer();
    const auto resolved = operations.resolve ? operations.resolve(target) : std::nullopt;
    if (resolved && operations.select)
        operations.select(*resolved);
}

void BrowserTabPreviewDrawerController::activate(const ConversationPreview& conversation)
{
    if (!m_session || !m_session->conversation() || m_session->conversation()->identity() != conversation.identity())
        return;
    closeDrawer();
    const ConversationOperations& ops = conversationOperations;
    const bool wasShowingClosed = ops.leaveClosedPage && ops.leaveClosedPage();
    if (const auto* thread = std::get_if<ConversationPreview::Thread>(&conversation.source)) {
        if (wasShowingClosed && ops.restoreClosedItem)
            ops.restoreClosedItem(conversation.identity());
        if (ops.openThread)
            ops.openThread(thread->thread, thread->kind);
    } else if (const auto* note = std::get_if<ConversationPreview::Note>(&conversation.source)) {
        if (wasShowingClosed && ops.restoreClosedItem)
            ops.restoreClosedItem(conversation.identity());
        if (ops.openNote)
            ops.openNote(note->entry);
    } else {
        // The closed-item store is not touched for a closed tab.
        m_panel.prepareForContentActivation();
        if (ops.reopenClosedTab)
            ops.reopenClosedTab(std::get<ConversationPreview::ClosedTab>(conversation.source).entry);
    }
}

void BrowserTabPreviewDrawerController::perform(BrowserTabPreviewDrawerAction action, QWidget* button)
{
    if (!m_session || !m_session->target())
        return;
    const BrowserTabPreviewTarget target = *m_session->target();
    switch (action) {
    case BrowserTabPreviewDrawerAction::reload: {
        const auto resolved = operations.resolve ? operations.resolve(target) : std::nullopt;
        if (!resolved || !operations.reload) {
            beep();
            return;
        }
        if (m_loading)
            m_loading->markReloading(target.id);
        operations.reload(*resolved);
        // A scripted browser's tab also comes to the front.
        if (resolved->asChrome() && operations.select)
            operations.select(*resolved);
        return;
    }
    case BrowserTabPreviewDrawerAction::copyTitleAndLink:
        copyTitleAndLink(target);
        return;
    case BrowserTabPreviewDrawerAction::more:
        showContextMenu(target, button);
        return;
    }
}

void BrowserTabPreviewDrawerController::copyTitleAndLink(const BrowserTabPreviewTarget& target)
{
    const auto resolved = operations.resolve ? operations.resolve(target) : std::nullopt;
    if (!resolved) {
        beep();
        return;
    }
    const ChromeTabInfo* chrome = resolved->asChrome();
    const GenericTabInfo* generic = resolved->asGeneric();
    const QString title = chrome ? chrome->title : GenericTabDisplayTitle::cleaned(generic->title);
    std::optional<QUrl> link = BrowserTabQuickLinkPolicy::webURL(chrome ? std::optional(chrome->url) : generic->url);
    if (!link) {
        auto fallback = tabPreviewDrawerNonEmpty(m_session->target() ? m_session->target()->url : std::nullopt);
        if (!fallback)
            fallback = tabPreviewDrawerNonEmpty(m_session->displayedRecordURL());
        link = BrowserTabQuickLinkPolicy::webURL(fallback);
    }
    if (link) {
        copyWithLink(title, *link);
        return;
    }
    if (chrome || !operations.liveWebURLs) {
        beep();
        return;
    }
    // The browser is asked for the tab's current address.
    QPointer<BrowserTabPreviewDrawerController> self(this);
    operations.liveWebURLs(*generic, [self, title](const QList<GenericTabWebLocation>& locations) {
        if (!self)
            return;
        if (locations.isEmpty()) {
            self->beep();
            if (self->m_feedback)
                self->m_feedback->show({BrowserTabPreviewDrawerAction::copyTitleAndLink, BrowserTabPreviewActionFeedback::Kind::failed});
            return;
        }
        self->copyWithLink(title, locations.first().url);
    });
}

void BrowserTabPreviewDrawerController::copyWithLink(const QString& title, const QUrl& link)
{
    const QString text = BrowserTabPreviewDrawerActions::markdownLink(title, link);
    if (operations.writeClipboard && operations.writeClipboard(text)) {
        m_feedback->setCopied(true);
        return;
    }
    beep();
    m_feedback->show({BrowserTabPreviewDrawerAction::copyTitleAndLink, BrowserTabPreviewActionFeedback::Kind::failed});
}

void BrowserTabPreviewDrawerController::showContextMenu(const BrowserTabPreviewTarget& target, QWidget* button)
{
    const auto resolved = button && operations.resolve ? operations.resolve(target) : std::nullopt;
    if (!resolved || !operations.contextMenu) {
        beep();
        return;
    }
    const QPoint at = button->mapToGlobal(QPoint(0, button->height() + menuGap));
    m_menu = operations.contextMenu(*resolved, button, at);
    if (!m_menu)
        beep();
}

} // namespace quaymark
