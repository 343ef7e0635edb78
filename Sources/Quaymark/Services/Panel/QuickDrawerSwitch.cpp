#include "Services/Panel/QuickDrawerSwitch.hpp"

namespace quaymark {

namespace {

struct QuickDrawerSwitchState {
    // None until a quick drawer first closes animated (no switch right after launch).
    std::optional<Duration> lastCloseStartedAt;
    // The clock the time was read from; another clock's times mean nothing here.
    const Clock* clock = nullptr;
    const void* drawer = nullptr;
    std::function<void()> finishPendingClose;
};

QuickDrawerSwitchState& quickDrawerSwitchState()
{
    static QuickDrawerSwitchState state;
    return state;
}

} // namespace

void QuickDrawerSwitch::recordClose(const Clock& clock, const void* drawer, std::function<void()> finish)
{
    auto& state = quickDrawerSwitchState();
    state.drawer = drawer;
    state.lastCloseStartedAt = clock.monotonic();
    state.clock = &clock;
    state.finishPendingClose = std::move(finish);
}

bool QuickDrawerSwitch::consumeSwitch(const Clock& clock)
{
    auto& state = quickDrawerSwitchState();
    if (!state.lastCloseStartedAt || state.clock != &clock)
        return false;
    const Duration elapsed = clock.monotonic() - *state.lastCloseStartedAt;
    if (elapsed < Duration(0) || elapsed >= kWindow)
        return false;
    if (auto finish = std::exchange(state.finishPendingClose, {}))
        finish();
    return true;
}

void QuickDrawerSwitch::forget(const void* drawer)
{
    if (drawer && quickDrawerSwitchState().drawer == drawer)
        reset();
}

std::optional<Duration> QuickDrawerSwitch::lastCloseStartedAt()
{
    return quickDrawerSwitchState().lastCloseStartedAt;
}

bool QuickDrawerSwitch::hasPendingFinish()
{
    return static_cast<bool>(quickDrawerSwitchState().finishPendingClose);
}

void QuickDrawerSwitch::reset()
{
    quickDrawerSwitchState() = {};
}

} // namespace quaymark
