#pragma once

#include <QUuid>

#include <functional>

class QObject;

namespace quaymark {

class AppState;
class PanelController;
class QuaymarkConfigurationStore;
class ShortcutEditorWindowService;

// The shortcut editor in the started program: one service over the central state, the icon
// folder beside the configuration and the main panel's screen, and the commands the menus call.
namespace ShortcutEditorWiring {

ShortcutEditorWindowService* install(AppState& state, QuaymarkConfigurationStore& configuration, PanelController* panel,
                                     QObject* owner);

// Open the editor once the menu that asked has closed (a closing menu would take the keyboard
// focus with it); nothing before install().
void openNew(bool isUncommon = false);
void openEditor(const QUuid& shortcutID);
// The commands as the menus take them.
std::function<void()> newShortcutCommand(bool isUncommon = false);

} // namespace ShortcutEditorWiring

} // namespace quaymark
