#include "Services/Shortcuts/ShortcutAppInsertion.hpp"

#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Shortcuts/ShortcutPlaceholders.hpp"
#include "Services/Shortcuts/ShortcutSectionRules.hpp"

#include <algorithm>

namespace quaymark {

namespace {

std::optional<qsizetype> indexOfID(const QList<ShortcutItem>& shortcuts, const QUuid& id)
{
    for (qsizetype i = 0; i < shortcuts.size(); ++i)
        if (shortcuts[i].id == id)
            return i;
    return std::nullopt;
}

} // namespace

std::optional<ShortcutItem> ShortcutAppInsertion::shortcut(const LaunchpadAppDragPayload& payload,
                                                           const AppSettings& settings, const QString& home)
{
    if (const std::optional<QUuid> linked = DrawerLinkApp::shortcutID(payload.id)) {
        const std::optional<qsizetype> index = indexOfID(settings.shortcuts, *linked);
        if (!index)
            return std::nullopt;
        return settings.shortcuts[*index];
    }
    const QString name = payload.name.trimmed();
    const QString path = payload.appPath.trimmed();
    if (name.isEmpty() || path.isEmpty())
        return std::nullopt;
    if (const auto existing = DrawerLinkApp::shortcutIndex(settings.shortcuts, UnifiedDockOrder::normalizedAppPath(path), home))
        return settings.shortcuts[*existing];
    ShortcutItem item;
    item.id = QUuid::createUuid();
    item.title = name;
    item.value = path;
    item.kind = ShortcutKind::app;
    item.symbolName = QStringLiteral("app.fill");
    return item;
}

bool ShortcutAppInsertion::isExisting(const ShortcutItem& shortcut, const AppSettings& settings)
{
    return indexOfID(settings.shortcuts, shortcut.id).has_value();
}

void ShortcutAppInsertion::insert(ShortcutReorderState& state, const ShortcutItem& shortcut, const Placement& placement,
                                  const std::function<qsizetype(const QList<ShortcutItem>&)>& fallbackIndex)
{
    AppSettings settings = state.settings();
    ShortcutPlaceholders::removeUnusedShortcuts(settings);
    settings.shortcuts.removeIf([&](const ShortcutItem& item) { return item.id == shortcut.id; });
    qsizetype index = -1;
    if (placement.targetID)
        if (const auto target = indexOfID(settings.shortcuts, *placement.targetID))
            index = *target + (placement.insertAfterTarget ? 1 : 0);
    if (index < 0)
        index = fallbackIndex ? fallbackIndex(settings.shortcuts) : settings.shortcuts.size();
    settings.shortcuts.insert(std::clamp<qsizetype>(index, 0, settings.shortcuts.size()), shortcut);
    if (settings != state.settings())
        state.setSettings(std::move(settings));
    const bool uncommon = placement.section == ShortcutSection::uncommon;
    if (state.uncommonShortcutIDs().contains(shortcut.id) != uncommon)
        state.setShortcutUncommon(uncommon, shortcut.id);
}

std::optional<QString> ShortcutAppInsertion::addQuickApp(ShortcutReorderState& state, const LaunchpadAppDragPayload& payload,
                                                         const QString& home)
{
    const std::optional<ShortcutItem> made = shortcut(payload, state.settings(), home);
    if (!made)
        return std::nullopt;
    const bool linked = DrawerLinkApp::shortcutID(payload.id).has_value();
    if (!linked && isExisting(*made, state.settings())) {
        // Already pinned: a row shortcut keeps its place, a drawer link comes to the row.
        if (state.uncommonShortcutIDs().contains(made->id))
            state.setShortcutUncommon(false, made->id);
        return UnifiedDockOrder::shortcutKey(made->id);
    }
    const QSet<QUuid> uncommon = state.uncommonShortcutIDs();
    insert(state, *made, Placement{}, [&](const QList<ShortcutItem>& cleaned) {
        QSet<QUuid> others = uncommon;
        others.remove(made->id);
        return ShortcutSectionRules::sectionEndInsertIndex(ShortcutSection::common, cleaned, others);
    });
    return UnifiedDockOrder::shortcutKey(made->id);
}

} // namespace quaymark
