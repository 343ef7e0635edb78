#pragma once

#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerGridAnimations.hpp"

#include <QSet>

namespace quaymark {

// The reorder glide and removal fade of one grid widget: the animations read the grid's cells and
// settings, and each of their frames places the moving slots and marks the snapshot cells on the
// grid before it repaints. Outlives no grid: the owner destroys it before the widget. Main thread.
class ApplicationDrawerGridAnimationMotion final : public ApplicationDrawerGridMotion {
public:
    ApplicationDrawerGridAnimationMotion(Scheduler& scheduler, ApplicationDrawerAppGridView& grid);
    ~ApplicationDrawerGridAnimationMotion() override;
    ApplicationDrawerGridAnimationMotion(const ApplicationDrawerGridAnimationMotion&) = delete;
    ApplicationDrawerGridAnimationMotion& operator=(const ApplicationDrawerGridAnimationMotion&) = delete;

    const ApplicationDrawerGridAnimations& animations() const { return m_animations; }

    // ApplicationDrawerGridMotion
    void animateReorder(ApplicationDrawerAppGridView& grid, const QHash<QString, QRectF>& fromFrames) override;
    void animateRemovedIcons(ApplicationDrawerAppGridView& grid, const QList<ApplicationDrawerGridRemovedCell>& removed) override;
    void paintUnderIcons(QPainter& painter) const override;
    void paintOverIcons(QPainter& painter) const override;

private:
    ApplicationDrawerGridAnimations::Host makeHost();
    // Hands the animations' state to the grid (targets, snapshot cells, slot frames), then repaints.
    void applyFrame(std::optional<QRectF> rect);

    ApplicationDrawerAppGridView& m_grid;
    QSet<QString> m_placedIDs; // ids whose slot the animation places
    ApplicationDrawerGridAnimations m_animations;
};

} // namespace quaymark
