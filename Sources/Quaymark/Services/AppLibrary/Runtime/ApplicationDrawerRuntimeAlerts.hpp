#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quaymark {

// How the drawer's runtime actions tell and ask the user. Neither call waits for the answer.
class ApplicationDrawerRuntimeAlerts {
public:
    virtual ~ApplicationDrawerRuntimeAlerts() = default;
    // An informational alert with one "Got It" button.
    virtual void show(const QString& title, const QString& message) = 0;
    // A warning with a confirming and a cancelling button; `answered` gets true for the first.
    virtual void confirm(const QString& title, const QString& message, const QString& confirmTitle, const QString& cancelTitle,
                         std::function<void(bool confirmed)> answered) = 0;
};

// The program's alerts: window-modal message boxes opened without a nested event loop, centred on
// the screen the user works on (without one, in 1440 by 900 points at the origin), in front of
// the window they are asked from (the drawer's) when `owner` gives one.
class ApplicationDrawerMessageBoxAlerts final : public ApplicationDrawerRuntimeAlerts {
public:
    explicit ApplicationDrawerMessageBoxAlerts(std::function<const QWidget*()> owner = {}) : m_owner(std::move(owner)) {}
    void show(const QString& title, const QString& message) override;
    void confirm(const QString& title, const QString& message, const QString& confirmTitle, const QString& cancelTitle,
                 std::function<void(bool confirmed)> answered) override;

private:
    std::function<const QWidget*()> m_owner;
};

} // namespace quaymark
