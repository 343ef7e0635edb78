#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include <optional>

namespace quaymark {

// The date by which an application counts as recent: its last use, else its installation.
inline std::optional<QDateTime> recentDate(const LaunchpadAppInfo& app)
{
    if (app.lastUsedAt)
        return app.lastUsedAt;
    return app.installedAt;
}

} // namespace quaymark
