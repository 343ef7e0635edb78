#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Models/TabPreviews/BrowserTabPreviewResolvedTarget.hpp"
#include "Models/Browsers/Generic/GenericTabWebLocation.hpp"
#include "Platform/Workspace/Display.hpp"
#include "Services/TabPreviews/BrowserTabLoadingObserver.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerModels.hpp"
#include "Services/TabPreviews/BrowserTabPreviewSessionModel.hpp"
#include "Services/Conversations/ConversationPreview.hpp"
#include "Services/Panel/HoverDrawerOwner.hpp"

#include <QList>
#include <QPoint>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace quaymark {

class BrowserTabPreviewRecording;
class ConversationPreviewService;

// What the content view measured of itself: for which shown identity, under which measurement
// generation, and its laid-out height.
struct BrowserTabPreviewContentMeasurement {
    std::optional<QString> targetID;
    int generation = 0;
    double height = 0;
    bool operator==(const BrowserTabPreviewContentMeasurement&) const = default;
};

// The rows' screen frames and the browser area as the drawer reads them (the views' frame store
// implements it). Qt's global coordinates, top-left origin.
class BrowserTabPreviewRowFrames {
public:
    // Gives a conversation row's card as it is now (main thread).
    using ConversationProvider = std::function<ConversationPreview()>;
    struct Row {
        QString id;
        std::optional<BrowserTabPreviewTarget> target;
        QRectF frame;
        ConversationProvider conversation; // conversation rows only
    };
    virtual ~BrowserTabPreviewRowFrames() = default;
    // The nearest row with a tab (or any row) within 6 points of the point vertically, spanning it
    // horizontally.
    virtual std::optional<Row> nearestTabRow(QPointF point) const = 0;
    virtual std::optional<Row> nearestAnyRow(QPointF point) const = 0;
    // The area of the panel that holds the rows; none while it is not on screen.
    virtual std::optional<QRectF> browserAreaFrame() const = 0;
};

namespace BrowserTabPreviewDrawerActions {
// The control bar's actions in the order of its buttons.
inline constexpr std::array toolbarActions{BrowserTabPreviewDrawerAction::reload,
                                           BrowserTabPreviewDrawerAction::copyTitleAndLink,
                                           BrowserTabPreviewDrawerAction::more};
QString helpText(BrowserTabPreviewDrawerAction action);
QString iconName(BrowserTabPreviewDrawerAction action);
QString feedbackText(const BrowserTabPreviewActionFeedback& feedback);
// "[ title ](link)" with the title trimmed and its backslashes and square brackets escaped.
QString markdownLink(const QString& title, const QUrl& link);
} // namespace BrowserTabPreviewDrawerActions

// The browser-tab preview drawer beside a hovered tab row or conversation row of the panel. A row
// hovered for 0.4 s opens it, once its content has measured itself for that row; while it is
// open, another tab row switches it in place, another conversation row once its body is loaded
// (at most 10 x 15 ms later), and a row that slides under a resting pointer is followed at the
// next tick of the close monitor. Rows and the pointer are handled in Qt's global coordinates (top-left
// origin); the window's frame is worked out in AppKit coordinates like every drawer's. Main thread.
class BrowserTabPreviewDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("browserTabPreview");
    static inline const QString didShowNotification = QStringLiteral("Quaymark.browserTabPreviewDrawerDidShow");
    static inline const QString didFinishCloseNotification =
        QStringLiteral("Quaymark.browserTabPreviewDrawerDidFinishClose");

    static constexpr Duration showDelay = Duration(400);
    // An open drawer gives a conversation's body this many short waits before it switches.
    static constexpr int conversationSwitchPasses = 10;
    static constexpr Duration conversationSwitchWait = Duration(15);
    static constexpr double drawerWidth = 260;
    static constexpr double panelGap = 8;
    // A reported row frame counts when the pointer is within this of it; else a box around the pointer.
    static constexpr double rowFrameReach = 12;
    static constexpr QSizeF pointerBoxSize = QSizeF(56, 24);
    // How far above and below its row the pointer may be when a hover begins.
    static constexpr double rowVerticalSlack = 6;
    // Where a context menu opens below its button.
    static constexpr int menuGap = 4;

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment);

    // The drawer's window frame (AppKit coordinates) for a row frame and content height (AppKit):
    // right of the panel, its top level with the row's top, or on the bottom of the room beside
    // the panel when the content does not fit below; none without a screen.
    static std::optional<QRectF> drawerFrame(const QRectF& tabFrame, double contentHeight,
                                             const QList<platform::Display>& screens, const QRectF& panelFrame);
    // The rectangle a hover stands for: the reported frame when the pointer is within 12 points of
    // it, else a 56 x 24 box centred on the pointer.
    static QRectF rowRectangle(const std::optional<QRectF>& frame, QPointF mouse);

    explicit BrowserTabPreviewDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);
    ~BrowserTabPreviewDrawerController() override;

    // Makes the session, placement and feedback models over the recorder.
    void installSession(BrowserTabPreviewRecording& recorder, Scheduler& scheduler, bool recordingEffective);
    // Where conversation cards find their bodies and subtitles (the session uses it too); the
    // program's shared service when none is set.
    void setConversationService(std::shared_ptr<ConversationPreviewService> service);
    ConversationPreviewService& conversationService() const;
    BrowserTabPreviewSessionModel* session() const { return m_session.get(); }
    BrowserTabPreviewDrawerPlacementModel* placement() const { return m_placement.get(); }
    BrowserTabPreviewActionFeedbackModel* feedback() const { return m_feedback.get(); }

    // The rows' positions and the browser area; without them every hover closes the drawer.
    void setRowFrames(BrowserTabPreviewRowFrames* frames) { m_frames = frames; }
    // Which tabs are loading: a reload press marks its tab there. None: presses mark nothing.
    void setLoadingObserver(BrowserTabLoadingObserver* observer) { m_loading = observer; }
    BrowserTabLoadingObserver* loadingObserver() const { return m_loading; }

    // What the drawer does to the tabs, set by whoever builds the program.
    struct TabOperations {
        std::function<std::optional<BrowserTabPreviewResolvedTarget>(const BrowserTabPreviewTarget&)> resolve;
        std::function<void(const BrowserTabPreviewResolvedTarget&)> select;
        std::function<void(const BrowserTabPreviewResolvedTarget&)> reload;
        // Reads the tab's current web address from the browser; the answer comes later.
        std::function<void(const GenericTabInfo&, std::function<void(const QList<GenericTabWebLocation>&)>)> liveWebURLs;
        // Pops up the tab's context menu at a global point; the menu on screen, or none.
        std::function<QMenu*(const BrowserTabPreviewResolvedTarget&, QWidget* from, QPoint globalPosition)> contextMenu;
        // Replaces the clipboard with the plain text; whether the clipboard changed and holds a text.
        std::function<bool(const QString&)> writeClipboard;
        std::function<void()> beep;
    };
    TabOperations operations;
    // What activating a conversation card does beyond closing the drawer, set by whoever builds
    // the program.
    struct ConversationOperations {
        // Leaves the list's recently closed page with its time filter cleared; whether it showed.
        std::function<bool()> leaveClosedPage;
        // Takes a row back from the recently closed items.
        std::function<void(const QString& rowID)> restoreClosedItem;
        std::function<void(const DivedSidebarThreadInfo&, ConversationPreviewKind)> openThread;
        std::function<void(const ConversationPreviewNote&)> openNote;
        std::function<void(const BrowserClosedTabStore::Entry&)> reopenClosedTab;
    };
    ConversationOperations conversationOperations;
    // Closes the application, Trash, Finder, settings and window-preview drawers before this opens.
    std::function<void()> closeOtherDrawers;
    // Builds the drawer's content view for each new window.
    std::function<QWidget*(BrowserTabPreviewDrawerController&)> contentFactory;

    const std::optional<QString>& highlightedTargetID() const { return m_highlightedTargetID; }
    const std::optional<BrowserTabPreviewTarget>& requestedTarget() const { return m_requestedTarget; }
    const std::optional<ConversationPreview>& requestedConversation() const { return m_requestedConversation; }
    const std::optional<QRectF>& requestedTabFrame() const { return m_requestedTabFrame; }
    bool isShowPending() const { return m_showTask.isPending(); }
    bool isSwitchPending() const { return m_switchTask.isPending(); }
    // The window is on screen and not closing.
    bool isDrawerShowing() const;

    // A tab row reports pointer enter or leave with its global frame.
    void hover(const BrowserTabPreviewTarget& target, bool isHovering, const std::optional<QRectF>& tabFrame);
    // A conversation row reports pointer enter or leave with its global frame.
    void hover(const ConversationPreview& conversation, bool isHovering, const std::optional<QRectF>& rowFrame);
    // The fresh preview targets after a tab refresh: the requested tab follows its changes.
    void updateTargets(const QList<BrowserTabPreviewTarget>& targets);
    // The row list was replaced under the pointer.
    void refreshAtMouseAfterListReplaced();
    void closeDrawer();
    void closeWithMainPanel();
    // Whether a point (AppKit coordinates, as the edge monitor asks) still belongs to the open drawer.
    bool contains(QPointF mouse);
    void contentHeightDidChange(const BrowserTabPreviewContentMeasurement& measurement);
    // The close monitor's tick: a row that slid under a resting pointer is hovered.
    void followRowUnderStillMouse();

    // The user's clicks in the drawer.
    void activate(const BrowserTabPreviewTarget& target);
    void activate(const ConversationPreview& conversation);
    void perform(BrowserTabPreviewDrawerAction action, QWidget* button);

Q_SIGNALS:
    void highlightedTargetIDChanged();

protected:
    void contentHostCreated(QWidget* host) override;

private:
    void beginHover(const BrowserTabPreviewTarget& target, const std::optional<QRectF>& tabFrame);
    void scheduleDrawerShow();
    void showTaskFired();
    // One pass of the open drawer's switch to a conversation: waits while its body is not loaded.
    void conversationSwitchPass(const ConversationPreview& conversation, int passesLeft);
    // The row under the pointer, as a tab or a conversation hover.
    void hoverRow(const BrowserTabPreviewRowFrames::Row& row);
    std::optional<QString> requestedRowID() const;
    void prepareDrawerWindow();
    void showDrawerIfNeeded();
    std::optional<BrowserTabPreviewRowFrames::Row> nearestTabUnderMouse() const;
    void updateDrawerFrame();
    void observeOtherDrawers();
    void forgetRequest();
    void setHighlightedTargetID(const std::optional<QString>& id);
    std::optional<QString> requestedIdentity() const;
    bool isInBrowserArea(QPointF mouse) const;
    bool protectsTransit(QPointF mouse) const;
    QPointF pointer() const;
    QRectF primaryFrame() const;
    void copyTitleAndLink(const BrowserTabPreviewTarget& target);
    void copyWithLink(const QString& title, const QUrl& link);
    void showContextMenu(const BrowserTabPreviewTarget& target, QWidget* button);
    void beep() const;

    PanelController& m_panel;
    NotificationCenter& m_notifications;
    std::function<QPointF()> m_mouseLocation;
    QPointer<BrowserTabLoadingObserver> m_loading;
    BrowserTabPreviewRowFrames* m_frames = nullptr;
    std::unique_ptr<BrowserTabPreviewSessionModel> m_session;
    std::unique_ptr<BrowserTabPreviewDrawerPlacementModel> m_placement;
    std::unique_ptr<BrowserTabPreviewActionFeedbackModel> m_feedback;
    std::optional<QString> m_highlightedTargetID;
    std::optional<BrowserTabPreviewTarget> m_requestedTarget;
    std::optional<ConversationPreview> m_requestedConversation;
    std::optional<QRectF> m_requestedTabFrame;
    ScheduledTask m_showTask;
    ScheduledTask m_switchTask;
    std::shared_ptr<ConversationPreviewService> m_conversations;
    std::optional<QPointF> m_lastStillMouse;
    // The measurement generation when the drawer last began to close.
    std::optional<int> m_closedAtGeneration;
    QPointer<QMenu> m_menu;
    QObject m_observerContext;
};

} // namespace quaymark
