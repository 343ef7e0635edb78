#pragma once

#include "Services/HoverDrawerOwner.hpp"

#include <optional>

namespace quaymark {

// The Finder drawer beside the panel (its content comes with the Finder views).
class FinderDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("finder");
    static inline const QString willShowNotification = QStringLiteral("Quaymark.finderDrawerWillShow");
    static inline const QString didShowNotification = QStringLiteral("Quaymark.finderDrawerDidShow");
    static inline const QString didCloseNotification = QStringLiteral("Quaymark.finderDrawerDidClose");
    static constexpr double kDefaultWidth = 412;

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment,
                                                              const double* preferredWidth);

    explicit FinderDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);

    // The width the user gave the drawer.
    double preferredWidth = kDefaultWidth;
    // Windows the drawer presents (an open or save panel); while any is open it stays.
    int externalWindowPresentationCount = 0;
    // While the user resizes the drawer: the frame in which the pointer keeps it open.
    std::optional<QRectF> focusedResizeProtectionFrame;

    void closeDrawer();
    void closeWithMainPanel(const QPointF& pointer);
};

} // namespace quaymark
