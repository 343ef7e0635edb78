#pragma once

#include "Platform/Platform.hpp"

namespace quaymark::platform {

// Installs a set as the process-wide one for its own lifetime: the shared set is empty again
// once it goes, so nothing of the set outlives its owner (the program's main, before the
// application object goes).
class SharedPlatformScope {
public:
    explicit SharedPlatformScope(Platform platform) { Platform::installShared(std::move(platform)); }
    ~SharedPlatformScope() { Platform::installShared({}); }
    SharedPlatformScope(const SharedPlatformScope&) = delete;
    SharedPlatformScope& operator=(const SharedPlatformScope&) = delete;
};

} // namespace quaymark::platform
