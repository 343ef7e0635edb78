#pragma once

#include "Models/AppLibrary/LaunchpadAppDragPayload.hpp"

#include <QString>

#include <optional>

namespace quaymark {

// What a floating icon drag carries: a dock tile by its tile key, an application by its id (with
// the drawer's payload when it comes from the application drawer), or an item of a reorder zone.
struct IconDragItem {
    enum class Kind { dockTile, quickApp, reorder };
    Kind kind = Kind::dockTile;
    QString key;
    std::optional<LaunchpadAppDragPayload> payload = std::nullopt; // quickApp from the application drawer

    static IconDragItem quickApp(const LaunchpadAppDragPayload& payload)
    {
        return IconDragItem{Kind::quickApp, payload.id, payload};
    }

    bool operator==(const IconDragItem&) const = default;
};

} // namespace quaymark
