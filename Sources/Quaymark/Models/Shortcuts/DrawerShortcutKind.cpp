#include "Models/Shortcuts/DrawerShortcutKind.hpp"

namespace quaymark {

QString toRaw(DrawerShortcutKind kind)
{
    switch (kind) {
    case DrawerShortcutKind::settings: return QStringLiteral("settings");
    case DrawerShortcutKind::finder: return QStringLiteral("finder");
    case DrawerShortcutKind::application: return QStringLiteral("application");
    }
    return {};
}

QUuid drawerShortcutID(DrawerShortcutKind kind)
{
    static const QUuid settings{QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F00")};
    static const QUuid finder{QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F01")};
    static const QUuid application{QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F02")};
    switch (kind) {
    case DrawerShortcutKind::settings: return settings;
    case DrawerShortcutKind::finder: return finder;
    case DrawerShortcutKind::application: return application;
    }
    return {};
}

QString drawerShortcutValue(DrawerShortcutKind kind)
{
    return QStringLiteral("quaymark://drawer/") + toRaw(kind);
}

QString drawerShortcutSymbolName(DrawerShortcutKind kind)
{
    switch (kind) {
    case DrawerShortcutKind::settings: return QStringLiteral("gearshape.fill");
    case DrawerShortcutKind::finder: return QStringLiteral("folder.fill");
    case DrawerShortcutKind::application: return QStringLiteral("square.grid.3x3.fill");
    }
    return {};
}

QString drawerShortcutIconResourceName(DrawerShortcutKind kind)
{
    switch (kind) {
    case DrawerShortcutKind::settings: return QStringLiteral("SettingsDrawer");
    case DrawerShortcutKind::finder: return QStringLiteral("FinderDrawer");
    case DrawerShortcutKind::application: return QStringLiteral("ApplicationDrawer");
    }
    return {};
}

bool isDrawerShortcut(const ShortcutItem& item, DrawerShortcutKind kind)
{
    return item.id == drawerShortcutID(kind) || item.value == drawerShortcutValue(kind);
}

std::optional<DrawerShortcutKind> drawerShortcutKind(const ShortcutItem& item)
{
    for (auto kind : allDrawerShortcutKinds) {
        if (isDrawerShortcut(item, kind))
            return kind;
    }
    return std::nullopt;
}

} // namespace quaymark
