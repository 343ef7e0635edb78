// The program started on a Wayland session through its own start-up wiring: headless sway with
// foot (a Wayland client) and xterm (an XWayland client). Its panel lists both by their desktop
// entries, a click on a tile raises either window, a card's red light closes it (checked through
// sway's tree), and a card whose yellow light sway ignores says so. And a session whose compositor lists no windows says so in the panel.
// With QUAYMARK_SCREENSHOT_DIR set, wayland-panel.png (the panel) and wayland-sway-output.png (sway's
// output, through grim) are saved there.
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/DockRowTiles.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Localization/DesktopSessionWords.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Views/Settings/About/AboutPage.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionControl.hpp"
#include "Support/FakeToplevelCompositor.hpp"
#include "Support/SwayTestSession.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/WindowPreviews/WindowPreviewCard.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProcess>

#include <algorithm>

using namespace quaymark;

namespace {

inline const QString waylandDemoDesktopFile = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json");

// The quiet row above the running-apps list that says why the compositor's windows are missing.
QLabel* windowListNote(PanelView* panel)
{
    RunningAppsView* list = panel->verticalListView();
    return list ? list->findChild<QLabel*>(QStringLiteral("runningApps.windowListNote"), Qt::FindDirectChildrenOnly) : nullptr;
}

// The notes the panel shows (those of views it rebuilt are hidden and go later).
qsizetype shownWindowListNotes(PanelView* panel)
{
    const auto notes = panel->findChildren<QLabel*>(QStringLiteral("runningApps.windowListNote"));
    return std::count_if(notes.begin(), notes.end(), [](QLabel* note) { return note->isVisible(); });
}

class WaylandStartupBase : public DemoDesktopStartup {
protected:
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkDesktopWords::setWindowListNote({});
        QuaymarkDesktopWords::setDesktopNote({});
        OwnWindowPlacement::setPlacesItself(false);
        OwnWindowPlacement::setThroughXWayland(false);
    }
    void writeEntry(const QString& name, const QByteArray& text)
    {
        const QDir applications(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
        ASSERT_TRUE(QDir().mkpath(applications.path()));
        QFile file(applications.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    void start(DesktopRequest request)
    {
        log.mark();
        request.demoPath = waylandDemoDesktopFile;
        auto loaded = quaymark::testing::loadProgramDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::Wayland) << qPrintable(loaded->choice.note);
        note = loaded->choice.note;
        platform = loaded->platform;
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
    }
    bool runUntil(const std::function<bool()>& condition)
    {
        return quaymark::testing::processEventsUntil([&] {
            scheduler.advance(std::chrono::milliseconds(50));
            return condition();
        }, 60000);
    }
    std::optional<RunningAppInfo> app(const QString& name) const
    {
        for (const RunningAppInfo& candidate : state->runningApps())
            if (candidate.name == name)
                return candidate;
        return std::nullopt;
    }
    QString listed() const
    {
        QStringList names;
        for (const RunningAppInfo& candidate : state->runningApps())
            names << QStringLiteral("%1 (%2)").arg(candidate.name).arg(candidate.pid);
        QStringList windows;
        for (const auto& window : platform.windowServer->windowList({}).value_or(QList<platform::WindowServerWindow>{}))
            windows << QStringLiteral("%1 %2 (%3)").arg(window.number).arg(window.title.value_or(QString())).arg(window.ownerPid);
        return names.join(u',') + QStringLiteral("; windows: ") + windows.join(u',') + QStringLiteral("; ") + note;
    }
    PanelView* showPanel()
    {
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        runUntil([&] { return panel.isShown(); });
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        return dock ? dock->findChild<PanelView*>() : nullptr;
    }

    AppState* state = nullptr;
    QString note;
};

class WaylandDesktopStartup : public WaylandStartupBase {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(sway.waylandDisplay().isEmpty()) << sway.failure().toStdString();
        ASSERT_NO_FATAL_FAILURE(writeEntry("org.example.Term.desktop",
                                           "[Desktop Entry]\nType=Application\nName=Example Terminal\nExec=foot\n"));
        ASSERT_NO_FATAL_FAILURE(writeEntry("org.example.XTerm.desktop",
                                           "[Desktop Entry]\nType=Application\nName=Example X Terminal\nExec=xterm\nStartupWMClass=ExampleX\n"));
        foot = sway.startFoot(QStringLiteral("org.example.Term"), QStringLiteral("native shell"));
        xterm = sway.startXterm(QStringLiteral("ExampleX"), QStringLiteral("x11 shell"));
        ASSERT_TRUE(quaymark::testing::processEventsUntil(
            [&] { return sway.view(QStringLiteral("native shell")) && sway.view(QStringLiteral("x11 shell")); }, 60000));

        DesktopRequest request;
        request.windowSystem = QStringLiteral("xcb"); // the program's windows through XWayland
        request.displayName = sway.x11Display();
        request.waylandDisplay = sway.waylandDisplay();
        request.currentDesktop = QStringLiteral("sway");
        ASSERT_NO_FATAL_FAILURE(start(request));
    }
    void TearDown() override
    {
        for (QProcess* process : {foot.get(), xterm.get()})
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        WaylandStartupBase::TearDown();
    }
    bool bothListed() const { return app(QStringLiteral("Example Terminal")) && app(QStringLiteral("Example X Terminal")); }

    void saveScreenshots(QWidget* panel)
    {
        const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        int turns = 0;
        runUntil([&] { return ++turns > 40; }); // icons and the layout settle
        EXPECT_TRUE(panel->grab().save(QDir(folder).filePath(QStringLiteral("wayland-panel.png"))));
        QProcess grim;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(sway.waylandDisplay()));
        grim.setProcessEnvironment(environment);
        grim.start(QStringLiteral("grim"), {QDir(folder).filePath(QStringLiteral("wayland-sway-output.png"))});
        EXPECT_TRUE(grim.waitForFinished(60000) && grim.exitCode() == 0) << grim.readAllStandardError().toStdString();
    }

    quaymark::testing::SwayTestSession sway;
    std::unique_ptr<QProcess> foot;
    std::unique_ptr<QProcess> xterm;
};

TEST_F(WaylandDesktopStartup, ThePanelListsBothKindsByNameAndAClickOnATileRaisesEitherWindow)
{
    ASSERT_TRUE(runUntil([&] { return bothListed(); })) << listed().toStdString();
    EXPECT_EQ(state->runningApps().size(), 2) << "each window once, nothing of the demo desktop: " << listed().toStdString();
    EXPECT_EQ(app(QStringLiteral("Example X Terminal"))->pid, qint32(xterm->processId()));
    EXPECT_TRUE(note.contains(QLatin1String("sway lists its windows"))) << note.toStdString();
    EXPECT_EQ(QuaymarkDesktopWords::desktopNote(), note) << "the About page reads the same words";
    EXPECT_TRUE(OwnWindowPlacement::placesItself()) << "sway's XWayland window manager floats tool windows in the middle";

    PanelView* view = showPanel();
    ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
    EXPECT_EQ(windowListNote(view), nullptr) << "nothing is said where the compositor lists its windows";
    EXPECT_EQ(shownWindowListNotes(view), 0);
    HorizontalTileStrip* strip = view->tilesView()->tileStrip();
    ASSERT_TRUE(runUntil([&] { return dock_row_tiles::ownTileIDs(*strip).size() == 3; })) << strip->tileIDs().join(u',').toStdString();
    saveScreenshots(view);
    for (const auto& [name, title] : {std::pair{QStringLiteral("Example Terminal"), QStringLiteral("native shell")},
                                      std::pair{QStringLiteral("Example X Terminal"), QStringLiteral("x11 shell")},
                                      std::pair{QStringLiteral("Example Terminal"), QStringLiteral("native shell")}}) {
        if (sway.view(title)->focused) {
            ASSERT_TRUE(sway.command(QStringLiteral("[title=\"%1\"] focus")
                                         .arg(title == QStringLiteral("x11 shell") ? QStringLiteral("native shell") : QStringLiteral("x11 shell"))));
        }
        ASSERT_TRUE(runUntil([&] { return !sway.view(title)->focused; }));
        const int index = int(strip->tileIDs().indexOf(app(name)->id));
        ASSERT_GE(index, 0) << name.toStdString();
        const QPoint centre = strip->tileFrame(index).center();
        sendMouseEvent(strip, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        sendMouseEvent(strip, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
        EXPECT_TRUE(runUntil([&] { return sway.view(title) && sway.view(title)->focused; }))
            << "a click on " << name.toStdString() << " raises its window in sway";
    }
}

TEST_F(WaylandDesktopStartup, ACardsRedLightClosesEitherWindow)
{
    ASSERT_TRUE(runUntil([&] { return bothListed(); })) << listed().toStdString();
    ASSERT_NE(showPanel(), nullptr);
    WindowPreviewDrawerController& previews = delegate->mainPanel()->hoverDrawers()->windowPreview();
    previews.drawer().animationsAllowed = [] { return false; };
    ASSERT_NE(previews.session(), nullptr);
    for (const auto& [name, process] : {std::pair{QStringLiteral("Example Terminal"), foot.get()},
                                        std::pair{QStringLiteral("Example X Terminal"), xterm.get()}}) {
        const RunningAppInfo shown = *app(name);
        const auto card = [&]() -> std::optional<WindowPreviewSnapshot> {
            for (const WindowPreviewSnapshot& snapshot : previews.session()->snapshots())
                if (snapshot.ownerPID == shown.pid)
                    return snapshot;
            return std::nullopt;
        };
        const QPointF pointer = platform.displays->pointerLocation();
        previews.hover(shown, true, QRectF(pointer - QPointF(24, 24), QSizeF(48, 48)), {}, {});
        ASSERT_TRUE(runUntil([&] { return previews.isDrawerShowing() && card().has_value(); }))
            << name.toStdString() << "'s window has its card: " << listed().toStdString();
        previews.perform(WindowPreviewAction::close, *card());
        EXPECT_TRUE(runUntil([&] { return process->state() == QProcess::NotRunning; })) << "the red light closes " << name.toStdString();
        EXPECT_TRUE(runUntil([&] { return !app(name).has_value(); })) << listed().toStdString();
        previews.hover(shown, false, {}, {}, {});
    }
    EXPECT_TRUE(sway.views().isEmpty());
}

// sway ignores a native window's minimise: the card's yellow light is answered as not done after
// its bound, and the card says so for a while; the window stays.
TEST_F(WaylandDesktopStartup, ACardsYellowLightThatSwayIgnoresSaysSoOnTheCard)
{
    ASSERT_TRUE(runUntil([&] { return bothListed(); })) << listed().toStdString();
    ASSERT_NE(showPanel(), nullptr);
    WindowPreviewDrawerController& previews = delegate->mainPanel()->hoverDrawers()->windowPreview();
    previews.drawer().animationsAllowed = [] { return false; };
    const RunningAppInfo shown = *app(QStringLiteral("Example Terminal"));
    const QPointF pointer = platform.displays->pointerLocation();
    previews.hover(shown, true, QRectF(pointer - QPointF(24, 24), QSizeF(48, 48)), {}, {});
    QPointer<WindowPreviewCard> card;
    const auto findCard = [&] {
        auto* drawer = previews.isDrawerShowing() ? dynamic_cast<QWidget*>(previews.drawer().panel()) : nullptr;
        auto* view = drawer ? drawer->findChild<WindowPreviewDrawerView*>() : nullptr;
        card = view && view->cards().size() == 1 ? view->cards().first() : nullptr;
        return card != nullptr;
    };
    ASSERT_TRUE(runUntil(findCard)) << "foot's window has its card: " << listed().toStdString();
    card->setHovered(true);
    ASSERT_NE(card->actionButton(WindowPreviewAction::minimize), nullptr);
    card->actionButton(WindowPreviewAction::minimize)->click();
    EXPECT_TRUE(runUntil([&] { return findCard() && card->actionNoteBubble(); })) << "the card says the minimise was not done";
    if (card && card->actionNoteBubble()) {
        EXPECT_EQ(card->actionNoteBubble()->text(), QStringLiteral("The desktop did not minimize this window"));
    }
    EXPECT_TRUE(runUntil([&] { return findCard() && !card->actionNoteBubble(); })) << "and stops saying it";
    ASSERT_TRUE(sway.view(QStringLiteral("native shell")).has_value());
    EXPECT_EQ(previews.session()->snapshots().size(), 1) << "the window is still listed";
}

// A session whose compositor answers but gives no toplevel list (GNOME's shape: a compositor of the
// test's own with a seat and an output only) beside an X server: the X11 windows are listed, and a
// quiet row on top of the list says why the others are not, whether the list is empty or not.
class WaylandWithoutToplevelsStartup : public WaylandStartupBase {
protected:
    void SetUp() override
    {
        if (x11.display().isEmpty())
            GTEST_SKIP() << x11.skipReason().toStdString();
        ASSERT_FALSE(compositor.socketPath().isEmpty()) << "the test's compositor comes up";
        DesktopRequest request;
        request.windowSystem = QStringLiteral("xcb");
        request.displayName = x11.display();
        request.waylandDisplay = compositor.socketPath();
        request.currentDesktop = QStringLiteral("ubuntu:GNOME");
        ASSERT_NO_FATAL_FAILURE(start(request));
    }
    quaymark::testing::PrivateX11Desktop x11;
    quaymark::testing::FakeToplevelCompositor compositor{false};
};

TEST_F(WaylandWithoutToplevelsStartup, ThePanelSaysGnomeListsNoWindowsAboveTheX11Ones)
{
    const QString expected = QStringLiteral("GNOME does not list its windows to applications; X11 (XWayland) programs are still listed.");
    EXPECT_TRUE(note.contains(QLatin1String("GNOME does not list its windows to applications"))) << note.toStdString();
    PanelView* view = showPanel();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->verticalListView(), nullptr);
    QLabel* said = windowListNote(view);
    ASSERT_NE(said, nullptr) << "the panel says why";
    ASSERT_TRUE(runUntil([&] { return said->isVisible(); })) << "the panel says why";
    EXPECT_EQ(shownWindowListNotes(view), 1) << "once, on the list";
    EXPECT_EQ(said->text(), expected);
    // The About page says which desktop this is and why.
    SettingsWindowService* settings = SettingsWindowService::shared();
    ASSERT_NE(settings, nullptr);
    settings->open(SettingsCategory::about);
    auto* settingsView = qobject_cast<SettingsView*>(settings->content());
    ASSERT_NE(settingsView, nullptr);
    auto* about = qobject_cast<AboutPage*>(settingsView->selectedPageContent());
    ASSERT_NE(about, nullptr);
    auto* chosen = about->findChild<QLabel*>(QStringLiteral("settings.about.desktop"));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->text(), note);
    EXPECT_FALSE(OwnWindowPlacement::placesItself()) << "this X window manager keeps the places asked for";
    settings->window()->close();

    // An X11 window is listed: the note stays, above its row.
    const auto client = x11.startClient({"--class", "Lone", "--title", "Lone window"});
    ASSERT_NE(client.window, 0u);
    ASSERT_TRUE(runUntil([&] {
        for (const RunningAppInfo& candidate : state->runningApps())
            if (candidate.pid == client.pid())
                return true;
        return false;
    })) << listed().toStdString();
    view = showPanel();
    ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
    const auto running = state->runningApps();
    const auto lone = std::find_if(running.begin(), running.end(),
                                   [&](const RunningAppInfo& candidate) { return candidate.pid == client.pid(); });
    ASSERT_NE(lone, running.end());
    const QString loneID = lone->id;
    EXPECT_TRUE(runUntil([&] { return view->tilesView()->tileStrip()->tileIDs().contains(loneID); })) << "the X11 window's tile shows";
    EXPECT_TRUE(runUntil([&] { return windowListNote(view) && windowListNote(view)->isVisible(); }))
        << "the windows the compositor keeps back are still missing: "
        << (windowListNote(view) ? "hidden" : "none") << " " << view->isVisible() << " " << view->verticalListView()->isVisible();
    said = windowListNote(view);
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(shownWindowListNotes(view), 1);
    EXPECT_EQ(view->verticalListView()->layout()->indexOf(said), 0) << "the note is the list's first row";
}

// A Wayland session without XWayland: the program's own windows are Wayland windows, which the
// compositor places; the list's quiet row says so.
class WaylandWithoutXWaylandStartup : public WaylandStartupBase {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(compositor.socketPath().isEmpty()) << "the test's compositor comes up";
        DesktopRequest request;
        request.windowSystem = QStringLiteral("wayland");
        request.waylandDisplay = compositor.socketPath();
        request.currentDesktop = QStringLiteral("sway");
        ASSERT_NO_FATAL_FAILURE(start(request));
    }
    quaymark::testing::FakeToplevelCompositor compositor{true};
};

TEST_F(WaylandWithoutXWaylandStartup, ThePanelSaysTheCompositorPlacesItsWindows)
{
    PanelView* view = showPanel();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->verticalListView(), nullptr);
    QLabel* said = windowListNote(view);
    ASSERT_NE(said, nullptr) << "the panel says why it may not keep its place";
    ASSERT_TRUE(runUntil([&] { return said->isVisible(); }));
    EXPECT_EQ(said->text(), QStringLiteral("Without XWayland this compositor places Quaymark's panel like any other window: it may "
                                           "not keep to the screen's edge or come back there. A session with XWayland keeps it there."));
}

TEST(DesktopChoiceWaylandTest, TheWaylandSessionIsChosenAndTheToolkitGoesThroughXWayland)
{
    using Kind = DesktopChoice::Kind;
    EXPECT_EQ(DesktopChoice::choose({}, QStringLiteral("xcb"), true, true).kind, Kind::Wayland);
    EXPECT_EQ(DesktopChoice::choose({}, QStringLiteral("wayland"), false, true).kind, Kind::Wayland);
    EXPECT_EQ(DesktopChoice::choose(QStringLiteral("wayland"), QStringLiteral("xcb"), true, false).kind, Kind::Demo);
    EXPECT_EQ(DesktopChoice::choose(QStringLiteral("demo"), QStringLiteral("xcb"), true, true).kind, Kind::Demo);
    EXPECT_EQ(DesktopChoice::choose(QStringLiteral("x11"), QStringLiteral("xcb"), true, true).kind, Kind::X11);
    EXPECT_TRUE(DesktopChoice::choose({}, QStringLiteral("xcb"), true, true).isOwnDesktop());

    const ToolkitDisplays all{true, true, true, true};
    const ToolkitDisplays noWaylandPlugin{true, false, true, true};
    const ToolkitDisplays xwaylandGone{true, true, false, true};
    const ToolkitDisplays nothingAnswers{true, true, false, false};
    struct Case {
        const char* qpa;
        const char* wayland;
        const char* display;
        ToolkitDisplays displays;
        const char* platform;
        bool usable;
        const char* said;
    };
    const Case cases[] = {
        {"", "wayland-0", ":0", all, "xcb", true, "through XWayland"},
        {"", "wayland-0", "", all, "wayland", true, "no XWayland"},            // the program's windows are Wayland windows
        {"", "wayland-0", ":0", xwaylandGone, "wayland", true, "XWayland does not answer"},
        {"", "wayland-0", "", noWaylandPlugin, "", false, "qt6-wayland"},     // the toolkit would abort
        {"", "wayland-0", ":0", nothingAnswers, "", false, "does not answer on WAYLAND_DISPLAY"},
        {"wayland", "wayland-0", ":0", all, "", true, "as QT_QPA_PLATFORM asks"}, // asked for
        {"wayland", "wayland-0", ":0", noWaylandPlugin, "", false, "qt6-wayland"},
        {"wayland;xcb", "wayland-0", ":0", noWaylandPlugin, "", true, "as QT_QPA_PLATFORM asks"}, // the toolkit falls back itself
        {"xcb;wayland", "wayland-0", ":0", xwaylandGone, "", true, "as QT_QPA_PLATFORM asks"},    // to the compositor
        {"xcb:nograb", "", ":0", all, "", true, "as QT_QPA_PLATFORM asks"},                       // options after the name
        // Names in any letter case, as the toolkit takes them.
        {"XCB", "", "", all, "", false, "but DISPLAY is not set"},
        {"Wayland", "wayland-0", ":0", nothingAnswers, "", false, "does not answer on WAYLAND_DISPLAY"},
        {"Wayland;XCB", "", ":0", nothingAnswers, "", false, "no Wayland compositor answers"},
        // Asked for or listed, and nothing of it can show a window: the toolkit would abort.
        {"xcb", "", ":5", xwaylandGone, "", false, "but no X server answers on DISPLAY \":5\"; no display can be used"},
        {"xcb", "", "", all, "", false, "but DISPLAY is not set"},
        {"xcb", "wayland-0", ":0", xwaylandGone, "", false, "no X server answers on DISPLAY"}, // the compositor is not asked for
        {"wayland", "wayland-0", ":0", nothingAnswers, "", false, "does not answer on WAYLAND_DISPLAY \"wayland-0\""},
        {"wayland;xcb", "", ":0", nothingAnswers, "", false,
         "no Wayland compositor answers (WAYLAND_DISPLAY is not set) and no X server answers on DISPLAY \":0\""},
        {"wayland-egl;xcb", "wayland-0", "", noWaylandPlugin, "", false, "qt6-wayland) and DISPLAY is not set"},
        {"offscreen", "", "", {}, "", true, "as QT_QPA_PLATFORM asks"},
        {"", "", ":0", all, "", true, "no Wayland session"},                  // X11 session
        {"", "", ":0", xwaylandGone, "", false, "no X server answers"},
        {"", "", "", all, "", false, "neither DISPLAY nor WAYLAND_DISPLAY"},
    };
    for (const Case& c : cases) {
        const auto choice = ToolkitPlatformChoice::choose(c.qpa, c.wayland, c.display, c.displays);
        EXPECT_EQ(choice.platform, QByteArray(c.platform)) << c.qpa << " " << c.wayland << " " << c.display;
        EXPECT_EQ(choice.usable, c.usable) << c.qpa << " " << c.wayland << " " << c.display;
        EXPECT_TRUE(choice.note.contains(QLatin1String(c.said))) << choice.note.toStdString();
    }
    EXPECT_EQ(windowListNoteFor(QStringLiteral("KDE")),
              QStringLiteral("KDE Plasma lists its windows only to a program started from its installed desktop entry: start Quaymark "
                             "from the menu or with gtk-launch quaymark. Until then only X11 (XWayland) programs are listed."));
    EXPECT_EQ(windowListNoteFor(QStringLiteral("ubuntu:GNOME")),
              QStringLiteral("GNOME does not list its windows to applications; X11 (XWayland) programs are still listed."));
    EXPECT_EQ(windowListNoteFor(QStringLiteral("Hyprland")),
              QStringLiteral("Hyprland does not list its windows to applications; X11 (XWayland) programs are still listed."));
    EXPECT_EQ(windowListNoteFor({}),
              QStringLiteral("This compositor does not list its windows to applications; X11 (XWayland) programs are still listed."));
}

} // namespace
