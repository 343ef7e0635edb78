// The anchor behind a button reports itself on the next turn, and again after each update.
#include "Views/Finder/FileList/FinderDrawerButtonAnchorView.hpp"

#include "Support/Menus/ActionMenuView.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark {
namespace anchor_view_tests {

TEST(FinderDrawerButtonAnchorView, ReportsItselfOnTheNextTurnAndAfterEveryUpdate)
{
    QWidget window;
    QList<QWidget*> first;
    QList<QWidget*> second;
    auto* anchor = new FinderDrawerButtonAnchorView([&](QWidget* view) { first.append(view); }, &window);
    EXPECT_TRUE(first.isEmpty()) << "not while it is being made";
    QCoreApplication::processEvents();
    EXPECT_EQ(first, QList<QWidget*>{anchor});
    anchor->update([&](QWidget* view) { second.append(view); });
    EXPECT_TRUE(second.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(second, QList<QWidget*>{anchor});
    EXPECT_EQ(first.size(), 1) << "the replaced action is not called again";
}

TEST(FinderDrawerButtonAnchorView, AMenuShownFromTheAnchorOpensBelowTheButton)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* slot = new QWidget(&window);
    auto* stack = new QStackedLayout(slot);
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* button = new QPushButton(QStringLiteral("Open"), slot);
    QWidget* resolved = nullptr;
    auto* anchor = new FinderDrawerButtonAnchorView([&](QWidget* view) { resolved = view; }, slot);
    stack->addWidget(button);
    stack->addWidget(anchor);
    layout->addWidget(slot);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolved != nullptr; }, 5000));
    EXPECT_EQ(resolved->geometry(), button->geometry()) << "the anchor takes the button's frame";
    ActionMenu menu;
    menu.items.append(ActionMenuItem::action(QStringLiteral("Preview"), [] {}));
    ActionMenuView::popUp(menu, resolved);
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 5000));
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_EQ(shown->pos().y(), resolved->mapToGlobal(QPoint(0, resolved->height() + 4)).y());
    shown->close();
}

} // namespace anchor_view_tests
} // namespace quaymark
