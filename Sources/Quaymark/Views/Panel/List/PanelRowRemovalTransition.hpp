#pragma once

#include "Foundation/Animator.hpp"
#include "Foundation/Scheduler.hpp"
#include "Support/Widgets/ConcealedWidget.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QScrollArea;

namespace quaymark {

class PanelPageTransition;

class TabRowFrameRegistry;

// Closing the item a row of the vertical list shows: the list is covered by a picture of itself,
// the item is removed underneath, and once the row is gone from the list the rows below slide up
// into its place in 0.22 s while the removed row is cut away and faded, or, when nothing below
// moves, the area below the row cross-fades to the new content in 0.154 s. Rows are found in the
// row frame registry, the list's scroll view through the page transition. Main thread.
class PanelRowRemovalTransition : public QObject {
    Q_OBJECT
public:
    static constexpr Duration settlePoll = Duration(16);
    static constexpr Duration settleLimit = Duration(800);
    static constexpr double collapseSeconds = 0.22;
    static constexpr double fadeSeconds = 0.154;

    struct Environment {
        Scheduler* scheduler = nullptr;
        TabRowFrameRegistry* rows = nullptr;        // the shared registry when null
        PanelPageTransition* pageTransition = nullptr; // the shared transition when null
        // Whether motion is allowed now; the panel animation setting and reduce motion when empty.
        std::function<bool()> motionAllowed;
    };

    explicit PanelRowRemovalTransition(Environment environment, QObject* parent = nullptr);
    ~PanelRowRemovalTransition() override;

    static PanelRowRemovalTransition& shared();
    static void installShared(PanelRowRemovalTransition* transition);

    // Runs `remove` (dropping the item from the list's model) exactly once, synchronously, and
    // animates the row's disappearance afterwards when it can.
    void run(const QString& rowID, const std::function<void()>& remove);

    // True from the moment the overlay covers the list until the transition ends.
    bool isRunning() const { return m_isRunning; }
    SnapshotOverlay* overlay() const { return m_overlay; }
    QWidget* hiddenClip() const { return m_hiddenClip.widget(); }
    quint64 generation() const { return m_generation; }

    // The split line and the shift in points, aligned to whole pixels at `scale` pixels per point.
    struct Split {
        double split = 0;
        double shift = 0;
    };
    static Split splitLine(double scale, double rowTop, std::optional<double> nextTop, std::optional<double> shift);

Q_SIGNALS:
    // The overlay went (the animation ended, was superseded or the list did not settle).
    void finished();

private:
    struct Settling {
        quint64 generation = 0;
        QString rowID;
        QPointer<QWidget> document;
        QRectF visible;
        QRectF row;
        std::optional<QString> nextID;
        double nextTop = 0;
        QPixmap oldImage;
        Duration startedAt{0};
        int tick = 0;
        bool stillShown = true;
        int tickWhenGone = 0;
    };
    void finish();
    void poll();
    void animate(const Settling& settling, const QPixmap& newImage);
    bool motionAllowed() const;

    Environment m_environment;
    bool m_isRunning = false;
    QPointer<SnapshotOverlay> m_overlay;
    ConcealedWidget m_hiddenClip;
    quint64 m_generation = 0;
    std::optional<Settling> m_settling;
    ScheduledTask m_poll;
    Animator m_clock;
};

} // namespace quaymark
