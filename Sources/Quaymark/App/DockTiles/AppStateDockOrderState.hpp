#pragma once

#include "Models/AppLibrary/LaunchpadAppDragPayload.hpp"
#include "Services/DockTiles/DockOrderState.hpp"

#include <optional>

namespace quaymark {

class AppState;

// The central state as the dock order sees it: its settings, running and kept applications and
// drawer links, and the two changes a drop makes (keep in Dock, drop the drawer link).
class AppStateDockOrderState final : public DockOrderState {
    Q_OBJECT
public:
    explicit AppStateDockOrderState(AppState& state, QObject* parent = nullptr);

    DockOrderInputs dockOrderInputs() const override;
    void setKeptInDock(bool kept, const RunningAppInfo& app) override;
    bool shortcutSelection(const QString& appPath) const override;
    void toggleShortcut(const QString& title, const QString& appPath, bool isUncommon) override;

    // The drawer links (uncommon application shortcuts) of the application at the path.
    static QList<QUuid> drawerLinks(const DockOrderInputs& inputs, const QString& appPath);

    // An application dropped on the row becomes its tile: the shortcut it already has (a drawer
    // link of it is moved to the row), else a new application shortcut; never a second one. Pins the application (ShortcutAppInsertion::addQuickApp) and answers its tile key; none
    // when no shortcut can be made of the payload.
    std::optional<QString> addQuickApp(const LaunchpadAppDragPayload& payload);

private:
    AppState& m_state;
};

} // namespace quaymark
