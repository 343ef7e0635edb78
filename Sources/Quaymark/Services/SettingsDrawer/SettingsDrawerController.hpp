#pragma once

#include "Services/Panel/HoverDrawerOwner.hpp"

namespace quaymark {

// The quick settings drawer beside the panel (its content comes with the settings views).
class SettingsDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("settings");
    static inline const QString didShowNotification = QStringLiteral("Quaymark.settingsDrawerDidShow");
    static inline const QString didCloseNotification = QStringLiteral("Quaymark.settingsDrawerDidClose");

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment);

    explicit SettingsDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);
};

} // namespace quaymark
