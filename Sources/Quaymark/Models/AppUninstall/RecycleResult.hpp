#pragma once

#include <QString>

#include <optional>
#include <system_error>

namespace quaymark {

// The outcome of one direct move to the user's Trash.
struct RecycleResult {
    bool isSuccess = false; // nothing is left at the item's path
    QString message;        // the error's localised description; empty on success
    bool isPermissionBlocked = false;
    std::optional<std::error_code> error;

    bool operator==(const RecycleResult& other) const = default;
};

} // namespace quaymark
