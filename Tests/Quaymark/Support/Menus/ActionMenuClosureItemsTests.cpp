#include "Support/Menus/ActionMenuView.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <memory>

// The closure items every context menu is built of: the hook that runs before each chosen item
// (the panel's edge protection), live entries, literal titles and the separator rules.

using namespace quaymark;

namespace {

TEST(ActionMenuClosureItems, TheHookRunsBeforeEveryActionAlsoInSubmenus)
{
    QStringList order;
    auto submenu = std::make_shared<ActionMenu>();
    submenu->title = QStringLiteral("Options");
    submenu->items.append(ActionMenuItem::action(QStringLiteral("Inner"), [&] { order.append("inner"); }));
    auto own = std::make_shared<ActionMenu>();
    own->title = QStringLiteral("Own");
    own->beforeEachAction = [&] { order.append("own hook"); };
    own->items.append(ActionMenuItem::action(QStringLiteral("Mine"), [&] { order.append("mine"); }));
    ActionMenu model;
    model.beforeEachAction = [&] { order.append("hook"); };
    model.items.append(ActionMenuItem::action(QStringLiteral("Outer"), [&] { order.append("outer"); }));
    model.items.append(ActionMenuItem::opening(submenu));
    model.items.append(ActionMenuItem::opening(own));

    std::unique_ptr<QMenu> menu(ActionMenuView::make(model));
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->menu()->actions().at(0)->trigger();
    menu->actions().at(2)->menu()->actions().at(0)->trigger();
    EXPECT_EQ(order, (QStringList{"hook", "outer", "hook", "inner", "own hook", "mine"}));
}

TEST(ActionMenuClosureItems, TitlesAreShownLiterallyWithoutMnemonicKeys)
{
    ActionMenu model;
    model.title = QStringLiteral("Tom & Jerry");
    model.items.append(ActionMenuItem::action(QStringLiteral("Privacy & Security"), [] {}));
    std::unique_ptr<QMenu> menu(ActionMenuView::make(model));
    QAction* action = menu->actions().first();
    EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << "an ampersand makes no key";
    EXPECT_EQ(action->iconText(), QStringLiteral("Privacy & Security"));
    EXPECT_TRUE(action->shortcut().isEmpty());
    EXPECT_TRUE(QKeySequence::mnemonic(menu->title()).isEmpty());
}

TEST(ActionMenuClosureItems, LiveEntriesAndLoadingSubmenusGetTheirQtObjects)
{
    QAction* followed = nullptr;
    QMenu* followedIn = nullptr;
    ActionMenu model;
    ActionMenuItem live = ActionMenuItem::information(QStringLiteral("Status"));
    live.follow = [&](QAction* action, QMenu* menu) {
        followed = action;
        followedIn = menu;
    };
    model.items.append(live);
    ActionMenuItem loading;
    loading.makeSubmenu = [](QWidget* parent) { return new QMenu(QStringLiteral("Loading"), parent); };
    model.items.append(loading);
    std::unique_ptr<QMenu> menu(ActionMenuView::make(model));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(followed, menu->actions().at(0));
    EXPECT_EQ(followedIn, menu.get());
    ASSERT_NE(menu->actions().at(1)->menu(), nullptr);
    EXPECT_EQ(menu->actions().at(1)->menu()->title(), QStringLiteral("Loading"));
}

TEST(ActionMenuClosureItems, SeparatorsOnlyBetweenItems)
{
    ActionMenu menu;
    menu.addSeparatorIfNeeded();
    EXPECT_TRUE(menu.items.isEmpty()) << "never first";
    menu.items.append(ActionMenuItem::action(QStringLiteral("A"), [] {}));
    menu.addSeparatorIfNeeded();
    menu.addSeparatorIfNeeded();
    ASSERT_EQ(menu.items.size(), 2) << "never two in a row";
    menu.items.append(ActionMenuItem::separator());
    menu.removeTrailingSeparators();
    ASSERT_EQ(menu.items.size(), 1) << "never last";
    EXPECT_FALSE(menu.items.last().isSeparator);
}

} // namespace
