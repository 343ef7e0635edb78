#include "Quaymark/App/AppLibrary/ApplicationDrawerContentStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Qt/QtDisplays.hpp"

#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QScopeGuard>

// The drawer's app menu, as the started program builds it, flies the icon of what it pins and
// unpins; the menu is opened and its entry chosen with the pointer on a real X server.

namespace quaymark {
namespace {

// On a real X server: the drawer opened by a click on the panel's Apps shortcut, an icon
// right-clicked and the entry chosen in its menu with the pointer, through XTest where the server
// shows them (ApplicationDrawerMenuFlightStartupOnX11 under Xvfb and openbox; skipped elsewhere).
class ApplicationDrawerMenuFlightOnX11 : public ApplicationDrawerContentStartupTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ApplicationDrawerMenuFlightStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ApplicationDrawerContentStartupTest::SetUp();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        ApplicationDrawerContentStartupTest::TearDown();
    }
    // The panel shown (its hot key's action), a click on its Apps shortcut, and the drawer's view
    // once it shows; none when it does not.
    ApplicationDrawerView* clickAppsShortcut()
    {
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        if (!runUntil([&] { return panel.isShown(); }) || !user.clickDrawerShortcut(DrawerShortcutKind::application))
            return nullptr;
        ApplicationDrawerView* view = nullptr;
        runUntil([&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* candidate = qobject_cast<ApplicationDrawerView*>(widget); candidate && candidate->isVisible())
                    view = candidate;
            return drawers->application().isPanelVisible() && view;
        });
        return view;
    }

    quaymark::testing::X11StartupUser user{[this] {
        scheduler.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }};
};

// The menu's "Pin in Quick Apps" flies the icon from the menu's tile into the new pinned tile,
// and pinning it again (the unpin) lets the pinned tile vanish where it stood.
TEST_F(ApplicationDrawerMenuFlightOnX11, PinningFromAnIconsMenuFliesTheIconIntoThePinnedTileAndUnpinningVanishesIt)
{
    quaymark::testing::forceReduceMotion(false);
    const auto restore = qScopeGuard([] {
        IconFlight::observerForTesting = {};
        quaymark::testing::forceReduceMotion(std::nullopt);
    });
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ApplicationDrawerView* view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click on the Apps shortcut opened the drawer";
    ASSERT_TRUE(runUntil([&] {
        ApplicationDrawerAppGridView* all = grid(*view, ApplicationDrawerView::allSectionID);
        return library->apps().size() == 17 && all && all->apps().size() == 17;
    }));
    // The icon right-clicked and the entry chosen in the menu's Options, with the pointer.
    const auto chooseOption = [&](const QString& sectionID, const QString& name, const QString& title) {
        ApplicationDrawerAppGridView* shown = grid(*view, sectionID);
        return shown && chooseFromIconMenu(user, *shown, indexOf(*shown, name), title) && options.contains(title);
    };
    QList<IconFlight::Request> flights;
    IconFlight::observerForTesting = [&flights](const IconFlight::Request& request) { flights.append(request); };
    const QString pin = QStringLiteral("Pin in Quick Apps");

    ASSERT_TRUE(chooseOption(ApplicationDrawerView::allSectionID, QStringLiteral("Calculator"), pin))
        << "menu: " << shownTitles.join(", ").toStdString() << "; options: " << options.join(", ").toStdString();
    EXPECT_TRUE(runUntil([&] { return !flights.isEmpty(); })) << "the icon flew";
    ASSERT_FALSE(flights.isEmpty());
    EXPECT_TRUE(flights.last().to.has_value()) << "into the pinned tile";
    ASSERT_TRUE(runUntil([&] { return grid(*view, ApplicationDrawerView::pinnedSectionID) != nullptr; }));

    flights.clear();
    ASSERT_TRUE(chooseOption(ApplicationDrawerView::pinnedSectionID, QStringLiteral("Calculator"), pin))
        << "menu: " << shownTitles.join(", ").toStdString() << "; options: " << options.join(", ").toStdString();
    EXPECT_TRUE(runUntil([&] { return !flights.isEmpty(); })) << "the pinned tile's icon vanished";
    ASSERT_FALSE(flights.isEmpty());
    EXPECT_FALSE(flights.last().to.has_value()) << "a vanishing flight";
}

} // namespace
} // namespace quaymark
