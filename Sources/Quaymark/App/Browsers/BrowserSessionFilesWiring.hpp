#pragma once

#include "Platform/Platform.hpp"

#include <memory>

namespace quaymark {

class BrowserSessionTabLookup;

// The user's browsers' session files under the home folder, read for the addresses of tabs the
// accessibility tree shows without one; none on the simulated desktop, whose browsers are not the
// user's.
namespace BrowserSessionFilesWiring {

std::shared_ptr<BrowserSessionTabLookup> make(const platform::Platform& platform);

} // namespace BrowserSessionFilesWiring

} // namespace quaymark
