#pragma once

#include "Services/Permissions/PermissionReadingExecutor.hpp"
#include "Services/WindowPreviews/WindowCaptureProvider.hpp"

namespace quaymark::testing {

// The tests' stand-ins for the program's worker executors: the work runs and its result is
// delivered at once, on the caller's thread.
template <class Reading>
PermissionReadingExecutor<Reading> inlineReadings()
{
    return [](QObject*, std::function<Reading()> read, std::function<void(Reading)> deliver) { deliver(read()); };
}

inline WindowCaptureProvider::Executor inlineCaptures()
{
    return [](std::function<void()> work, std::function<void()> resume) {
        work();
        resume();
    };
}

} // namespace quaymark::testing
