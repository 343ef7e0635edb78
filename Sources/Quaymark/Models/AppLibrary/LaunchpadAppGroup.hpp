#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include <QList>
#include <QString>

namespace quaymark {

// A titled group of applications.
struct LaunchpadAppGroup {
    QString id;
    QString title;
    QList<LaunchpadAppInfo> apps;
    bool isTimeBased = false;

    bool operator==(const LaunchpadAppGroup& other) const = default;
};

} // namespace quaymark
