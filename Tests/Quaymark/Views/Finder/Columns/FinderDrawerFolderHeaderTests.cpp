// The folder header: which title and menu a column gets, its font, the hover that shows the grip
// and the menu button, the back buttons, and the refused drag of the recent-location title.
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

#include "Views/Finder/Columns/FinderDrawerFolderHeader.hpp"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

namespace quaymark {
namespace {

using Variant = FinderDrawerFolderHeader::TitleVariant;
using HeaderMenuKind = FinderDrawerFolderHeader::MenuKind;

TEST(FinderDrawerFolderHeaderRules, TheTitleVariantIsTheFirstMatch)
{
    struct Case {
        QString rootID;
        bool focused;
        Variant expected;
    };
    const QString spotlight = FinderDrawerFolder::spotlightID;
    const QList<Case> cases = {
        {spotlight, false, Variant::spotlight},
        {spotlight, true, Variant::spotlight},
        {"recent:/tmp/a", true, Variant::focusedNavigation},
        {"recent:/tmp/a", false, Variant::recentAccess},
        {"/home/a", true, Variant::focusedNavigation},
        {"/home/a", false, Variant::folder},
        {"/home/recent:a", false, Variant::folder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinderDrawerFolderHeader::titleVariant(c.rootID, c.focused), c.expected)
            << c.rootID.toStdString() << (c.focused ? " focused" : " tiled");
}

TEST(FinderDrawerFolderHeaderRules, TheMenuButtonShowsOnHoverInColumnsAlwaysWhenFocused)
{
    struct Case {
        QString rootID;
        bool focused;
        std::optional<QString> hovered;
        HeaderMenuKind expected;
    };
    const QString recent = QStringLiteral("recent:/tmp/a");
    const QList<Case> cases = {
        {"/home/a", false, std::nullopt, HeaderMenuKind::none},
        {"/home/a", false, QStringLiteral("/home/b"), HeaderMenuKind::none},
        {"/home/a", false, QStringLiteral("/home/a"), HeaderMenuKind::folder},
        {"/home/a", true, std::nullopt, HeaderMenuKind::folder},
        {recent, false, recent, HeaderMenuKind::recentAccess},
        {recent, false, std::nullopt, HeaderMenuKind::none},
        {recent, true, std::nullopt, HeaderMenuKind::folder},
        {FinderDrawerFolder::spotlightID, true, std::nullopt, HeaderMenuKind::none},
        {FinderDrawerFolder::spotlightID, false, FinderDrawerFolder::spotlightID, HeaderMenuKind::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinderDrawerFolderHeader::menuKind(c.rootID, c.focused, c.hovered), c.expected)
            << c.rootID.toStdString() << (c.focused ? " focused" : " tiled") << " hovered "
            << c.hovered.value_or("none").toStdString();
}

TEST(FinderDrawerFolderHeaderRules, TheTitleFontIsOnePointAboveThePanelFontFromTen)
{
    const QList<std::pair<double, double>> cases = {{14, 15}, {9, 11}, {10, 11}, {0, 11}, {20, 21}, {12.5, 13.5}};
    for (const auto& [panel, title] : cases) {
        const QFont font = FinderDrawerFolderHeader::columnTitleFont(panel);
        EXPECT_DOUBLE_EQ(font.pointSizeF(), title) << panel;
        EXPECT_EQ(font.weight(), QFont::DemiBold);
    }
}

class FinderDrawerFolderHeaderTest : public FinderDrawerNavigationTest {
protected:
    static void enter(QWidget* widget)
    {
        QEnterEvent event(QPointF(4, 4), QPointF(4, 4), widget->mapToGlobal(QPointF(4, 4)));
        QCoreApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget* widget)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
    static void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
};

TEST_F(FinderDrawerFolderHeaderTest, HoveringATiledHeaderSwapsTheIconForTheGripAndShowsTheMenuButton)
{
    const FinderDrawerFolder root = view->folders.first();
    FinderDrawerFolderHeader header(*view, root, root, false, {});
    header.resize(300, 53);
    header.show();
    ASSERT_NE(header.menuButton(), nullptr);
    EXPECT_TRUE(header.menuButton()->isHidden());
    EXPECT_FALSE(header.showsGrip());
    EXPECT_EQ(header.toolTip(), home) << "the folder's path";
    EXPECT_EQ(header.height(), 53) << "52 points of row and the separator";

    enter(&header);
    EXPECT_EQ(view->hoveredFolderID, root.id);
    EXPECT_FALSE(header.menuButton()->isHidden());
    EXPECT_TRUE(header.showsGrip());
    leave(&header);
    EXPECT_FALSE(view->hoveredFolderID);
    EXPECT_TRUE(header.menuButton()->isHidden());
    EXPECT_FALSE(header.showsGrip());

    FinderDrawerFolderHeader focused(*view, root, root, true, {});
    ASSERT_NE(focused.menuButton(), nullptr);
    EXPECT_FALSE(focused.menuButton()->isHidden()) << "always shown in the focused layout";
    EXPECT_NE(focused.homeButton(), nullptr);
    EXPECT_NE(focused.previewToggle(), nullptr);
    EXPECT_EQ(header.previewToggle(), nullptr) << "no preview toggle in the columns";
}

TEST_F(FinderDrawerFolderHeaderTest, TheColumnBackButtonShowsBelowTheRootAndGoesUp)
{
    const QString a = makeFolder(QStringLiteral("home/A"));
    const FinderDrawerFolder root = rootAt(home, {itemAt(a, true)});
    view->folders = {root};
    {
        FinderDrawerFolderHeader atRoot(*view, root, root, false, {});
        EXPECT_EQ(atRoot.backButton(), nullptr) << "nothing to go back to";
    }
    view->enter(itemAt(a, true), root);
    runPool();
    ASSERT_TRUE(view->canGoBack(root));
    FinderDrawerFolderHeader below(*view, root, view->visibleFolder(root), false, {});
    ASSERT_NE(below.backButton(), nullptr);
    QTest::mouseClick(below.backButton(), Qt::LeftButton);
    EXPECT_FALSE(view->canGoBack(root));
    EXPECT_FALSE(view->focusedRootFolderID) << "back at the root leaves focus";
}

TEST_F(FinderDrawerFolderHeaderTest, TheSpotlightHeaderHasNoActionsAndItsBackLeavesFocus)
{
    FinderDrawerFolder spotlight = FinderDrawerView::makeSpotlightFolder({});
    FinderDrawerFolderHeader tiled(*view, spotlight, spotlight, false, {});
    EXPECT_EQ(tiled.menuButton(), nullptr);
    EXPECT_EQ(tiled.backButton(), nullptr);
    EXPECT_EQ(tiled.titleLabel()->text(), QStringLiteral("Other Locations"));
    view->focusedRootFolderID = spotlight.id;
    view->navigationStacks.insert(home, {view->folders.first()});
    FinderDrawerFolderHeader focused(*view, spotlight, spotlight, true, {});
    EXPECT_EQ(focused.menuButton(), nullptr);
    EXPECT_EQ(focused.previewToggle(), nullptr) << "no action area at all";
    ASSERT_NE(focused.backButton(), nullptr);
    QTest::mouseClick(focused.backButton(), Qt::LeftButton);
    EXPECT_FALSE(view->focusedRootFolderID);
    EXPECT_TRUE(view->navigationStacks.isEmpty()) << "leaving focused mode forgets the paths";
}

TEST_F(FinderDrawerFolderHeaderTest, TheFocusedPreviewToggleSwitchesTheDrawerWidth)
{
    const FinderDrawerFolder root = view->folders.first();
    FinderDrawerFolderHeader header(*view, root, root, true, {});
    ASSERT_NE(header.previewToggle(), nullptr);
    EXPECT_EQ(header.previewToggle()->toolTip(), QStringLiteral("Show Preview"));
    QTest::mouseClick(header.previewToggle(), Qt::LeftButton);
    EXPECT_TRUE(view->showsPreview.value());
    QTest::mouseClick(header.previewToggle(), Qt::LeftButton);
    EXPECT_FALSE(view->showsPreview.value());
    EXPECT_EQ(widthCalls, QStringList({"preview on", "protected on"}));
}

TEST_F(FinderDrawerFolderHeaderTest, ARecentTitleDragShakesOncePerDragFromThreePoints)
{
    FinderDrawerFolder recent = rootAt(makeFolder(QStringLiteral("elsewhere")));
    recent.id = FinderDrawerView::recentPrefix + recent.url.toLocalFile();
    QWidget column;
    auto* header = new FinderDrawerFolderHeader(*view, recent, recent, false, {}, &column);
    ASSERT_EQ(header->variant(), Variant::recentAccess);
    QWidget* title = header->titleLabel();

    mouse(title, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    mouse(title, QEvent::MouseMove, QPoint(12, 10), Qt::LeftButton);
    EXPECT_EQ(view->recentAccessShake, 0) << "2 points is no drag";
    mouse(title, QEvent::MouseMove, QPoint(14, 10), Qt::LeftButton);
    EXPECT_EQ(view->recentAccessShake, 1);
    EXPECT_TRUE(view->isRefusingRecentAccessDrag);
    mouse(title, QEvent::MouseMove, QPoint(60, 30), Qt::LeftButton);
    EXPECT_EQ(view->recentAccessShake, 1) << "once however long the drag";
    mouse(title, QEvent::MouseButtonRelease, QPoint(60, 30), Qt::NoButton);
    EXPECT_FALSE(view->isRefusingRecentAccessDrag);

    mouse(title, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    mouse(title, QEvent::MouseMove, QPoint(10, 20), Qt::LeftButton);
    EXPECT_EQ(view->recentAccessShake, 2) << "the next drag shakes again";
    mouse(title, QEvent::MouseButtonRelease, QPoint(10, 20), Qt::NoButton);
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(column.pos(), QPoint(0, 0)) << "the column ends where it stood";
}

} // namespace
} // namespace quaymark
