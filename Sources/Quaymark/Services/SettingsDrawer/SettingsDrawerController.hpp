#pragma once

#include "Services/Panel/HoverDrawerOwner.hpp"

#include <functional>

namespace quaymark {

// The quick settings drawer beside the panel: its fixed configuration, its transit protector
// (registered by the owner under "settings") and the content its view factory makes.
class SettingsDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("settings");
    static inline const QString didShowNotification = QStringLiteral("Quaymark.settingsDrawerDidShow");
    static inline const QString didCloseNotification = QStringLiteral("Quaymark.settingsDrawerDidClose");

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment);

    explicit SettingsDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);

    // Makes the drawer's content view, once per drawer window (none: the host stays empty).
    void setContentFactory(std::function<QWidget*()> factory) { m_contentFactory = std::move(factory); }

protected:
    void contentHostCreated(QWidget* host) override;

private:
    std::function<QWidget*()> m_contentFactory;
};

} // namespace quaymark
