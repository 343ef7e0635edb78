#pragma once

#include "Models/MountedVolumeInfo.hpp"
#include "Models/RunningAppInfo.hpp"
#include "Models/WindowInfo.hpp"

#include <QList>
#include <QObject>

namespace quaymark {

// What the running-apps views need of the central state: the published running applications and
// volumes, and the activations a row or tile asks for. The central state implements it; views
// change nothing but through these calls.
class RunningAppsState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RunningAppsState() override = default;

    virtual QList<RunningAppInfo> runningApps() const = 0;
    virtual QList<MountedVolumeInfo> mountedVolumes() const = 0;

    // Brings the application forward the way the Dock does.
    virtual void activateLikeDock(const RunningAppInfo& app) = 0;
    virtual void activate(const WindowInfo& window) = 0;

Q_SIGNALS:
    void runningAppsChanged();
    void mountedVolumesChanged();
};

} // namespace quaymark
