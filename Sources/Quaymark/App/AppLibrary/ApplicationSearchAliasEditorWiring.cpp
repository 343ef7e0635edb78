#include "App/AppLibrary/ApplicationSearchAliasEditorWiring.hpp"

#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchAliasEditorWindowService.hpp"

#include <QPointer>

namespace quaymark::ApplicationSearchAliasEditorWiring {

ApplicationSearchAliasEditorWindowService* install(ApplicationDrawerController& drawer, QObject* owner)
{
    ApplicationSearchAliasEditorWindowService::Environment environment;
    environment.setSearchAliasEditorActive = [controller = QPointer<ApplicationDrawerController>(&drawer)](bool active) {
        if (!controller)
            return;
        controller->setSearchAliasEditorActive(active);
    };
    environment.owner = [controller = QPointer<ApplicationDrawerController>(&drawer)]() -> const QWidget* {
        return controller ? dynamic_cast<const QWidget*>(controller->drawer().panel()) : nullptr;
    };
    auto* service = new ApplicationSearchAliasEditorWindowService(std::move(environment), owner);
    ApplicationSearchAliasEditorWindowService::setShared(service);
    return service;
}

} // namespace quaymark::ApplicationSearchAliasEditorWiring
