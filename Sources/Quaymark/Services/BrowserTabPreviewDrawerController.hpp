#pragma once

#include "Services/BrowserTabPreviewDrawerModels.hpp"
#include "Services/BrowserTabPreviewSessionModel.hpp"
#include "Services/HoverDrawerOwner.hpp"

#include <memory>

namespace quaymark {

class BrowserTabPreviewRecording;

// The browser-tab preview drawer beside a hovered tab row of the panel (its content comes with
// the tab preview views). It owns the drawer's session model, placement and action feedback once
// the recorder is installed; a hovered tab row is selected in the session.
class BrowserTabPreviewDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("browserTabPreview");
    static inline const QString didShowNotification = QStringLiteral("Quaymark.browserTabPreviewDrawerDidShow");
    static inline const QString didFinishCloseNotification =
        QStringLiteral("Quaymark.browserTabPreviewDrawerDidFinishClose");

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment);

    explicit BrowserTabPreviewDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);

    // A menu of the drawer is open.
    bool holdsOpen = false;
    // The pending hover that would open or retarget the drawer.
    ScheduledTask hoverTask;

    void closeDrawer();
    void closeWithMainPanel();

    // Makes the session, placement and feedback models over the recorder.
    void installSession(BrowserTabPreviewRecording& recorder, Scheduler& scheduler, bool recordingEffective);
    BrowserTabPreviewSessionModel* session() const { return m_session.get(); }
    BrowserTabPreviewDrawerPlacementModel* placement() const { return m_placement.get(); }
    BrowserTabPreviewActionFeedbackModel* feedback() const { return m_feedback.get(); }

    // The pointer entered or left a tab row. Entering selects the row's tab (or refreshes it when
    // it is the one shown) and starts a new measurement at the row's frame.
    void hoverTab(const BrowserTabPreviewTarget& target, bool isHovering, const std::optional<QRectF>& rowFrame);

private:
    std::unique_ptr<BrowserTabPreviewSessionModel> m_session;
    std::unique_ptr<BrowserTabPreviewDrawerPlacementModel> m_placement;
    std::unique_ptr<BrowserTabPreviewActionFeedbackModel> m_feedback;
};

} // namespace quaymark
