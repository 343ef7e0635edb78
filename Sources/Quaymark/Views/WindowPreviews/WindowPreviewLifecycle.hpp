#pragma once

#include "Foundation/NotificationCenter.hpp"

#include <QObject>

#include <functional>

namespace quaymark {

// Ties the window-preview runtime to the panel's showing and hiding. Enabled: `onShow` when it is
// put in place (made enabled, or switched on), on every panel-did-show and `onHide` on every
// panel-did-hide; `onDisable` when it is taken away (switched off, or destroyed while enabled).
// Disabled: only `onHide` on every panel-did-hide. Main thread.
class WindowPreviewLifecycle : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onShow;
        std::function<void()> onHide;
        std::function<void()> onDisable;
    };

    WindowPreviewLifecycle(bool isEnabled, Actions actions, NotificationCenter& notifications, QObject* parent = nullptr);
    ~WindowPreviewLifecycle() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

private:
    static void call(const std::function<void()>& action);

    Actions m_actions;
    NotificationCenter& m_notifications;
    bool m_enabled = false;
};

} // namespace quaymark
