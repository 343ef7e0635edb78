#include "App/AppLibrary/AppStatePinningState.hpp"

#include "Stores/AppState/AppState.hpp"

namespace quaymark {

const AppSettings& AppStatePinningState::settings() const
{
    return m_state.settings();
}

void AppStatePinningState::setSettings(AppSettings settings)
{
    m_state.setSettings(std::move(settings));
}

const QSet<QUuid>& AppStatePinningState::uncommonShortcutIDs() const
{
    return m_state.uncommonShortcutIDs();
}

void AppStatePinningState::setUncommonShortcutIDs(QSet<QUuid> ids)
{
    m_state.setUncommonShortcutIDs(std::move(ids));
}

const QList<RunningAppInfo>& AppStatePinningState::runningApps() const
{
    return m_state.runningApps();
}

void AppStatePinningState::setKeptInDock(bool kept, const RunningAppInfo& app)
{
    m_state.setKeptInDock(kept, app);
}

} // namespace quaymark
