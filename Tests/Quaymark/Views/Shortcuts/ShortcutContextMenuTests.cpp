#include "Quaymark/Services/Shortcuts/ShortcutTestState.hpp"

#include "Services/Shortcuts/DrawerShortcuts.hpp"
#include "Services/Shortcuts/ShortcutActions.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Views/Shortcuts/ShortcutContextMenu.hpp"

#include <gtest/gtest.h>

// The shortcut tile's menu: its items and check marks per class of shortcut, and what choosing
// the placements does.

using namespace quaymark;

namespace {

// The menu as one line: titles, "-" for a separator, "[x]"/"[ ]" for toggles, submenus in braces.
QString shortcutMenuOutline(const ActionMenu& menu)
{
    QStringList parts;
    for (const ActionMenuItem& item : menu.items) {
        if (item.isSeparator)
            parts.append(QStringLiteral("-"));
        else if (item.submenu)
            parts.append(item.submenu->title + QStringLiteral("{") + shortcutMenuOutline(*item.submenu) + QStringLiteral("}"));
        else if (item.checkable)
            parts.append((item.checked ? QStringLiteral("[x]") : QStringLiteral("[ ]")) + item.title);
        else
            parts.append(item.title);
    }
    return parts.join(u'|');
}

const ActionMenuItem* findShortcutMenuItem(const ActionMenu& menu, const QString& title)
{
    for (const ActionMenuItem& item : menu.items) {
        if (item.title == title)
            return &item;
        if (item.submenu)
            if (const ActionMenuItem* inner = findShortcutMenuItem(*item.submenu, title))
                return inner;
    }
    return nullptr;
}

ShortcutItem menuTestShortcut(const QString& value, ShortcutKind kind = ShortcutKind::scheme)
{
    ShortcutItem item = letterShortcut('V', value);
    item.kind = kind;
    return item;
}

TEST(ShortcutContextMenu, ItemsAndChecksFollowTheShortcutsClassAndPlacement)
{
    const QString options = QStringLiteral("Options{[x]Keep in Dock|[ ]Pin in Quick Apps");
    const QString pinnedOptions = QStringLiteral("Options{[ ]Keep in Dock|[x]Pin in Quick Apps");
    struct Case {
        const char* name;
        ShortcutItem shortcut;
        bool pinned;
        QString expected;
    };
    const Case cases[] = {
        {"web address", menuTestShortcut(QStringLiteral("https://example.org"), ShortcutKind::url), false,
         "Edit|Delete|-|" + options + "}|-|New Shortcut"},
        {"URL scheme", menuTestShortcut(QStringLiteral("mailto:someone@example.org")), false,
         "Edit|Delete|-|" + options + "}|-|New Shortcut"},
        {"path with a tilde, missing", menuTestShortcut(QStringLiteral("~/No Such Folder")), false,
         "Edit|Delete|-|" + options + "|-|Show in Finder}|-|New Shortcut"},
        {"file URL", menuTestShortcut(QStringLiteral("file:///tmp")), false,
         "Edit|Delete|-|" + options + "|-|Show in Finder}|-|New Shortcut"},
        {"absolute path, pinned", menuTestShortcut(QStringLiteral("/opt/Editor/editor.desktop"), ShortcutKind::app), true,
         "Edit|Delete|-|" + pinnedOptions + "|-|Show in Finder}|-|New Shortcut"},
        {"the Trash: no Edit", TrashShortcut::item(), false, "Delete|-|" + options + "}|-|New Shortcut"},
        {"a drawer shortcut", DrawerShortcuts::item(DrawerShortcutKind::settings), false,
         "Edit|Delete|-|" + options + "}|-|New Shortcut"},
    };
    for (const Case& c : cases) {
        ShortcutTestState state;
        state.m_settings.shortcuts = {c.shortcut};
        if (c.pinned)
            state.m_uncommon = {c.shortcut.id};
        const auto actions = std::make_shared<ShortcutActions>(state, ShortcutActionsEnvironment{});
        EXPECT_EQ(shortcutMenuOutline(ShortcutContextMenu::make(c.shortcut, actions)), c.expected) << c.name;
    }
}

TEST(ShortcutContextMenu, PlacementItemsMoveOrDeleteAndTheWebMenuOffersTheSame)
{
    struct Case {
        const char* name;
        bool web;       // the window-preview drawer's menu instead of the tile's
        bool pinned;    // before
        const char* choice;
        bool stored;    // after
        bool pinnedAfter;
    };
    const Case cases[] = {
        {"tile: pin", false, false, "Pin in Quick Apps", true, true},
        {"tile: keep off deletes", false, false, "Keep in Dock", false, false},
        {"web menu: pin", true, false, "Pin in Quick Apps", true, true},
        {"web menu: keep a pinned one", true, true, "Keep in Dock", true, false},
        {"web menu: unpin deletes", true, true, "Pin in Quick Apps", false, false},
        {"web menu: keep off deletes", true, false, "Keep in Dock", false, false},
    };
    for (const Case& c : cases) {
        ShortcutTestState state;
        const ShortcutItem shortcut = menuTestShortcut(QStringLiteral("https://example.org"), ShortcutKind::url);
        state.m_settings.shortcuts = {shortcut};
        if (c.pinned)
            state.m_uncommon = {shortcut.id};
        const auto actions = std::make_shared<ShortcutActions>(state, ShortcutActionsEnvironment{});
        const ActionMenu menu = c.web ? ShortcutContextMenu::webShortcutDrawerMenu(shortcut, actions)
                                      : ShortcutContextMenu::make(shortcut, actions);
        const ActionMenuItem* item = findShortcutMenuItem(menu, QString::fromLatin1(c.choice));
        ASSERT_TRUE(item && item->run) << c.name;
        item->run();
        EXPECT_EQ(!state.settings().shortcuts.isEmpty(), c.stored) << c.name;
        EXPECT_EQ(state.uncommonShortcutIDs().contains(shortcut.id), c.pinnedAfter) << c.name;
    }
}

TEST(ShortcutContextMenu, ItemsDoNothingOnceTheActionsAreGone)
{
    ShortcutTestState state;
    const ShortcutItem shortcut = menuTestShortcut(QStringLiteral("https://example.org"), ShortcutKind::url);
    state.m_settings.shortcuts = {shortcut};
    auto actions = std::make_shared<ShortcutActions>(state, ShortcutActionsEnvironment{});
    const ActionMenu menu = ShortcutContextMenu::make(shortcut, actions);
    actions.reset();
    findShortcutMenuItem(menu, QStringLiteral("Delete"))->run();
    EXPECT_EQ(state.settings().shortcuts.size(), 1);
}

} // namespace
