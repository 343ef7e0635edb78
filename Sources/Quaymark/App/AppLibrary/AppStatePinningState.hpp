#pragma once

#include "Services/AppLibrary/Pinning/ApplicationDrawerPinningState.hpp"

namespace quaymark {

class AppState;

// The drawer's pinning state over the central state: reads its values and changes them through
// its setters, which save.
class AppStatePinningState final : public ApplicationDrawerPinningState {
public:
    explicit AppStatePinningState(AppState& state) : m_state(state) {}

    const AppSettings& settings() const override;
    void setSettings(AppSettings settings) override;
    const QSet<QUuid>& uncommonShortcutIDs() const override;
    void setUncommonShortcutIDs(QSet<QUuid> ids) override;
    const QList<RunningAppInfo>& runningApps() const override;
    void setKeptInDock(bool kept, const RunningAppInfo& app) override;

private:
    AppState& m_state;
};

} // namespace quaymark
