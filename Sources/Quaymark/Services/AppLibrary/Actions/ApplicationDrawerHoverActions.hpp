#pragma once

#include "Models/AppLibrary/ApplicationDrawerHoverAction.hpp"
#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include <QList>

namespace quaymark {

class ApplicationDrawerAppActions;

// The buttons of the drawer's hover bar for one entry: at most one, and destructive. A web link
// with open tabs closes them; a link to an installed application takes that application's; a
// background helper quits after a confirmation; a running application quits. Force quit replaces
// quit once a quit was asked and the program still runs. This program's own entry, and an entry
// with nothing running, get none. Asked on every pointer move over an icon: look-ups only.
namespace ApplicationDrawerHoverActions {

inline const QString quitSymbol = QStringLiteral("power");
inline const QString forceQuitSymbol = QStringLiteral("xmark.octagon.fill");

QList<ApplicationDrawerHoverAction> hoverActions(ApplicationDrawerAppActions& actions, const LaunchpadAppInfo& app);

} // namespace ApplicationDrawerHoverActions

} // namespace quaymark
