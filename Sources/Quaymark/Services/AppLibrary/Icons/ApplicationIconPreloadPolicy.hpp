#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace quaymark {

// The order in which icons are preloaded and what survives a catalogue refresh.
namespace ApplicationIconPreloadPolicy {

// Newest installs first; without an install date last; equal dates by name (numbers by value),
// else the input order.
QList<LaunchpadAppInfo> orderedApps(const QList<LaunchpadAppInfo>& apps);
// id -> icon of every application that has one; a later one of the same id wins.
QHash<QString, QImage> retainedIcons(const QList<LaunchpadAppInfo>& apps);
// The list with the loaded icons given to their applications and the evicted ones taken away;
// everything else unchanged.
QList<LaunchpadAppInfo> applying(const QList<LaunchpadAppInfo>& apps, const QHash<QString, QImage>& icons,
                                 const QStringList& evictedIDs = {});

} // namespace ApplicationIconPreloadPolicy

} // namespace quaymark
