#pragma once

#include "Models/AutoQuit/AutoQuitChoice.hpp"

#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// One per-application auto-quit exception as the settings page lists it; `id` is the app key it is
// stored under.
struct AutoQuitApplicationRule {
    QString id;
    QString name;
    std::optional<QString> bundleIdentifier;
    std::optional<QUrl> bundleURL;
    AutoQuitChoice choice = AutoQuitChoice::off;

    bool operator==(const AutoQuitApplicationRule&) const = default;
};

} // namespace quaymark
