#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include <QDateTime>

namespace quaymark {

namespace ApplicationDrawerNewAppPolicy {

// How long an installed, never used application counts as new.
constexpr qint64 kNewForSeconds = 2592000; // 30 days

// True for an application installed less than 30 days ago (or in the future) and never used,
// unless it belongs to the system.
bool isNew(const LaunchpadAppInfo& app, const QDateTime& now);

} // namespace ApplicationDrawerNewAppPolicy

} // namespace quaymark
