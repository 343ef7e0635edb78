#pragma once

#include "Services/Permissions/PermissionFlowPresentation.hpp"

#include <QString>

#include <optional>

namespace quaymark {

struct SettingsPermissionGuidanceContent {
    QString text;
    bool operator==(const SettingsPermissionGuidanceContent&) const = default;
};

// Whether the permission page shows its introduction or a flow's guidance card.
class SettingsPermissionGuidancePolicy {
public:
    // True without a presentation or when it has nothing missing or waiting for a restart.
    static bool showsIntro(const std::optional<PermissionFlowPresentation>& presentation);
    // "To use <feature>, enable the permissions outlined in blue."; none when the intro shows.
    static std::optional<SettingsPermissionGuidanceContent> content(const std::optional<PermissionFlowPresentation>& presentation);
};

} // namespace quaymark
