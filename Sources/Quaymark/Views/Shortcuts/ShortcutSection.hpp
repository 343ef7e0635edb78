#pragma once

// The two places of the user's shortcuts and the gap of an application dragged in from the
// application drawer, shared with the drags' controller below the views.
#include "Models/Shortcuts/LaunchpadShortcutShadow.hpp"
#include "Models/Shortcuts/ShortcutSection.hpp"
