#pragma once

#include "Models/AppLibrary/ApplicationDrawerGridApp.hpp"

#include <QList>

namespace quaymark {

// One section of the application drawer; id is the key of its grid.
struct ApplicationDrawerSection {
    enum class Role { pinned, recent, all, search, running };

    QString id;
    QString title;
    Role role = Role::all;
    QList<LaunchpadAppInfo> apps;
    QList<ApplicationDrawerGridSubsectionInfo> subsections;

    bool operator==(const ApplicationDrawerSection& other) const = default;
};

} // namespace quaymark
