#include "App/Shortcuts/ShortcutEditorWiring.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "Views/Shortcuts/ShortcutEditorWindowService.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>

#include <memory>

namespace quaymark::ShortcutEditorWiring {

namespace {

// The icon folder's store lives as long as the service that imports through it.
class ShortcutEditorIcons final : public QObject {
public:
    ShortcutEditorIcons(QString folder, QObject* parent) : QObject(parent), store(std::move(folder)) {}
    ShortcutIconStore store;
};

void later(const std::function<void(ShortcutEditorWindowService&)>& command)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [command] {
            if (ShortcutEditorWindowService* service = ShortcutEditorWindowService::shared())
                command(*service);
        },
        Qt::QueuedConnection);
}

} // namespace

ShortcutEditorWindowService* install(AppState& state, QuaymarkConfigurationStore& configuration, PanelController* panel,
                                     QObject* owner)
{
    auto* icons = new ShortcutEditorIcons(configuration.iconsFolder(), owner);
    ShortcutEditorWindowService::Environment environment;
    environment.state = &state;
    environment.icons = &icons->store;
    environment.panelScreen = [panel = QPointer<PanelController>(panel)]() -> std::optional<QuaymarkDisplay> {
        if (!panel)
            return std::nullopt;
        if (std::optional<QuaymarkDisplay> current = panel->currentScreen())
            return current;
        return QuaymarkWindowStyle::screenContaining(panel->restingFrame());
    };
    environment.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    auto* service = new ShortcutEditorWindowService(std::move(environment), owner);
    ShortcutEditorWindowService::setShared(service);
    return service;
}

void openNew(bool isUncommon)
{
    later([isUncommon](ShortcutEditorWindowService& service) { service.openNew(isUncommon); });
}

void openEditor(const QUuid& shortcutID)
{
    later([shortcutID](ShortcutEditorWindowService& service) { service.openEditor(shortcutID); });
}

std::function<void()> newShortcutCommand(bool isUncommon)
{
    return [isUncommon] { openNew(isUncommon); };
}

} // namespace quaymark::ShortcutEditorWiring
