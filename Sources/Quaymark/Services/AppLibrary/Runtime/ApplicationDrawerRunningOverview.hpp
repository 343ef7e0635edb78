#pragma once

#include "Models/AppLibrary/ApplicationDrawerRunningOverviewSnapshot.hpp"
#include "Models/AppLibrary/ApplicationDrawerRuntimeItem.hpp"

#include <QList>
#include <QString>

namespace quaymark {

// The drawer's running section: its group and the subsections of each kind.
namespace ApplicationDrawerRunningOverview {

inline const QString groupID = QStringLiteral("running");
inline const QString programsID = QStringLiteral("running-programs");
inline const QString menuBarID = QStringLiteral("running-menu-bar");
inline const QString helpersID = QStringLiteral("running-helpers");

// The applications of the items of one kind, latest launch first, undated last, then by name.
QList<LaunchpadAppInfo> runtimeApps(const QList<ApplicationDrawerRuntimeItem>& items, ApplicationDrawerRuntimeKind kind);
// The group "running" (programs, then menu-bar applications, then helpers) and a subsection for
// each kind that has items, counted from where its run starts.
ApplicationDrawerRunningOverviewSnapshot makeRunningOverview(const QList<ApplicationDrawerRuntimeItem>& items);

} // namespace ApplicationDrawerRunningOverview

} // namespace quaymark
