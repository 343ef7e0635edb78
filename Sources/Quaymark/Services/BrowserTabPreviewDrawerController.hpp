#pragma once

#include "Services/HoverDrawerOwner.hpp"

namespace quaymark {

// The browser-tab preview drawer beside a hovered tab row of the panel (its content comes with
// the tab preview views).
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
};

} // namespace quaymark
