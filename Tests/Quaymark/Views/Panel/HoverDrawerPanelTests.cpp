// A drawer's window as events reach it through the window system: Command-comma goes to the
// drawer's settings action and to no view, and a click ends text editing unless it went into a
// text input of a drawer that keeps text focus.
#include "Views/Panel/HoverDrawerPanel.hpp"
#include "Views/Panel/RoundedHoverDrawerClipView.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace quaymark {
namespace {

// Counts the comma key presses a view receives (the modifier keys' own presses aside).
class HoverDrawerPanelKeyCounter final : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Comma)
            ++presses;
        return false;
    }
};

class HoverDrawerPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        field = new QLineEdit;
        button = new QPushButton(QStringLiteral("Button"));
        layout->addWidget(field);
        layout->addWidget(button);
        layout->addStretch();
        panel.setContentView(content);
        panel.setFrame(QRect(100, 100, 300, 400));
        panel.orderFront();
        QCoreApplication::processEvents();
    }
    void click(QWidget* view)
    {
        const QPoint at = view->mapTo(&panel, view->rect().center());
        QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }

    HoverDrawerPanel panel{28};
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
};

TEST_F(HoverDrawerPanelTest, CommandCommaRunsTheSettingsActionAndReachesNoView)
{
    int opened = 0;
    panel.setSettingsShortcutAction([&] { ++opened; });
    field->setFocus();
    HoverDrawerPanelKeyCounter counter;
    field->installEventFilter(&counter);

    QTest::keyClick(panel.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(counter.presses, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);

    // With another modifier the key is the views' own.
    QTest::keyClick(panel.windowHandle(), Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(panel.windowHandle(), Qt::Key_Comma, Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.presses, 2);
    EXPECT_EQ(opened, 1);

    // Without an action the shortcut is still consumed.
    panel.setSettingsShortcutAction({});
    QTest::keyClick(panel.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(counter.presses, 2);
}

TEST_F(HoverDrawerPanelTest, AClickKeepsTextFocusOnlyInATextInputOfADrawerThatPreservesIt)
{
    struct Case {
        const char* name;
        bool preserves;
        bool onField;
        bool fieldKeepsFocus;
    };
    for (const Case c : {Case{"preserving, on the field", true, true, true}, Case{"preserving, elsewhere", true, false, false},
                         Case{"not preserving, on the field", false, true, false}}) {
        SCOPED_TRACE(c.name);
        panel.setPreservesTextInputFocus(c.preserves);
        field->setFocus();
        click(c.onField ? static_cast<QWidget*>(field) : button);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.focusWidget() == field, c.fieldKeepsFocus);
        EXPECT_NE(panel.focusWidget(), button) << "no view but a text input keeps the keyboard";
        if (c.fieldKeepsFocus) {
            EXPECT_TRUE(panel.isKey()) << "made key before the click was handed on";
        }
    }
}

TEST_F(HoverDrawerPanelTest, AButtonClickStillActs)
{
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    button->setFocusPolicy(Qt::StrongFocus);
    click(button);
    EXPECT_EQ(clicks, 1);
}

TEST_F(HoverDrawerPanelTest, TheContentIsClippedToTheCornerRadiusAndTheLevelCanDrop)
{
    RoundedHoverDrawerClipView* clip = panel.clipView();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->drawerCornerRadius(), 28);
    const QRegion mask = clip->mask();
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_FALSE(mask.contains(QPoint(1, 1))) << "the corner is cut";
    EXPECT_TRUE(mask.contains(clip->rect().center()));

    EXPECT_EQ(panel.level(), HoverDrawerWindow::kFloatingLevel);
    panel.setLevel(HoverDrawerWindow::kNormalLevel);
    EXPECT_FALSE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel.isOnScreen()) << "a shown window stays shown";
    // The routing follows the window.
    int opened = 0;
    panel.setSettingsShortcutAction([&] { ++opened; });
    QTest::keyClick(panel.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
}

TEST_F(HoverDrawerPanelTest, AWindowThatTakesNoFocusStaysShownAndItsButtonsAndShortcutStillAct)
{
    panel.setAcceptsFocus(false);
    QCoreApplication::processEvents();
    ASSERT_NE(panel.windowHandle(), nullptr);
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.isOnScreen()) << "a shown window stays shown";
    EXPECT_EQ(panel.level(), HoverDrawerWindow::kFloatingLevel);
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the level is kept";

    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    click(button);
    EXPECT_EQ(clicks, 1);
    int opened = 0;
    panel.setSettingsShortcutAction([&] { ++opened; });
    QTest::keyClick(panel.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1) << "the routing follows the new window";

    panel.setAcceptsFocus(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.isOnScreen());
}

// Records which windows were brought to the front, in order.
class HoverDrawerPanelRaiseLog final : public QObject {
public:
    QList<QObject*> raised;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            raised.append(watched);
        return false;
    }
};

TEST_F(HoverDrawerPanelTest, ADrawerBroughtToTheFrontLeavesAnOpenMenuAboveIt)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"));
    QMenu* submenu = menu.addMenu(QStringLiteral("Move To"));
    submenu->addAction(QStringLiteral("Left"));
    menu.popup(QPoint(150, 150));
    submenu->popup(QPoint(250, 150));
    ASSERT_TRUE(menu.isVisible() && submenu->isVisible());
    HoverDrawerPanelRaiseLog log;
    for (QObject* window : {static_cast<QObject*>(&panel), static_cast<QObject*>(&menu), static_cast<QObject*>(submenu)})
        window->installEventFilter(&log);
    panel.orderFront();
    ASSERT_FALSE(log.raised.isEmpty());
    EXPECT_EQ(log.raised.indexOf(&panel), 0) << "the drawer first";
    EXPECT_EQ(log.raised.last(), submenu) << "the innermost menu stays on top";
    EXPECT_LT(log.raised.lastIndexOf(&panel), log.raised.lastIndexOf(&menu));

    submenu->close();
    menu.close();
    log.raised.clear();
    panel.orderFront();
    EXPECT_EQ(log.raised, QList<QObject*>{&panel}) << "without a menu only the drawer moves";
}

// The same on a real X server: the server's own stacking has the menus above the raised drawer.
// Runs where the program shows through xcb (its own test entry under xvfb-run); skips elsewhere.
TEST_F(HoverDrawerPanelTest, OnX11TheServerStacksAnOpenMenuAboveADrawerBroughtToTheFront)
{
    auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        GTEST_SKIP() << "needs the xcb platform";
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"));
    QMenu* submenu = menu.addMenu(QStringLiteral("Move To"));
    submenu->addAction(QStringLiteral("Left"));
    menu.popup(QPoint(150, 150));
    submenu->popup(QPoint(250, 150));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu) && QTest::qWaitForWindowExposed(submenu));
    panel.orderFront();
    QCoreApplication::processEvents();

    // Bottom to top, as the server stacks the root window's children.
    const auto stacking = [connection] {
        QList<xcb_window_t> order;
        xcb_flush(connection);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        if (!tree)
            return order;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            order << children[i];
        std::free(tree);
        return order;
    };
    const QList<xcb_window_t> order = stacking();
    const qsizetype drawer = order.indexOf(xcb_window_t(panel.winId()));
    const qsizetype outer = order.indexOf(xcb_window_t(menu.winId()));
    const qsizetype inner = order.indexOf(xcb_window_t(submenu->winId()));
    ASSERT_GE(drawer, 0);
    ASSERT_GE(outer, 0);
    ASSERT_GE(inner, 0);
    EXPECT_GT(outer, drawer) << "the menu above the drawer";
    EXPECT_GT(inner, outer) << "the submenu above its menu";
    submenu->close();
    menu.close();
}

TEST(HoverDrawerPanelUnshown, TakingNoFocusBeforeTheFirstShowNeedsNoWindowYetAndHoldsWhenShown)
{
    HoverDrawerPanel panel{12};
    panel.setContentView(new QWidget);
    panel.setAcceptsFocus(false);
    EXPECT_FALSE(panel.isOnScreen());
    panel.setFrame(QRect(40, 40, 120, 80));
    panel.orderFront();
    QCoreApplication::processEvents();
    ASSERT_NE(panel.windowHandle(), nullptr);
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.isOnScreen());
}

} // namespace
} // namespace quaymark
