#pragma once

#include <QObject>

namespace quaymark {

class ApplicationDrawerController;
class ApplicationSearchAliasEditorWindowService;

namespace ApplicationSearchAliasEditorWiring {

// The program's alias editor (the shared one, owned by `owner`), holding the application drawer
// open while it is shown.
ApplicationSearchAliasEditorWindowService* install(ApplicationDrawerController& drawer, QObject* owner);

} // namespace ApplicationSearchAliasEditorWiring

} // namespace quaymark
