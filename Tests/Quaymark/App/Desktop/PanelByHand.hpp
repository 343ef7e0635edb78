#pragma once
// The panel brought out on the program's own X11 desktop as its user brings it out: the pointer
// moved through XTest to the screen's left edge, then resting on the panel's own area.
#include "Services/Panel/PanelController.hpp"

#include "Support/X11Hand.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <functional>

namespace quaymark::testing {

// Where the pointer rests on the shown panel: a few pixels in from its left and bottom edges,
// below the rows of a short list. Nullopt while the panel does not show.
inline std::optional<QPoint> panelRestingPlace(X11Hand& hand, PanelController& panel)
{
    auto* window = dynamic_cast<QWidget*>(panel.panel());
    if (!panel.isShown() || !window || !window->isVisible())
        return std::nullopt;
    return hand.onScreen(*window, QPoint(8, window->height() - 8));
}

// The panel revealed at the left edge (unless it shows), and the pointer resting on it; whether
// it shows with the pointer there.
inline bool revealPanelByHand(X11Hand& hand, PanelController& panel, const std::function<void()>& step,
                              const std::function<bool(const std::function<bool()>&)>& until)
{
    if (!panel.isShown()) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        hand.moveTo({screen.left(), screen.center().y()}, step);
        if (!until([&] { return panel.isShown() && panelRestingPlace(hand, panel).has_value(); }))
            return false;
    }
    const std::optional<QPoint> place = panelRestingPlace(hand, panel);
    if (!place)
        return false;
    hand.moveTo(*place, step);
    return until([&] { return panel.isShown(); });
}

} // namespace quaymark::testing
