#include "App/Finder/FinderDrawerTagEditorWiring.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Services/Finder/Tags/FinderDrawerColorTags.hpp"
#include "Services/Finder/Tags/FinderDrawerCustomTagSettings.hpp"
#include "Services/Finder/Tags/FinderDrawerTagDeletion.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Views/Finder/Tags/FinderDrawerTagEditorWindowService.hpp"

#include <QAction>
#include <QPointer>
#include <QWidget>

namespace quaymark::FinderDrawerTagEditorWiring {

namespace {

QPointer<QuaymarkConfigurationStore> g_tagEditorStore;
QPointer<FinderDrawerController> g_tagEditorDrawer;
QPointer<FinderDrawerView> g_tagEditorState;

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

// Gray, the colour a new tag starts with.
constexpr int kNewTagLabelNumber = 1;

void openCreateWindow(std::function<void(const QString&, int)> created)
{
    FinderDrawerTagEditorWindowService* service = FinderDrawerTagEditorWindowService::shared();
    if (!service)
        return;
    service->openCreate(colorChoices(), kNewTagLabelNumber, [created = std::move(created)](const QString& name, int labelNumber) {
        if (FinderDrawerCustomTagSettings::add(tagStore(), {name, labelNumber}) && created)
            created(name.trimmed(), labelNumber);
    });
}

} // namespace

void install(FinderDrawerController& finder, QuaymarkConfigurationStore* store)
{
    g_tagEditorStore = store;
    g_tagEditorDrawer = &finder;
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
    openCreateWindow({});
}

void openCreate(const FinderDrawerPreviewItem& item, const QStringList&)
{
    openCreateWindow([item](const QString& name, int labelNumber) {
        if (!g_tagEditorDrawer)
            return;
        // The tags the file holds when the write runs, not those the menu saw.
        if (auto* actions = g_tagEditorDrawer->findChild<FinderDrawerFileActions*>(QStringLiteral("finderDrawerFileActions")))
            actions->applyCreatedTag(item, name, labelNumber);
    });
}

QList<FinderDrawerTagName> customTagNames()
{
    QList<FinderDrawerTagName> names;
    for (const FinderDrawerCustomTag& tag : FinderDrawerCustomTagSettings::load(tagStore()))
        names.append({tag.name, tag.labelNumber});
    return names;
}

void openManage()
{
    FinderDrawerTagEditorWindowService* service = FinderDrawerTagEditorWindowService::shared();
    if (!service)
        return;
    // Read now, as the window shows; the desktop keeps no tag list of its own to add.
    QList<FinderDrawerTagEditorTag> tags;
    QStringList seen;
    for (const FinderDrawerTagName& tag : customTagNames()) {
        if (seen.contains(tag.name))
            continue;
        seen.append(tag.name);
        tags.append({tag.name, tag.labelNumber});
    }
    service->openManage(colorChoices(), tags, [](const QString& name) { deleteManagedTag(name); });
}

void deleteManagedTag(const QString& name)
{
    FinderDrawerCustomTagSettings::remove(tagStore(), name);
    const QString clean = FinderDrawerSystemTags::cleanName(name);
    if (clean.isEmpty())
        return;
    QList<QUrl> loaded;
    if (g_tagEditorState) {
        for (const FinderDrawerFileItem& item : g_tagEditorState->loadedItemsWithTag(clean))
            loaded.append(item.url);
        g_tagEditorState->removeTagFromLoadedModel(clean);
    }
    FinderDrawerTagDeletion::shared().remove(clean, loaded);
}

FinderDrawerView* drawerState()
{
    return g_tagEditorState;
}

QWidget* addTagActions(QWidget* content)
{
    if (auto* view = qobject_cast<FinderDrawerViewWidget*>(content))
        g_tagEditorState = &view->state();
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
