#pragma once

#include "Foundation/Scheduler.hpp"
#include "Platform/Platform.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"

#include <memory>

namespace quaymark {

class QuaymarkRuntimeStore;

// The application library as the program starts it: over the platform's catalogue, with the
// launch history of the runtime store, watching the catalogue's folders, and a plain refresh
// 2 s after the services started (then the icons of a list that needed no refresh).
namespace ApplicationLibraryStartup {

inline constexpr Duration firstRefreshDelay{2000};

std::unique_ptr<ApplicationLibraryService> start(const platform::Platform& platform, Scheduler& scheduler,
                                                 const QuaymarkRuntimeStore& runtimeStore,
                                                 std::shared_ptr<platform::FileEvents> fileEvents);

} // namespace ApplicationLibraryStartup

} // namespace quaymark
