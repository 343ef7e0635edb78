#pragma once

#include <QPointF>
#include <QString>

#include <optional>

namespace quaymark {

// A press in an application grid: idle, pressed (on a cell or the empty area) or dragging. A move
// of more than 3 points from the press starts a drag; a release within 3 points is a click.
class ApplicationDrawerGridPressTracker {
public:
    static constexpr double kClickTolerance = 3;

    enum class State { idle, pressed, dragging };

    // Starts a press from any state; appID is the cell's application, none on the empty area.
    void press(const QPointF& point, std::optional<QString> appID);
    // The pressed application when this move may start its drag: pressed on a cell, no drag yet and
    // more than 3 points away. The caller starts it with beginDrag().
    std::optional<QString> dragCandidate(const QPointF& point) const;
    void beginDrag();
    // Ends the press; the pressed application when this release is a click on it (no drag, within
    // 3 points, released over the same application).
    std::optional<QString> release(const QPointF& point, const std::optional<QString>& appUnderPoint);
    // Back to idle without a click (a context menu, the drag's owner, the grid leaving its window).
    void reset();

    State state() const;

private:
    bool withinTolerance(const QPointF& point) const;

    std::optional<QString> m_appID;
    std::optional<QPointF> m_point;
    bool m_didStartDrag = false;
};

} // namespace quaymark
