#pragma once

#include "Foundation/Animator.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupReorder.hpp"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace quaymark {

class RunningAppsListModel;

// One group as a compact chip: the application's icon (with the private badge) and name; the
// lifted chip being dragged sits on a card with a shadow.
namespace PanelGroupChip {
void paint(QPainter& painter, const QRectF& frame, const PanelListGroup& group, const RunningAppInfo* app,
           double fontSize, bool isLifted);
}

// The frosted cover over the list while a group is dragged: every group as a chip in one stack,
// the dragged group's chip lifted at the pointer. The chips slide into each new order and the
// lifted chip settles into its slot on release; the cover fades in and out. Takes no pointer
// input, so the header underneath keeps the drag.
class PanelGroupReorderOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr double slideSeconds = 0.24;
    static constexpr double fadeSeconds = 0.12;

    PanelGroupReorderOverlay(PanelGroupReorder& reorder, Scheduler& scheduler, RunningAppsListModel* model,
                             QWidget* parent = nullptr);
    ~PanelGroupReorderOverlay() override;

    // Where each chip stands now (top-left, in the overlay), by group id; the lifted chip apart.
    QHash<QString, QPointF> chipPositions() const { return m_chipY.isEmpty() ? QHash<QString, QPointF>{} : positions(); }
    std::optional<QPointF> liftedChipPosition() const;
    double chipWidth() const;
    bool isCovering() const { return m_shown.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QHash<QString, QPointF> positions() const;
    void sessionChanged(bool animated);
    double liftedTargetY(const PanelGroupReorderSession& session) const;

    PanelGroupReorder& m_reorder;
    QPointer<RunningAppsListModel> m_model;
    // The session drawn: the running one, or the last one while the cover fades out.
    std::optional<PanelGroupReorderSession> m_shown;
    QHash<QString, double> m_chipY;
    QHash<QString, double> m_chipFrom;
    QHash<QString, double> m_chipTo;
    double m_liftedY = 0;
    double m_liftedFrom = 0;
    double m_liftedTo = 0;
    bool m_liftedFollowsSlide = false;
    Animator m_slide;
    Animator m_fade;
};

} // namespace quaymark
