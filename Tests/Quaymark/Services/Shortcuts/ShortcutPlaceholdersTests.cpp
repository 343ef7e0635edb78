// The clean-up of unused shortcuts: only what carries nothing of the user's goes.
#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinning.hpp"
#include "Services/Shortcuts/ShortcutPlaceholders.hpp"

#include "Quaymark/Services/Shortcuts/ShortcutReorderTestState.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::shortcut_drag_test;

namespace {

TEST(ShortcutPlaceholders, OnlyUntouchedEmptyOrBrokenShortcutsAreRemoved)
{
    struct Case {
        const char* name;
        std::function<ShortcutItem()> make;
        bool removed;
    };
    const auto blank = [] { return ShortcutItem::empty(); };
    const QList<Case> cases{
        {"a new blank item", blank, true},
        {"an untitled empty link", [] { ShortcutItem s = letterItem('a'); s.title.clear(); s.value.clear(); return s; }, true},
        {"an empty link with a title of its own (the editor emptied its target)",
         [] { ShortcutItem s = letterItem('a'); s.value.clear(); return s; }, false},
        {"a blank item with an icon of its own",
         [&] { ShortcutItem s = blank(); s.iconImagePath = QStringLiteral("/icons/a.png"); return s; }, false},
        {"a blank item with a text icon", [&] { ShortcutItem s = blank(); s.textIcon = ShortcutTextIcon{}; return s; }, false},
        {"a blank item with a chosen style", [&] { ShortcutItem s = blank(); s.iconStyle = ShortcutIconStyle::text; return s; }, false},
        {"a link of blanks is shown, not empty", [&] { ShortcutItem s = blank(); s.value = QStringLiteral("  "); return s; }, false},
        {"an untitled application of blanks",
         [] { ShortcutItem s = letterItem('a', ShortcutKind::app); s.title = QStringLiteral(" "); s.value = QStringLiteral(" \n"); return s; }, true},
        {"a titled application of blanks",
         [] { ShortcutItem s = letterItem('a', ShortcutKind::app); s.value = QStringLiteral(" "); return s; }, false},
        {"the application drawer's own shortcut",
         [] { ShortcutItem s = letterItem('a', ShortcutKind::app); s.id = ApplicationDrawerPinning::drawerShortcutID; s.title.clear(); s.value = QStringLiteral(" "); return s; }, false},
        {"the settings drawer's shortcut",
         [] { ShortcutItem s = letterItem('a', ShortcutKind::app); s.id = drawerShortcutID(DrawerShortcutKind::settings); s.title.clear(); s.value = QStringLiteral(" "); return s; }, false},
        {"the Finder drawer's shortcut",
         [] { ShortcutItem s = letterItem('a', ShortcutKind::app); s.id = drawerShortcutID(DrawerShortcutKind::finder); s.title.clear(); s.value = QStringLiteral("\n"); return s; }, false},
        {"an ordinary application", [] { return letterItem('a', ShortcutKind::app); }, false},
    };
    for (const Case& c : cases) {
        AppSettings settings;
        settings.shortcuts = {letterItem('x'), c.make(), letterItem('y')};
        const bool changed = ShortcutPlaceholders::removeUnusedShortcuts(settings);
        EXPECT_EQ(changed, c.removed) << c.name;
        EXPECT_EQ(settings.shortcuts.size(), c.removed ? 2 : 3) << c.name;
        EXPECT_EQ(settings.shortcuts.first().title, QStringLiteral("x")) << c.name;
        EXPECT_EQ(settings.shortcuts.last().title, QStringLiteral("y")) << c.name << ": the order of the rest is kept";
    }
}

} // namespace
