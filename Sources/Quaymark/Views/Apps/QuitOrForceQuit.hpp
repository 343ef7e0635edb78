#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

namespace quaymark {

// A quit chosen in a menu or on a hover card: a force quit when one was asked for the application
// (the set read at the choice, not when the item was made), else a normal quit.
template <typename State>
void quitOrForceQuit(State& state, const RunningAppInfo& app)
{
    if (state.forceQuitRequestedAppIDs().contains(app.id))
        state.forceQuit(app);
    else
        state.quit(app);
}

} // namespace quaymark
