#pragma once

#include "Views/AppLibrary/ApplicationDrawerSectionGrid.hpp"
#include "Views/AppLibrary/IconSlotView.hpp"

#include <QPointer>

namespace quaymark {

class ApplicationDrawerAppGridView;
class ApplicationDrawerGridAnimationMotion;
class ApplicationDrawerGridAnimations;
class Scheduler;

// What the drawer's grids share beyond a section's configuration.
struct ApplicationDrawerAppGridSectionEnvironment {
    // The drawer controller's hold while a grid's context menu is up.
    std::function<void()> beginContextMenu;
    std::function<void()> endContextMenu;
    // Empty: the grid's own rules (the motion settings, the shared icon drag).
    std::function<bool()> motionAllowed;
    std::function<bool()> iconDragInProgress;
    // The shimmer phase the sections' grids share (the factory makes one when none is given).
    IconSlotView::ShimmerEpoch shimmerEpoch;
};

// A section of the drawer's document shown by the real icon grid, which glides and fades through
// its reorder and removal animations. Owns the grid widget (a child of the given parent) and its
// motion. Main thread only.
class ApplicationDrawerAppGridSection final : public ApplicationDrawerSectionGrid {
public:
    ApplicationDrawerAppGridSection(Scheduler& scheduler, QWidget* parent, ApplicationDrawerAppGridSectionEnvironment environment = {});
    ~ApplicationDrawerAppGridSection() override;
    ApplicationDrawerAppGridSection(const ApplicationDrawerAppGridSection&) = delete;
    ApplicationDrawerAppGridSection& operator=(const ApplicationDrawerAppGridSection&) = delete;

    // Null once the widget went with its parent.
    ApplicationDrawerAppGridView* view() const { return m_view.data(); }
    // Null once the widget went.
    const ApplicationDrawerGridAnimations* animations() const;

    // ApplicationDrawerSectionGrid
    QWidget* widget() override;
    void configure(const ApplicationDrawerSectionGridConfiguration& configuration) override;
    void setActiveAppID(const std::optional<QString>& id) override;
    ApplicationDrawerGridReorderFrames reorderFrames() const override;
    void updateApps(const QList<ApplicationDrawerGridApp>& items, const QSet<QString>& animatedRemovalIDs,
                    const ApplicationDrawerGridReorderFrames& previousFrames) override;
    QList<ApplicationDrawerGridApp> apps() const override;
    QRectF rectForItem(int index) const override;
    QRectF iconRect(const QRectF& cellRect) const override;
    std::optional<int> itemIndex(QPointF point) const override;
    QImage dragImage(const LaunchpadAppInfo& app) const override;
    void resetMouseDown() override;

private:
    ApplicationDrawerAppGridSectionEnvironment m_environment;
    QPointer<ApplicationDrawerAppGridView> m_view;
    std::unique_ptr<ApplicationDrawerGridAnimationMotion> m_motion;
};

// The factory the document view's environment takes (`makeGrid`): real grids on this scheduler.
ApplicationDrawerSectionGridFactory makeApplicationDrawerAppGridSectionFactory(Scheduler& scheduler,
                                                                              ApplicationDrawerAppGridSectionEnvironment environment = {});

} // namespace quaymark
