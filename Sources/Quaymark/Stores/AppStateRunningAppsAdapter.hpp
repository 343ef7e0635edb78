#pragma once

#include "Views/RunningAppsState.hpp"

namespace quaymark {

class AppState;

// The running-apps views' window on the central state: its published applications and volumes,
// and its activations.
class AppStateRunningAppsAdapter final : public RunningAppsState {
    Q_OBJECT
public:
    explicit AppStateRunningAppsAdapter(AppState& state, QObject* parent = nullptr);

    QList<RunningAppInfo> runningApps() const override;
    QList<MountedVolumeInfo> mountedVolumes() const override;
    void activateLikeDock(const RunningAppInfo& app) override;
    void activate(const WindowInfo& window) override;

private:
    AppState& m_state;
};

} // namespace quaymark
