#pragma once

#include "Services/Panel/HoverDrawerOwner.hpp"

#include <QSet>

namespace quaymark {

// The application library drawer beside the panel (its content comes with the library views).
class ApplicationDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("application");
    static inline const QString didShowNotification = QStringLiteral("Quaymark.applicationDrawerDidShow");
    static inline const QString didCloseNotification = QStringLiteral("Quaymark.applicationDrawerDidClose");

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment);

    explicit ApplicationDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);

    // The settings page shows the drawer as a preview; the trackpad pinch opened it and keeps it.
    bool isSettingsPreviewActive = false;
    bool isGesturePinnedOpen = false;
    // Windows the drawer presents (a sheet, a picker); while any is open the drawer sits low.
    QSet<QString> externalWindowPresentationReasons;

    void hidePanel(bool postsCloseNotification);
    void closeWithMainPanel();
    void showFromGesture(const QPointF& anchor);
    void showForSettingsPreview(const QPointF& anchor);
    // Level 0 below a settings preview or an external window, else the floating level.
    void applyGestureLevel();
};

} // namespace quaymark
