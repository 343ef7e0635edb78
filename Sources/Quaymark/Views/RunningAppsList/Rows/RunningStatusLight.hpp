#pragma once

#include "Models/RunningAppsList/RunningStatusLightState.hpp"
#include "Support/RunningAppsList/RunningStatusLightRenderer.hpp"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

class QPainter;

namespace quaymark {

class AutoQuitCountdownClock;

// One light, 8 x 3 points; redrawn only when a new state differs from the one it shows.
class RunningStatusLightView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 8;
    static constexpr int kHeight = 3;

    explicit RunningStatusLightView(QWidget* parent = nullptr);

    const RunningStatusLightState& state() const { return m_state; }
    void setState(const RunningStatusLightState& state);
    // How many redraws were asked for since the view was made.
    int redrawRequests() const { return m_redrawRequests; }

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RunningStatusLightState m_state = RunningStatusLightState::running();
    int m_redrawRequests = 0;
};

// A light that asks its state function again at each tick of the countdown clock.
class AutoQuitCountdownLight : public RunningStatusLightView {
    Q_OBJECT
public:
    AutoQuitCountdownLight(AutoQuitCountdownClock* clock, std::function<RunningStatusLightState()> state,
                           QWidget* parent = nullptr);

    // Asks the state function now (the clock does it at every tick).
    void reevaluate();

private:
    QPointer<AutoQuitCountdownClock> m_clock;
    std::function<RunningStatusLightState()> m_stateFunction;
};

} // namespace quaymark
