#pragma once

#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeEnvironment.hpp"

#include <QUrl>

#include <optional>

namespace quaymark {

// The application that started a helper: a regular application of the same user, from another
// bundle, found through the process table.
class ApplicationDrawerParentProcessOwnerResolver {
public:
    ApplicationDrawerParentProcessOwnerResolver() = delete;

    static std::optional<QUrl> ownerApplicationURL(const platform::RunningApplication& application,
                                                   const ApplicationDrawerRuntimeEnvironment& environment);
};

} // namespace quaymark
