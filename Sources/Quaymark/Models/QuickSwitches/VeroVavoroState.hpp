#pragma once

#include <QString>

#include <optional>

namespace quaymark {

// The published state of one quick switch.
struct VeroVavoroState {
    bool isOn = false;
    bool isAvailable = true;
    bool isLoading = true; // a read is under way
    bool isBusy = false;   // a change (or the read before one) is under way
    // False where the user's own desktop has nothing that could act on the switch (no service,
    // no setting, its dock not running): the switch is not offered at all.
    bool isOffered = true;
    QString info;
    std::optional<QString> errorMessage;

    bool operator==(const VeroVavoroState&) const = default;
};

} // namespace quaymark
