#pragma once

// The hover action records live with the models, where the drawer services read them too.
#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
