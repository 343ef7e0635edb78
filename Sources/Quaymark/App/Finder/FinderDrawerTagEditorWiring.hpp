#pragma once

#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace quaymark {

class FinderDrawerController;
class FinderDrawerView;
class QuaymarkConfigurationStore;
struct FinderDrawerPreviewItem;

// The tag editor as the program reaches it: the window service over the Finder drawer (its
// external-window count), the custom tags of the configuration, the drawer content's "New Tag"
// and "Manage Tags" actions and the tag menu's.
namespace FinderDrawerTagEditorWiring {

// Makes the program's tag editor service, owned by the controller.
void install(FinderDrawerController& finder, QuaymarkConfigurationStore* store = nullptr);
// Adds the two tag actions to the content's context menu; returns the content. The content's
// state is the one a deleted tag leaves at once.
QWidget* addTagActions(QWidget* content);
// The create window; the tag made goes into the catalogue.
void openCreate();
// The same for the tag menu's item: the new tag also goes on the item.
void openCreate(const FinderDrawerPreviewItem& item, const QStringList& currentTags);
// The manage window over the catalogue as it is now.
void openManage();
// Off the catalogue, off the drawer's loaded items at once, then off every file that carries it.
void deleteManagedTag(const QString& name);
// The catalogue, for the tag menu and the tags' colours.
QList<FinderDrawerTagName> customTagNames();
// The drawer content the tag actions were added to, if it is still there.
FinderDrawerView* drawerState();

} // namespace FinderDrawerTagEditorWiring

} // namespace quaymark
