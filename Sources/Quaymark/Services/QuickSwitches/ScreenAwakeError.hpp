#pragma once

#include "Services/QuickSwitches/VeroVavoroError.hpp"

namespace quaymark {

// Why keep-awake or the cleaning mode could not start: the quick switches' own error.
using ScreenAwakeError = VeroVavoroError;

} // namespace quaymark
