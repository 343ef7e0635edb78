#pragma once

#include "Services/Shortcuts/ShortcutReorderState.hpp"

namespace quaymark {

class AppState;

// The central state as the shortcut drags change it.
class AppStateShortcutReorderState final : public ShortcutReorderState {
public:
    explicit AppStateShortcutReorderState(AppState& state) : m_state(state) {}

    const AppSettings& settings() const override;
    void setSettings(AppSettings settings) override;
    const QSet<QUuid>& uncommonShortcutIDs() const override;
    void setShortcutUncommon(bool isUncommon, const QUuid& id) override;

private:
    AppState& m_state;
};

} // namespace quaymark
