#pragma once

#include "Foundation/Animator.hpp"
#include "Views/RunningAppsList/NewItemMenuState.hpp"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace quaymark {

// The round "+" button floating over the bottom-trailing corner of the vertical list. With one
// choice a click performs it; with several, hovering or clicking fans them out on a quarter circle
// above and to the left of it, one round icon button per choice. While open the widget is the
// hover circle around the button (radius: the fan's plus 26) and its hover counts as one part.
class NewItemFloatingButton final : public QWidget {
    Q_OBJECT
public:
    NewItemFloatingButton(Scheduler& scheduler, NewItemMenuState::ChoicesProvider choices, QWidget* parent = nullptr);

    NewItemMenuState& menu() { return m_menu; }
    QAbstractButton* mainButton() const { return m_button; }
    // The fan's items by choice id, while open.
    QList<QAbstractButton*> fanItems() const;
    QAbstractButton* fanItem(const QString& choiceID) const;
    // How far the fan is out: 0 closed, 1 open (springs past 1 for a moment).
    double openProgress() const { return m_progress; }

    // Keeps the button 6 points from the trailing and 4 from the bottom edge of `anchor`, a sibling.
    void anchorTo(QWidget* anchor);
    void place();

    // The round face shared by the button and the fan's items: the panel surface in a circle, a
    // faint tint while hovered, a thin border and a soft shadow. It is raised while the fan is open
    // unless it keeps its resting background, as the button does while its fan is out.
    struct CircleLook {
        double surfaceOpacity = 0.62;
        double tintOpacity = 0;
        double shadowOpacity = 0;
        double borderWidth = 0.6;
        bool operator==(const CircleLook&) const = default;
    };
    static CircleLook floatingCircle(bool isHovering, bool keepsRestingBackground, bool isMenuOpen);

    static constexpr double buttonSide = 32;
    static constexpr double padding = 6;
    static constexpr double hoverCircleOutset = 26;
    // Where the closed button stands in its anchor's bottom-trailing corner.
    static constexpr int trailingInset = 6;
    static constexpr int bottomInset = 4;
    // The least gap between a choice of the fan and the list's edge.
    static constexpr double fanEdgeMargin = 4;
    // How far up from its anchor's bottom edge the closed button reaches.
    static constexpr int coveredHeight = int(buttonSide + 2 * padding) + bottomInset;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openChanged(bool open);
    void buildFan();
    void clearFan();
    void applyProgress(double progress);
    QPointF buttonCentre() const;

    NewItemMenuState m_menu;
    NewItemMenuState::ChoicesProvider m_provider;
    Animator m_animator;
    QAbstractButton* m_button = nullptr;
    QList<NewItemChoice> m_choices;
    QList<QAbstractButton*> m_items;
    QList<QPointF> m_offsets;
    QPointer<QWidget> m_anchor;
    double m_progress = 0;
    double m_radius = 0;
    bool m_circleHovered = false;
};

} // namespace quaymark
