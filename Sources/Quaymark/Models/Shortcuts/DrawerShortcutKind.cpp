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

std::optional<DrawerShortcutKind> drawerShortcutKindFromRaw(const QString& raw)
{
    for (auto kind : {DrawerShortcutKind::settings, DrawerShortcutKind::finder, DrawerShortcutKind::application}) {
        if (toRaw(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

} // namespace quaymark
