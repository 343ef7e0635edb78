#include "Views/RunningAppsList/Rows/RunningStatusLight.hpp"

#include "Stores/AutoQuit/AutoQuitCountdownClock.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quaymark {

RunningStatusLightView::RunningStatusLightView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kWidth, kHeight);
}

void RunningStatusLightView::setState(const RunningStatusLightState& state)
{
    if (state == m_state)
        return;
    m_state = state;
    ++m_redrawRequests;
    update();
}

void RunningStatusLightView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    RunningStatusLightRenderer::draw(painter, m_state, QRectF(rect()));
}

AutoQuitCountdownLight::AutoQuitCountdownLight(AutoQuitCountdownClock* clock,
                                               std::function<RunningStatusLightState()> state, QWidget* parent)
    : RunningStatusLightView(parent)
    , m_clock(clock)
    , m_stateFunction(std::move(state))
{
    if (m_clock)
        connect(m_clock, &AutoQuitCountdownClock::tickChanged, this, &AutoQuitCountdownLight::reevaluate);
    reevaluate();
}

void AutoQuitCountdownLight::reevaluate()
{
    if (m_stateFunction)
        setState(m_stateFunction());
}

} // namespace quaymark
