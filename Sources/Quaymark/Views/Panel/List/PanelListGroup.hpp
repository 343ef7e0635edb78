#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QString>

#include <optional>

namespace quaymark {

// One group of the vertical list: a window of an application ("w:" + window key) or a whole
// application ("a:" + application id). The same ids name the saved group order, the filter-bar
// segments and the header anchors.
struct PanelListGroup {
    QString id;
    QString appID;
    std::optional<WindowInfo> window;
    bool isPrivate = false;
    bool hasContent = false;
    QString help;

    bool operator==(const PanelListGroup&) const = default;
};

} // namespace quaymark
