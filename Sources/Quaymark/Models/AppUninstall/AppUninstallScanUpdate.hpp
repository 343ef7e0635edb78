#pragma once

#include "Models/AppUninstall/AppUninstallItem.hpp"
#include "Models/AppUninstall/AppUninstallTarget.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// One step of a scan: the complete list known so far (de-duplicated, pruned, in display order).
struct AppUninstallScanUpdate {
    QList<AppUninstallItem> items;
    QString status; // localised text of the step just finished
    bool isFinished = false;
    // The target as read from its desktop entry (install kind, moved paths, remove command).
    std::optional<AppUninstallTarget> target;

    bool operator==(const AppUninstallScanUpdate& other) const = default;
};

} // namespace quaymark
