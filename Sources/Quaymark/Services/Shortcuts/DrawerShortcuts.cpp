#include "Services/Shortcuts/DrawerShortcuts.hpp"

#include "Support/Shortcuts/DrawerIconResource.hpp"

#include "Foundation/ResourceLocator.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinningState.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Support/Trash/TrashIconProvider.hpp"

#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <algorithm>

namespace quaymark::DrawerShortcuts {

namespace {

std::optional<qsizetype> firstDrawerShortcutIndex(const QList<ShortcutItem>& shortcuts, DrawerShortcutKind kind)
{
    for (qsizetype i = 0; i < shortcuts.size(); ++i)
        if (isDrawerShortcut(shortcuts[i], kind))
            return i;
    return std::nullopt;
}

qsizetype drawerShortcutTrashPosition(const QList<ShortcutItem>& shortcuts)
{
    for (qsizetype i = 0; i < shortcuts.size(); ++i)
        if (TrashShortcut::isTrashShortcut(shortcuts[i]))
            return i;
    return shortcuts.size();
}

QList<QUuid> drawerShortcutListIDs(const QList<ShortcutItem>& shortcuts)
{
    QList<QUuid> result;
    result.reserve(shortcuts.size());
    for (const ShortcutItem& shortcut : shortcuts)
        result.append(shortcut.id);
    return result;
}

} // namespace

QString title(DrawerShortcutKind kind)
{
    switch (kind) {
    case DrawerShortcutKind::settings:
        return QuaymarkL10n::string(QStringLiteral("shortcut.drawer.settings"), QStringLiteral("Quick Settings"));
    case DrawerShortcutKind::finder:
        return QuaymarkL10n::string(QStringLiteral("shortcut.drawer.finder"), QStringLiteral("Dizad Ezozer"));
    case DrawerShortcutKind::application:
        return QuaymarkL10n::string(QStringLiteral("shortcut.drawer.apps"), QStringLiteral("Quick Apps"));
    }
    return {};
}

ShortcutItem item(DrawerShortcutKind kind)
{
    ShortcutItem shortcut;
    shortcut.id = drawerShortcutID(kind);
    shortcut.title = title(kind);
    shortcut.value = drawerShortcutValue(kind);
    shortcut.kind = ShortcutKind::scheme;
    shortcut.symbolName = drawerShortcutSymbolName(kind);
    return shortcut;
}

bool restore(DrawerShortcutKind kind, AppSettings& settings)
{
    QList<ShortcutItem>& shortcuts = settings.shortcuts;
    if (firstDrawerShortcutIndex(shortcuts, kind))
        return false;
    std::optional<qsizetype> index;
    switch (kind) {
    case DrawerShortcutKind::application:
        break;
    case DrawerShortcutKind::finder:
        index = firstDrawerShortcutIndex(shortcuts, DrawerShortcutKind::application);
        break;
    case DrawerShortcutKind::settings:
        index = firstDrawerShortcutIndex(shortcuts, DrawerShortcutKind::finder);
        if (!index)
            index = firstDrawerShortcutIndex(shortcuts, DrawerShortcutKind::application);
        break;
    }
    const qsizetype at = std::clamp<qsizetype>(index.value_or(drawerShortcutTrashPosition(shortcuts)), 0, shortcuts.size());
    shortcuts.insert(at, item(kind));
    return true;
}

bool remove(DrawerShortcutKind kind, AppSettings& settings)
{
    return settings.shortcuts.removeIf([kind](const ShortcutItem& shortcut) { return isDrawerShortcut(shortcut, kind); }) > 0;
}

bool sort(AppSettings& settings)
{
    QList<ShortcutItem>& shortcuts = settings.shortcuts;
    const QList<QUuid> before = drawerShortcutListIDs(shortcuts);
    QList<ShortcutItem> drawers;
    for (const ShortcutItem& shortcut : shortcuts)
        if (drawerShortcutKind(shortcut))
            drawers.append(shortcut);
    std::stable_sort(drawers.begin(), drawers.end(), [](const ShortcutItem& a, const ShortcutItem& b) {
        return int(*drawerShortcutKind(a)) < int(*drawerShortcutKind(b));
    });
    qsizetype next = 0;
    for (ShortcutItem& shortcut : shortcuts)
        if (drawerShortcutKind(shortcut))
            shortcut = drawers[next++];
    return drawerShortcutListIDs(shortcuts) != before;
}

bool isEnabled(DrawerShortcutKind kind, const QuaymarkConfiguration& configuration)
{
    switch (kind) {
    case DrawerShortcutKind::settings: return configuration.settingsDrawerShortcutEnabled;
    case DrawerShortcutKind::finder: return configuration.finderDrawerShortcutEnabled;
    case DrawerShortcutKind::application: return configuration.applicationDrawerShortcutEnabled;
    }
    return false;
}

bool isEnabled(DrawerShortcutKind kind, const QuaymarkConfigurationStore& configuration)
{
    return configuration.withConfiguration([kind](const QuaymarkConfiguration& c) { return isEnabled(kind, c); });
}

void setEnabled(DrawerShortcutKind kind, bool enabled, QuaymarkConfigurationStore& configuration)
{
    configuration.updateConfiguration([kind, enabled](QuaymarkConfiguration& c) {
        switch (kind) {
        case DrawerShortcutKind::settings: c.settingsDrawerShortcutEnabled = enabled; break;
        case DrawerShortcutKind::finder: c.finderDrawerShortcutEnabled = enabled; break;
        case DrawerShortcutKind::application: c.applicationDrawerShortcutEnabled = enabled; break;
        }
    });
}

namespace {

// Applies the preferences of `kinds` to the list; the uncommon set loses every kind that changed.
bool followDrawerPreferences(ApplicationDrawerPinningState& state, std::initializer_list<std::pair<DrawerShortcutKind, bool>> kinds)
{
    AppSettings settings = state.settings();
    QSet<QUuid> uncommon = state.uncommonShortcutIDs();
    bool changed = false;
    bool uncommonChanged = false;
    for (const auto& [kind, enabled] : kinds) {
        if (enabled ? restore(kind, settings) : remove(kind, settings)) {
            changed = true;
            uncommonChanged |= uncommon.remove(drawerShortcutID(kind));
        }
    }
    changed |= sort(settings);
    if (uncommonChanged)
        state.setUncommonShortcutIDs(std::move(uncommon));
    if (changed)
        state.setSettings(std::move(settings));
    return changed;
}

} // namespace

bool syncWithPreferences(ApplicationDrawerPinningState& state, const QuaymarkConfigurationStore& configuration)
{
    const auto enabled = configuration.withConfiguration([](const QuaymarkConfiguration& c) {
        return std::array{isEnabled(DrawerShortcutKind::settings, c), isEnabled(DrawerShortcutKind::finder, c),
                          isEnabled(DrawerShortcutKind::application, c)};
    });
    return followDrawerPreferences(state, {{DrawerShortcutKind::settings, enabled[0]},
                          {DrawerShortcutKind::finder, enabled[1]},
                          {DrawerShortcutKind::application, enabled[2]}});
}

std::optional<QString> iconResourcePath(const QString& name, const QString& resourceDirectory)
{
    return drawerIconResourcePath(name, resourceDirectory);
}

std::optional<QString> iconResourcePath(const QString& name)
{
    return iconResourcePath(name, ResourceLocator::resourceDirectory());
}

std::optional<QImage> drawerImage(DrawerShortcutKind kind, double shortcutIconSize)
{
    const std::optional<QString> path = iconResourcePath(drawerShortcutIconResourceName(kind));
    if (!path)
        return std::nullopt;
    const int side = int(AppSettings::clampedShortcutIconSize(shortcutIconSize));
    const QImage image = QIcon(*path).pixmap(QSize(side, side)).toImage();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> trashImage(int trashItemCount)
{
    return trashItemCount > 0 ? TrashIconProvider::fullShortcutIcon() : TrashIconProvider::emptyShortcutIcon();
}

} // namespace quaymark::DrawerShortcuts
