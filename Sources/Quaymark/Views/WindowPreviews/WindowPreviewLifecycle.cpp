#include "Views/WindowPreviews/WindowPreviewLifecycle.hpp"

#include "Services/Panel/PanelController.hpp"

namespace quaymark {

WindowPreviewLifecycle::WindowPreviewLifecycle(bool isEnabled, Actions actions, NotificationCenter& notifications,
                                               QObject* parent)
    : QObject(parent)
    , m_actions(std::move(actions))
    , m_notifications(notifications)
{
    m_notifications.observe(PanelController::didShowNotification, this, [this](const Notification&) {
        if (m_enabled)
            call(m_actions.onShow);
    });
    m_notifications.observe(PanelController::didHideNotification, this,
                            [this](const Notification&) { call(m_actions.onHide); });
    setEnabled(isEnabled);
}

WindowPreviewLifecycle::~WindowPreviewLifecycle()
{
    m_notifications.removeObservers(this);
    if (m_enabled)
        call(m_actions.onDisable);
}

void WindowPreviewLifecycle::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    call(enabled ? m_actions.onShow : m_actions.onDisable);
}

void WindowPreviewLifecycle::call(const std::function<void()>& action)
{
    if (action)
        action();
}

} // namespace quaymark
