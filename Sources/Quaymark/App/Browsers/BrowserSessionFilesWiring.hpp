#pragma once

#include "Platform/Platform.hpp"

#include <memory>

namespace quaymark {

class BrowserSessionTabLookup;
class BrowserTabChangeFollower;
namespace platform {
class FileEvents;
} // namespace platform

// The user's browsers' session files under the home folder, read for the addresses of tabs the
// accessibility tree shows without one; none on the simulated desktop, whose browsers are not the
// user's.
namespace BrowserSessionFilesWiring {

std::shared_ptr<BrowserSessionTabLookup> make(const platform::Platform& platform);
// What tells the running browsers' tab changes there (their trees' events, their session
// files' writes); none on the simulated desktop, whose tabs are read on the tick.
std::shared_ptr<BrowserTabChangeFollower> makeTabChangeFollower(const platform::Platform& platform,
                                                                std::shared_ptr<platform::FileEvents> fileEvents);

} // namespace BrowserSessionFilesWiring

} // namespace quaymark
