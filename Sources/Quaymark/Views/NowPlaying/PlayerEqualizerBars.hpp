#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace quaymark {

class WindowVisibilityProbe;

// Three pink bars that pump out of phase while a player plays. They move only while their window
// can be seen; hidden or covered, they drop to rest at once.
class PlayerEqualizerBars : public QWidget {
    Q_OBJECT
public:
    static constexpr double barWidth = 2.5;
    static constexpr double barSpacing = 2;
    static constexpr double barHeight = 12;
    static constexpr double restScale = 0.35;
    static constexpr double halfPeriodSeconds = 0.45;
    static constexpr double phaseStepSeconds = 0.15;

    explicit PlayerEqualizerBars(QWidget* parent = nullptr);

    bool isAnimating() const { return m_isAnimating; }
    bool isWindowVisible() const { return m_isWindowVisible; }
    // The window became visible (true) or hidden or covered (false).
    void setWindowVisible(bool visible);

    // The vertical scale of bar `index` `seconds` after the animation started; the rest scale
    // while it does not run.
    static double barScale(int index, double seconds, bool animating);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isAnimating = false;
    bool m_isWindowVisible = false;
    QElapsedTimer m_started;
    QTimer m_frames;
    WindowVisibilityProbe* m_probe = nullptr;
};

} // namespace quaymark
