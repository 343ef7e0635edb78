#pragma once

#include "Services/Panel/HoverDrawerOwner.hpp"

namespace quaymark {

// The trash drawer beside the panel (its content and model come with the trash views).
class TrashDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("trash");
    // These two are written without a dot and with a lower-case start.
    static inline const QString didShowNotification = QStringLiteral("quaymarkTrashDrawerDidShow");
    static inline const QString didCloseNotification = QStringLiteral("quaymarkTrashDrawerDidClose");
    static constexpr double kDefaultWidth = 300;

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment,
                                                              const double* modelWidth);

    explicit TrashDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);

    // The width the drawer's model asks for.
    double modelWidth = kDefaultWidth;
    // A menu or a confirmation of the drawer is open.
    bool holdsOpen = false;
    // The model stops its work while the drawer is away (until it shows again).
    bool isModelPaused() const { return m_modelPaused; }
    std::function<void()> pauseModel;

    void pauseAndHide();

private:
    bool m_modelPaused = true;
};

} // namespace quaymark
