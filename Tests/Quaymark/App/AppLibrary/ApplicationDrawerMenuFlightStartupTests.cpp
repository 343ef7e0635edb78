#include "Quaymark/App/AppLibrary/ApplicationDrawerContentStartup.hpp"

#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QScopeGuard>

// The drawer's app menu, as the started program builds it, flies the icon of what it pins and
// unpins.

namespace quaymark {
namespace {

// The menu's "Pin in Quick Apps" flies the icon from the menu's tile into the new pinned tile,
// and pinning it again (the unpin) lets the pinned tile vanish where it stood.
TEST_F(ApplicationDrawerContentStartupTest, PinningFromAnIconsMenuFliesTheIconIntoThePinnedTileAndUnpinningVanishesIt)
{
    quaymark::testing::forceReduceMotion(false);
    const auto restore = qScopeGuard([] {
        IconFlight::observerForTesting = {};
        quaymark::testing::forceReduceMotion(std::nullopt);
    });
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ApplicationDrawerView* view = openDrawer();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] {
        ApplicationDrawerAppGridView* all = grid(*view, ApplicationDrawerView::allSectionID);
        return library->apps().size() == 17 && all && all->apps().size() == 17;
    }));
    const auto chooseOption = [&](ApplicationDrawerAppGridView* shown, const QString& name, const QString& title) {
        int index = -1;
        for (int i = 0; i < shown->apps().size() && index < 0; ++i)
            if (shown->apps().at(i).app.name == name)
                index = i;
        if (index < 0)
            return false;
        const QPoint centre = shown->iconRect(shown->rectForItem(index)).center().toPoint();
        QTest::mousePress(shown, Qt::RightButton, {}, centre);
        QContextMenuEvent context(QContextMenuEvent::Mouse, centre, shown->mapToGlobal(centre));
        QCoreApplication::sendEvent(shown, &context);
        QMenu* menu = nullptr;
        if (!runUntil([&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* open = qobject_cast<QMenu*>(widget); open && open->isVisible())
                        menu = open;
                return menu != nullptr;
            }))
            return false;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (QMenu* options = action->menu())
                for (QAction* option : options->actions())
                    if (option->text() == title)
                        chosen = option;
        if (chosen)
            chosen->trigger();
        menu->close();
        return chosen != nullptr;
    };
    QList<IconFlight::Request> flights;
    IconFlight::observerForTesting = [&flights](const IconFlight::Request& request) { flights.append(request); };
    const QString pin = QStringLiteral("Pin in Quick Apps");

    ASSERT_TRUE(chooseOption(grid(*view, ApplicationDrawerView::allSectionID), QStringLiteral("Calculator"), pin));
    EXPECT_TRUE(runUntil([&] { return !flights.isEmpty(); })) << "the icon flew";
    ASSERT_FALSE(flights.isEmpty());
    EXPECT_TRUE(flights.last().to.has_value()) << "into the pinned tile";
    ASSERT_TRUE(runUntil([&] { return grid(*view, ApplicationDrawerView::pinnedSectionID) != nullptr; }));

    flights.clear();
    ASSERT_TRUE(chooseOption(grid(*view, ApplicationDrawerView::pinnedSectionID), QStringLiteral("Calculator"), pin));
    EXPECT_TRUE(runUntil([&] { return !flights.isEmpty(); })) << "the pinned tile's icon vanished";
    ASSERT_FALSE(flights.isEmpty());
    EXPECT_FALSE(flights.last().to.has_value()) << "a vanishing flight";
}

} // namespace
} // namespace quaymark
