#pragma once

#include "Foundation/Clock.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/BackingStoreFrame.hpp"

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <memory>

namespace quaymark {

class Scheduler;

// The busy ring: a faint full track and an arc over 72 % of it that turns once every 1.6 s,
// linearly and without end, on the injected scheduler. It turns while it is shown (whatever the
// reduce-motion setting), one frame every kFrameInterval, each showing the arc at the nearest of
// kFrameSteps turns (drawn once per size, scale and colour, and shared by every ring of the program) and repainting only the ring's own
// pixels, straight into the window's store where it can (BackingStoreFrame); it stops when hidden
// and starts again from angle 0 when shown again; a restart while it turns keeps the angle. Every ring turning on one scheduler takes its frames
// from one shared timer, so rings started at different times repaint in the same pass of their
// window. Main thread.
class BusySpinnerView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTrackLineWidth = 0.8;
    static constexpr double kArcLineWidth = 1.1;
    static constexpr double kArcEnd = 0.72; // of the ring, from its start
    static constexpr double kTurnSeconds = 1.6;
    // 12.5 frames a second (20 a turn, so each turn ends on a frame): a ring this small moves its
    // arc's ends under two pixels a frame. Each frame is a wake-up and a write to the display
    // server, which is most of what a shown panel with a turning ring costs while nothing else changes.
    static constexpr Duration kFrameInterval = Duration(80);
    static constexpr int kFrameSteps = 20;
    static_assert(kFrameInterval.count() * kFrameSteps == qint64(kTurnSeconds * 1000), "a turn ends on a frame");

    BusySpinnerView(Scheduler& scheduler, bool forcesDarkAppearance, QWidget* parent = nullptr);
    ~BusySpinnerView() override;

    bool forcesDarkAppearance() const { return m_forcesDarkAppearance; }
    // Starts the turn unless it already runs.
    void startAnimating();
    bool isAnimating() const { return m_turning; }
    // The arc's angle at the last frame, in radians (0 to 2 pi).
    double angle() const { return m_angle; }
    // The step of the turn the ring shows for `angle` (0 to kFrameSteps - 1).
    static int stepOf(double angle);
    // How many frames went straight into the window's store (for tests).
    int directFrames() const { return m_direct.directFrames(); }
    // How many ring images were drawn so far by every spinner of the program (for tests): rings
    // of the same size, scale and colours share theirs.
    static int ringDrawings();
    // The ring's square: centred, the smaller side, inset by half the arc's line width.
    static QRectF ringRect(const QSizeF& bounds);
    // The stroke colours in the environment the spinner draws in (the dark one when forced).
    QuaymarkColorEnvironment environment() const;
    static QColor trackColor(const QuaymarkColorEnvironment& environment);
    static QColor arcColor(const QuaymarkColorEnvironment& environment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class BusySpinnerFrames;
    void stopAnimating();
    // Moves the arc to where the turn stands at `now` and repaints the ring.
    void frame(Duration now);
    double angleAt(Duration now) const;
    // Draws the ring at its current step in the widget's coordinates; the colours are looked up
    // again when asked (a regular paint), else the last ones serve.
    void paintRing(QPainter& painter, bool resolveColours);
    const QImage& ringImage(int step, qreal ratio, bool resolveColours);

    Scheduler& m_scheduler;
    bool m_forcesDarkAppearance;
    bool m_turning = false;
    Duration m_startedAt{0};
    double m_angle = 0;
    int m_shownStep = -1;
    // Out of sight: off the frame timer until a regular paint shows it again.
    bool m_waitsToShow = false;
    BackingStoreFrame m_direct{this};
    // The size, scale and pair of colours of the ring images last drawn with.
    QSize m_ringSize;
    qreal m_ringRatio = 0;
    QRgb m_ringTrack = 0;
    QRgb m_ringArc = 0;
};

// Marks a busy item: the ring alone (12 x 12) or, on a dark plate, a 13 x 13 ring in the dark
// appearance centred on a 22 x 22 circle of black at 42 %.
class DivedRunningIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlateSide = 22;
    static constexpr int kPlateRingSide = 13;
    static constexpr int kPlainRingSide = 12;
    static constexpr double kPlateOpacity = 0.42;

    DivedRunningIndicator(Scheduler& scheduler, bool onDarkPlate, QWidget* parent = nullptr);

    bool onDarkPlate() const { return m_onDarkPlate; }
    BusySpinnerView* spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_onDarkPlate;
    BusySpinnerView* m_spinner = nullptr;
};

} // namespace quaymark
