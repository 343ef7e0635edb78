#pragma once

#include "Models/AppLibrary/ApplicationDrawerHoverAction.hpp"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// The bar's measures, in points.
struct ApplicationDrawerHoverActionBarMetrics {
    double buttonSize = 17;
    double horizontalPadding = 4;
    double verticalPadding = 2;
    double actionSpacing = 5;
    double shadowOutset = 8;

    // The card of n buttons: n × button + (n − 1) × spacing + 2 × padding wide, 21 points high.
    QSizeF cardSize(qsizetype actionCount) const;
};

// The hover bar's window: a frameless, focus-less tool window that never activates the program,
// holding a rounded card of icon buttons inside a transparent margin for its shadow. A click first
// tells `onAction`, then runs the button's action; the pointer entering or leaving the window is
// told through `onHover`. A destructive button turns red under the pointer. Main thread.
class ApplicationDrawerHoverActionBar final : public QWidget {
    Q_OBJECT
public:
    explicit ApplicationDrawerHoverActionBar(ApplicationDrawerHoverActionBarMetrics metrics = {});

    // Replaces the buttons; the hover highlight starts empty.
    void setActions(const QList<ApplicationDrawerHoverAction>& actions);
    const QList<ApplicationDrawerHoverAction>& actions() const { return m_actions; }
    const std::optional<QString>& hoveredActionID() const { return m_hoveredActionID; }
    // The colour the button of the action is drawn in now.
    QColor foregroundColor(const ApplicationDrawerHoverAction& action) const;
    // The card's rectangle inside the window.
    QRectF cardRect() const;
    QWidget* button(const QString& actionID) const;

    std::function<void(bool inside)> onHover;
    std::function<void()> onAction;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class ApplicationDrawerHoverActionButton;
    void setHoveredAction(const std::optional<QString>& id);
    void trigger(const QString& id);

    ApplicationDrawerHoverActionBarMetrics m_metrics;
    QList<ApplicationDrawerHoverAction> m_actions;
    QList<QWidget*> m_buttons;
    std::optional<QString> m_hoveredActionID;
};

} // namespace quaymark
