#include "App/DockTiles/AppStateShortcutReorderState.hpp"

#include "Stores/AppState/AppState.hpp"

namespace quaymark {

const AppSettings& AppStateShortcutReorderState::settings() const
{
    return m_state.settings();
}

void AppStateShortcutReorderState::setSettings(AppSettings settings)
{
    m_state.setSettings(std::move(settings));
}

const QSet<QUuid>& AppStateShortcutReorderState::uncommonShortcutIDs() const
{
    return m_state.uncommonShortcutIDs();
}

void AppStateShortcutReorderState::setShortcutUncommon(bool isUncommon, const QUuid& id)
{
    m_state.setShortcutUncommon(isUncommon, id);
}

} // namespace quaymark
