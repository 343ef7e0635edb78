#pragma once

class QWidget;

namespace quaymark {

class FinderDrawerController;
class QuaymarkConfigurationStore;

// The tag editor as the program reaches it: the window service over the Finder drawer (its
// external-window count) and the custom tags of the configuration, and the drawer content's
// "New Tag" and "Manage Tags" actions.
namespace FinderDrawerTagEditorWiring {

// Makes the program's tag editor service, owned by the controller.
void install(FinderDrawerController& finder, QuaymarkConfigurationStore* store = nullptr);
// Adds the two tag actions to the content's context menu; returns the content.
QWidget* addTagActions(QWidget* content);
// What the actions run.
void openCreate();
void openManage();

} // namespace FinderDrawerTagEditorWiring

} // namespace quaymark
