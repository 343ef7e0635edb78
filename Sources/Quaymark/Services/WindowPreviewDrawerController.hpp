#pragma once

#include "Services/HoverDrawerOwner.hpp"

namespace quaymark {

// The window-preview drawer beside a hovered row of the panel (its content and session model
// come with the preview views).
class WindowPreviewDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("windowPreview");
    static inline const QString didShowNotification = QStringLiteral("Quaymark.windowPreviewDrawerDidShow");
    static inline const QString didCloseNotification = QStringLiteral("Quaymark.windowPreviewDrawerDidClose");
    static inline const QString didFinishCloseNotification = QStringLiteral("Quaymark.windowPreviewDrawerDidFinishClose");

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment);

    explicit WindowPreviewDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);

    // A menu of the drawer is open, or a preview is being acted on.
    bool holdsOpen = false;
    // The preview session closes (its captures stop); set by the session's owner.
    std::function<void()> closeSession;

    void closeDrawer(bool immediately);
};

} // namespace quaymark
