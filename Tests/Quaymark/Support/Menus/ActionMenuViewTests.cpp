// An action menu as a Qt menu: entries, informational ones disabled, submenus, and handlers that
// live exactly as long as the menu.
#include "Support/Menus/ActionMenuView.hpp"

#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {
namespace action_menu_view_tests {

TEST(ActionMenuView, BuildsEntriesSubmenusAndInformationalEntries)
{
    int opened = 0;
    int nested = 0;
    auto submenu = std::make_shared<ActionMenu>();
    submenu->title = QStringLiteral("Open With");
    submenu->items.append(ActionMenuItem::action(QStringLiteral("Editor"), [&] { ++nested; }));
    submenu->items.append(ActionMenuItem::information(QStringLiteral("Nothing else")));
    ActionMenu model;
    model.items.append(ActionMenuItem::action(QStringLiteral("Open"), [&] { ++opened; }));
    model.items.append(ActionMenuItem::opening(submenu));
    model.addSeparatorIfNeeded();
    model.addSeparatorIfNeeded();
    model.items.append(ActionMenuItem::information(QStringLiteral("Select One Item")));

    std::unique_ptr<QMenu> menu(ActionMenuView::make(model));
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4) << "one separator however often it was asked for";
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Open"));
    EXPECT_TRUE(actions[0]->isEnabled());
    ASSERT_NE(actions[1]->menu(), nullptr);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Open With"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_FALSE(actions[3]->isEnabled());
    EXPECT_TRUE(actions[0]->shortcut().isEmpty());

    actions[0]->trigger();
    const QList<QAction*> inner = actions[1]->menu()->actions();
    ASSERT_EQ(inner.size(), 2);
    inner[0]->trigger();
    EXPECT_FALSE(inner[1]->isEnabled());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(nested, 1);
}

TEST(ActionMenuView, HandlersGoWithTheMenu)
{
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    ActionMenu model;
    model.items.append(ActionMenuItem::action(QStringLiteral("Run"), [held] { ++*held; }));
    held.reset();
    auto* menu = ActionMenuView::make(model);
    model.items.clear();
    ASSERT_FALSE(watch.expired()) << "the menu holds its entries' handlers";
    menu->actions().first()->trigger();
    EXPECT_EQ(*watch.lock(), 1);
    delete menu;
    EXPECT_TRUE(watch.expired()) << "and lets them go with it";
}

} // namespace action_menu_view_tests
} // namespace quaymark
