#include "Views/Shortcuts/ShortcutClass.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Services/WebPreviews/WebShortcutPreview.hpp"
#include "Shortcuts/ShortcutKind.hpp"

namespace quaymark::ShortcutClasses {

namespace {

constexpr DrawerShortcutKind allDrawerKinds[] = {DrawerShortcutKind::settings, DrawerShortcutKind::finder,
                                                 DrawerShortcutKind::application};

QString upperID(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QUuid drawerShortcutID(DrawerShortcutKind kind)
{
    switch (kind) {
    case DrawerShortcutKind::settings: return QUuid(QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F00"));
    case DrawerShortcutKind::finder: return QUuid(QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F01"));
    case DrawerShortcutKind::application: return QUuid(QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F02"));
    }
    return {};
}

QString drawerShortcutValue(DrawerShortcutKind kind)
{
    return QStringLiteral("quaymark://drawer/") + toRaw(kind);
}

QString drawerTitle(DrawerShortcutKind kind)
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

std::optional<DrawerShortcutKind> drawerKind(const ShortcutItem& shortcut)
{
    for (const DrawerShortcutKind kind : allDrawerKinds)
        if (shortcut.id == drawerShortcutID(kind) || shortcut.value == drawerShortcutValue(kind))
            return kind;
    return std::nullopt;
}

bool isBlank(const ShortcutItem& shortcut)
{
    return shortcut.value.trimmed().isEmpty();
}

bool isLinkShortcut(const ShortcutItem& shortcut)
{
    return shortcut.kind == ShortcutKind::scheme && !TrashShortcut::isTrashShortcut(shortcut) && !drawerKind(shortcut)
        && !isBlank(shortcut);
}

ShortcutClass classify(const ShortcutItem& shortcut, const FileTargetReader& fileURL)
{
    if (TrashShortcut::isTrashShortcut(shortcut))
        return ShortcutClass::trash;
    if (drawerKind(shortcut))
        return ShortcutClass::drawer;
    if (fileURL && fileURL(shortcut))
        return ShortcutClass::fileOrFolder;
    if (shortcut.kind == ShortcutKind::url) {
        if (const auto url = ShortcutKinds::webURL(shortcut.value);
            url && WebShortcutPreview::host(url->toString()))
            return ShortcutClass::web;
    }
    if (isLinkShortcut(shortcut))
        return ShortcutClass::link;
    return ShortcutClass::plain;
}

QString displayTitle(const ShortcutItem& shortcut)
{
    if (const auto kind = drawerKind(shortcut))
        return drawerTitle(*kind);
    if (TrashShortcut::isTrashShortcut(shortcut))
        return QuaymarkL10n::string(QStringLiteral("trash.shortcut.title"), QStringLiteral("Quick Trash"));
    return shortcut.title;
}

std::optional<QString> defaultLetterIconTitle(const ShortcutItem& shortcut)
{
    const QString symbol = shortcut.symbolName.trimmed();
    if (symbol.isEmpty())
        return shortcut.title;
    if (symbol == QStringLiteral("plus") && (!shortcut.iconImagePath || shortcut.iconImagePath->trimmed().isEmpty()))
        return shortcut.title;
    return std::nullopt;
}

QString hoverKey(const QUuid& id)
{
    return QStringLiteral("shortcut:") + upperID(id);
}

QString finderLinkDrawerID(const QUuid& id)
{
    return QStringLiteral("finder.link.") + upperID(id);
}

QString previewAppID(const QUuid& id, bool web)
{
    return (web ? QStringLiteral("quaymark.website.") : QStringLiteral("quaymark.link.")) + upperID(id);
}

} // namespace quaymark::ShortcutClasses
