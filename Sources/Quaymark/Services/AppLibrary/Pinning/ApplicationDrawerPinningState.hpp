#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

#include "Settings/AppSettings.hpp"

#include <QList>
#include <QSet>
#include <QUuid>

namespace quaymark {

// What the drawer's pinning reads and changes of the central state: the settings with their
// shortcut list, the set of uncommon shortcut ids (the drawer's pinned links), the running
// applications and their kept-in-Dock mark. Every change is saved by the state. The program joins
// it to AppState; tests give an in-memory one. Main thread only.
class ApplicationDrawerPinningState {
public:
    virtual ~ApplicationDrawerPinningState() = default;
    virtual const AppSettings& settings() const = 0;
    virtual void setSettings(AppSettings settings) = 0;
    virtual const QSet<QUuid>& uncommonShortcutIDs() const = 0;
    virtual void setUncommonShortcutIDs(QSet<QUuid> ids) = 0;
    virtual const QList<RunningAppInfo>& runningApps() const = 0;
    virtual void setKeptInDock(bool kept, const RunningAppInfo& app) = 0;
};

} // namespace quaymark
