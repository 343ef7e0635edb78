#pragma once

#include <QString>

#include <optional>

namespace quaymark {

// The application carried by a drag out of the application drawer.
struct LaunchpadAppDragPayload {
    QString id;
    QString name;
    std::optional<QString> bundleIdentifier;
    QString appPath; // the standardised path of the application's entry

    bool operator==(const LaunchpadAppDragPayload&) const = default;
};

} // namespace quaymark
