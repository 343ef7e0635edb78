#include "App/Finder/FinderDrawerTagEditorWiring.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Finder/Tags/FinderDrawerColorTags.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/Tags/FinderDrawerCustomTagSettings.hpp"
#include "Services/Finder/Tags/FinderDrawerTagWriter.hpp"
#include "Services/Finder/Tags/FinderTaggedFileSearch.hpp"
#include "Views/Finder/Tags/FinderDrawerTagEditorWindowService.hpp"

#include <QAction>
#include <QPointer>
#include <QWidget>

namespace quaymark::FinderDrawerTagEditorWiring {

namespace {

QPointer<QuaymarkConfigurationStore> g_tagEditorStore;

QuaymarkConfigurationStore& tagStore()
{
    return g_tagEditorStore ? *g_tagEditorStore : QuaymarkConfigurationStore::shared();
}

QList<FinderDrawerTagColorChoice> colorChoices()
{
    QList<FinderDrawerTagColorChoice> choices;
    for (const FinderDrawerColorTags::ColorTag& color : FinderDrawerColorTags::all())
        choices.append({FinderDrawerColorTags::localizedName(color.labelNumber), color.labelNumber});
    return choices;
}

} // namespace

void install(FinderDrawerController& finder, QuaymarkConfigurationStore* store)
{
    g_tagEditorStore = store;
    QPointer<FinderDrawerController> controller(&finder);
    FinderDrawerTagEditorWindowService::Environment environment;
    environment.setExternalWindowPresentationActive = [controller](bool active) {
        if (controller)
            controller->setExternalWindowPresentationActive(active);
    };
    environment.drawerFrame = [controller]() -> std::optional<QRectF> {
        if (!controller)
            return std::nullopt;
        const QRectF frame = controller->drawer().frame();
        return frame.isEmpty() ? std::nullopt : std::optional<QRectF>(frame);
    };
    FinderDrawerTagEditorWindowService::setShared(new FinderDrawerTagEditorWindowService(std::move(environment), &finder));
}

void openCreate()
{
    if (FinderDrawerTagEditorWindowService* service = FinderDrawerTagEditorWindowService::shared()) {
        service->openCreate(colorChoices(), FinderDrawerColorTags::all().first().labelNumber,
                            [](const QString& name, int labelNumber) {
                                FinderDrawerCustomTagSettings::add(tagStore(), {name, labelNumber});
                            });
    }
}

void openManage()
{
    FinderDrawerTagEditorWindowService* service = FinderDrawerTagEditorWindowService::shared();
    if (!service)
        return;
    QList<FinderDrawerTagEditorTag> tags;
    for (const FinderDrawerCustomTag& tag : FinderDrawerCustomTagSettings::load(tagStore()))
        tags.append({tag.name, tag.labelNumber});
    service->openManage(
        colorChoices(), tags,
        [](const QString& name) {
            FinderDrawerCustomTagSettings::remove(tagStore(), name);
            // A deleted tag leaves every file that carries it.
            FinderTaggedFileSearch::shared().search(name, [name](const QList<QUrl>& tagged) {
                FinderDrawerTagWriter::shared().removeTag(name, tagged);
            });
        },
        [](const QString& oldName, const QString& newName, int labelNumber) {
            FinderDrawerCustomTagSettings::update(tagStore(), oldName, {newName, labelNumber});
        });
}

QWidget* addTagActions(QWidget* content)
{
    auto* newTag = new QAction(QuaymarkL10n::string(QStringLiteral("finder.tag.new"), QStringLiteral("New Tag")), content);
    newTag->setObjectName(QStringLiteral("finderNewTag"));
    auto* manage = new QAction(QuaymarkL10n::string(QStringLiteral("finder.tag.manage"), QStringLiteral("Manage Tags")), content);
    manage->setObjectName(QStringLiteral("finderManageTags"));
    QObject::connect(newTag, &QAction::triggered, content, [] { openCreate(); });
    QObject::connect(manage, &QAction::triggered, content, [] { openManage(); });
    content->addAction(newTag);
    content->addAction(manage);
    content->setContextMenuPolicy(Qt::ActionsContextMenu);
    return content;
}

} // namespace quaymark::FinderDrawerTagEditorWiring
