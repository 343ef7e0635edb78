#pragma once

#include "Foundation/Clock.hpp"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>


class QWidget;

namespace quaymark {

class Scheduler;

// Configures the scroll area that holds `anchor`: no scroll bars, frame or background, scrolled
// to the top once per reset id, and scrolled on its own while a folder title is dragged with the
// pointer near its top or bottom edge (a repeating tick on the scheduler, which runs inside the
// drag's event loop). Main thread only; idle it runs nothing.
class FinderDrawerVerticalScrollConfigurator final : public QObject {
    Q_OBJECT
public:
    // The band at each edge that scrolls, the largest and smallest step per tick.
    static constexpr double kEdgeWidth = 56;
    static constexpr double kMaxStep = 18;
    static constexpr double kMinStep = 2;
    static constexpr Duration kTimerInterval = std::chrono::milliseconds(16);

    FinderDrawerVerticalScrollConfigurator(QWidget* anchor, Scheduler& scheduler, QObject* parent = nullptr);
    ~FinderDrawerVerticalScrollConfigurator() override;

    // The pointer's global position; QCursor's by default.
    std::function<QPoint()> pointer;
    // Whether the primary button is held; the application's state by default.
    std::function<bool()> primaryButtonPressed;

    // Configures on the next turn of the event loop (the anchor may not be in its area yet).
    void update(bool isFolderDragActive, const QString& resetID);
    // Configures now.
    void configure(bool isFolderDragActive, const QString& resetID);
    void updateAutoScroll(bool isActive, QScrollArea* scrollArea);
    void stopAutoScroll();
    // One tick: scrolls when the pointer is in a band, stops once the button is up.
    void autoScrollIfNeeded();
    bool isAutoScrolling() const { return m_autoScrollTask != 0; }
    QScrollArea* scrollArea() const { return m_scrollArea; }

    // The signed step for a pointer at `y` (from the top) in an area `height` tall; none outside
    // the bands. The top band wins where they overlap.
    static std::optional<double> autoScrollDelta(double y, double height);
    // The area scrolled by `delta` (positive: down), within its document; moves under half a
    // point are skipped.
    static void scrollVertically(double delta, QScrollArea* scrollArea);
    static void scrollToTop(QScrollArea* scrollArea);
    // The scroll area `widget` lies in, when there is one.
    static QScrollArea* enclosingScrollArea(QWidget* widget);

private:
    QPointer<QWidget> m_anchor;
    Scheduler& m_scheduler;
    QString m_lastResetID;
    QPointer<QScrollArea> m_scrollArea;
    quint64 m_autoScrollTask = 0;
};

} // namespace quaymark
