// Which desktop the program sees, and the program started on a real X11 desktop (Xvfb and
// openbox) with two client windows: its running-apps list shows them by their desktop entries,
// and a click through XTest on a tile brings that window forward.
#include "Quaymark/App/DockRowTiles.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/Desktop/X11DesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionControl.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerParentProcessOwnerResolver.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeModel.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>

#include <algorithm>

#include <unistd.h>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {


TEST(DesktopChoiceTest, TheSettingThenTheWindowManagerDecide)
{
    using Kind = DesktopChoice::Kind;
    struct Case {
        const char* setting;
        const char* windowSystem;
        bool windowManager;
        Kind kind;
        const char* simulatedPath;
    };
    const Case cases[] = {
        {"", "xcb", true, Kind::X11, "demo.json"},
        {"", "xcb", false, Kind::Demo, "demo.json"}, // xvfb-run without a window manager
        {"", "wayland", true, Kind::Demo, "demo.json"},
        {"", "offscreen", false, Kind::Demo, "demo.json"},
        {"x11", "xcb", false, Kind::X11, "demo.json"},
        {"x11", "offscreen", false, Kind::Demo, "demo.json"},
        {"demo", "xcb", true, Kind::Demo, "demo.json"},
        {"/tmp/desk.json", "xcb", true, Kind::File, "/tmp/desk.json"},
    };
    for (const Case& c : cases) {
        const auto choice = DesktopChoice::choose(QString::fromLatin1(c.setting), QString::fromLatin1(c.windowSystem), c.windowManager);
        EXPECT_EQ(choice.kind, c.kind) << c.setting << " " << c.windowSystem << " " << c.windowManager;
        EXPECT_EQ(choice.simulatedDesktopPath(QStringLiteral("demo.json")), QString::fromLatin1(c.simulatedPath)) << c.setting;
        EXPECT_FALSE(choice.note.isEmpty());
    }
}

} // namespace

// The program's windows on the run's own X11 desktop, where the pointer reaches them through
// XTest (X11DesktopOnX11AsNormalUser); skipped elsewhere.
class X11DesktopOnX11 : public X11DesktopStartup {
protected:
    X11DesktopOnX11()
        : X11DesktopStartup(quaymark::testing::programDesktop())
    {
    }
    void SetUp() override
    {
        if (!quaymark::testing::programDesktop() || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the run's own X11 desktop (runs as X11DesktopOnX11AsNormalUser)";
        ASSERT_TRUE(user.isConnected());
        // The pointer away from the panel's edge.
        user.keyboard().movePointer(1500, 900);
        X11DesktopStartup::SetUp();
    }
    // A case that failed with a button held or a menu open leaves the next case none.
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        X11DesktopStartup::TearDown();
    }

    quaymark::testing::X11StartupUser user{[this] {
        scheduler.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }};
};

TEST_F(X11DesktopOnX11, TheRunningAppsListShowsTheDesktopsApplicationsAndAClickOnATileRaisesItsWindow)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); }))
        << "the running-apps list lacks the X11 clients: " << listed().toStdString();
    EXPECT_EQ(app(notes.pid())->name, QStringLiteral("Example Notes"));
    EXPECT_EQ(app(notes.pid())->bundleIdentifier, QStringLiteral("org.example.Notes"));
    EXPECT_EQ(app(painter.pid())->name, QStringLiteral("Painter Pro"));
    // Only the desktop's own applications: none of the demo desktop's.
    EXPECT_EQ(state->runningApps().size(), 2);

    HorizontalTileStrip* strip = showStrip();
    ASSERT_NE(strip, nullptr);
    for (auto* said : strip->window()->findChildren<QLabel*>(QStringLiteral("runningApps.windowListNote")))
        EXPECT_FALSE(said->isVisible()) << "an X11 desktop lists every window: nothing is said against it";
    // The two applications, then the Trash tile of the dock row.
    ASSERT_TRUE(runUntil([&] { return dock_row_tiles::ownTileIDs(*strip).size() == 3; })) << strip->tileIDs().join(u',').toStdString();
    EXPECT_EQ(strip->tileKeys().last(), UnifiedDockOrder::trashKey());
    // The client whose window is not in front is clicked.
    const bool notesInFront = x11.activeWindow() == notes.window;
    const quaymark::testing::PrivateX11Desktop::Client& clicked = notesInFront ? painter : notes;
    const int index = int(strip->tileIDs().indexOf(app(clicked.pid())->id));
    ASSERT_GE(index, 0);
    ASSERT_NE(x11.activeWindow(), clicked.window);

    ASSERT_TRUE(user.clickOn(strip, strip->tileFrame(index).center())) << "the click reached the tile";

    EXPECT_TRUE(runUntil([&] { return x11.activeWindow() == clicked.window; }))
        << "the clicked application's window did not become the active one";
    EXPECT_TRUE(runUntil([&] {
        const auto front = platform.workspace->frontmostApplication();
        return front && front->pid == clicked.pid();
    }));
}

// A window retitled while the panel shows: its application's entry takes the new title on the
// window list's change, with no launch or end to start a refresh.
TEST_F(X11DesktopStartup, AWindowRetitledWhileThePanelShowsGivesItsEntryTheNewTitle)
{
    ASSERT_TRUE(runUntil([&] { return app(painter.pid()) && !app(painter.pid())->windows.isEmpty(); })) << listed().toStdString();
    ASSERT_NE(showStrip(), nullptr);
    runFor(std::chrono::milliseconds(3000)); // the refreshes after the panel showed are over
    const auto titleOf = [&] {
        const auto entry = app(painter.pid());
        return entry && !entry->windows.isEmpty() ? entry->windows.front().title : QString();
    };
    ASSERT_EQ(titleOf(), QStringLiteral("Canvas"));
    const int rebuilds = state->runningAppsValues().rebuildCount;

    ASSERT_TRUE(x11.retitle(painter.window, "Canvas - sketch.png"));
    EXPECT_TRUE(runUntil([&] { return titleOf() == QStringLiteral("Canvas - sketch.png"); }))
        << "the entry kept " << titleOf().toStdString();
    EXPECT_EQ(state->runningAppsValues().rebuildCount, rebuilds) << "only the windows of the listed entries were read";
}

// The drawer's running side on the real desktop: the kernel describes the clients (this test
// started them, as this user) and the drawer lists them as programs.
TEST_F(X11DesktopStartup, TheDrawersRunningSideReadsTheClientsFromTheKernel)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); })) << listed().toStdString();
    ASSERT_NE(platform.processRecords, nullptr) << "the real desktop hands over /proc";
    using Resolver = ApplicationDrawerParentProcessOwnerResolver;
    EXPECT_EQ(Resolver::processIdentity(platform.processRecords.get(), notes.pid()),
              (std::optional<Resolver::ProcessIdentity>({qint32(::getpid()), quint32(::geteuid())})));

    ApplicationLibraryService* library = delegate->applicationLibrary();
    ASSERT_NE(library, nullptr);
    ApplicationDrawerController& drawer = delegate->mainPanel()->hoverDrawers()->application();
    drawer.drawer().animationsAllowed = [] { return false; };
    drawer.show(delegate->mainPanel()->panel().applicationDrawerAnchor(), false);
    ApplicationDrawerRuntimeModel* runtime = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* view = qobject_cast<ApplicationDrawerView*>(widget))
                runtime = view->findChild<ApplicationDrawerRuntimeModel*>();
        return runtime != nullptr;
    })) << "the drawer's content was made";
    ASSERT_TRUE(runUntil([&] {
        return std::any_of(library->apps().cbegin(), library->apps().cend(),
                           [](const LaunchpadAppInfo& entry) { return entry.name == QLatin1String("Example Notes"); });
    }));
    const ApplicationDrawerRuntimeState running = runtime->state(library->apps());
    const auto notesItem = std::find_if(running.items.cbegin(), running.items.cend(),
                                        [](const ApplicationDrawerRuntimeItem& item) { return item.app.name == QLatin1String("Example Notes"); });
    ASSERT_NE(notesItem, running.items.cend());
    EXPECT_EQ(notesItem->kind, ApplicationDrawerRuntimeKind::program);
    EXPECT_EQ(notesItem->runningApplications.first().pid, notes.pid());
}

// A client that comes later, on the second desktop: its application appears, the window previews
// list its window, its card brings the desktop and the window forward, and the card's lights
// minimise and close the real window.
TEST_F(X11DesktopStartup, AWindowOnTheSecondDesktopHasACardThatSwitchesThereAndLightsThatActOnIt)
{
    const auto later = x11.startClient({"--class", "Later", "--title", "Elsewhere", "--desktop", "1", "--geometry", "300x200+60+60"});
    ASSERT_NE(later.window, 0u);
    ASSERT_TRUE(runUntil([&] { return app(later.pid()).has_value(); })) << listed().toStdString();
    ASSERT_NE(showStrip(), nullptr);
    WindowPreviewDrawerController& previews = delegate->mainPanel()->hoverDrawers()->windowPreview();
    previews.drawer().animationsAllowed = [] { return false; };
    ASSERT_NE(previews.session(), nullptr);

    const auto snapshotOf = [&]() -> std::optional<WindowPreviewSnapshot> {
        for (const WindowPreviewSnapshot& snapshot : previews.session()->snapshots())
            if (snapshot.id == later.window)
                return snapshot;
        return std::nullopt;
    };
    // The hover comes from a tile under the pointer (where the desktop says it rests).
    const QPointF pointer = platform.displays->pointerLocation();
    previews.hover(*app(later.pid()), true, QRectF(pointer - QPointF(24, 24), QSizeF(48, 48)), {}, {});
    ASSERT_TRUE(runUntil([&] { return previews.isDrawerShowing() && snapshotOf().has_value(); }))
        << "the window on the second desktop has its card; showing " << previews.isDrawerShowing() << ", pending "
        << previews.hasPendingHoverCommit() << ", requested " << previews.requestedAppID().value_or(QString()).toStdString()
        << ", snapshots " << [&] {
               QStringList shown;
               for (const WindowPreviewSnapshot& snapshot : previews.session()->snapshots())
                   shown << QStringLiteral("%1 %2").arg(snapshot.id).arg(snapshot.title);
               return shown.join(u',').toStdString();
           }() << "; " << listed().toStdString();
    EXPECT_EQ(snapshotOf()->title, QStringLiteral("Elsewhere"));

    const quint32 display = platform.windowServer->spaces().value(0).displayId;
    ASSERT_EQ(platform.windowServer->currentSpace(display), std::optional<quint64>(1));
    previews.activate(*snapshotOf());
    EXPECT_TRUE(runUntil([&] { return platform.windowServer->currentSpace(display) == std::optional<quint64>(2); }))
        << "the card switches to the window's desktop";
    EXPECT_TRUE(runUntil([&] { return x11.activeWindow() == later.window; }));

    const auto minimised = [&] {
        const auto states = platform.windowServer->windowStates({later.window});
        return states && (states->value(later.window).tags & platform::window_server_bits::minimizedTag) != 0;
    };
    const WindowPreviewSnapshot card = *snapshotOf();
    previews.perform(WindowPreviewAction::minimize, card);
    EXPECT_TRUE(runUntil(minimised)) << "the yellow light minimises the real window";
    previews.perform(WindowPreviewAction::close, card);
    EXPECT_TRUE(runUntil([&] { return later.process->state() == QProcess::NotRunning; })) << "the red light closes it";
    EXPECT_TRUE(runUntil([&] { return !app(later.pid()).has_value(); }));
}

// A client whose every property lies (an icon 4294967295 pixels a side, names that are no text of
// their type, wrong formats, values that read as negative) beside an xterm: the program runs on,
// and its running-apps list and dock row show the xterm beside the liar. (openbox puts an icon of
// its own in place of the lying one; X11HostileIconTest reads that one without a window manager.)
TEST_F(X11DesktopStartup, AClientWhosePropertiesLieLeavesTheProgramRunningWithAnXtermListedBesideIt)
{
    const QString xtermProgram = QStandardPaths::findExecutable(QStringLiteral("xterm"));
    ASSERT_FALSE(xtermProgram.isEmpty()) << "xterm is missing (scripts/bootstrap installs it)";
    const auto hostile = x11.startClient({"--hostile", "yes", "--geometry", "240x120+60+420"});
    ASSERT_NE(hostile.window, 0u);
    const auto xterm = x11.startProgram(xtermProgram, {"-geometry", "60x12+420+300", "-title", "xterm beside"});
    ASSERT_GT(xterm.pid(), 0);
    ASSERT_TRUE(runUntil([&] { return app(xterm.pid()) && app(hostile.pid()); })) << listed().toStdString();
    EXPECT_EQ(app(xterm.pid())->name, QStringLiteral("XTerm"));

    HorizontalTileStrip* strip = showStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(runUntil([&] {
        return strip->tileIDs().contains(app(xterm.pid())->id) && strip->tileIDs().contains(app(hostile.pid())->id);
    })) << strip->tileIDs().join(u',').toStdString();
    EXPECT_TRUE(delegate->mainPanel()->panel().isShown());
}
