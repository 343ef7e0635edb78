#pragma once

#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeEnvironment.hpp"

#include <QDateTime>
#include <QList>

#include <optional>

namespace quaymark {

// The earliest launch of a group of processes: the workspace's date, else the kernel's start time.
class ApplicationProcessLaunchDateResolver {
public:
    ApplicationProcessLaunchDateResolver() = delete;

    static std::optional<QDateTime> resolve(const QList<platform::RunningApplication>& applications,
                                            const ApplicationDrawerRuntimeEnvironment& environment);
};

} // namespace quaymark
