// The program started on a KDE Plasma Wayland session through its own start-up wiring: a private
// KWin (`kwin_wayland --virtual --xwayland`) with a GTK window (a Wayland client) and xterm (an XWayland
// client). KWin gives its window list only to programs its desktop entries name: with the entry,
// the panel lists both windows with their processes and acts on them (checked through KWin's own
// own state events, on a connection of the test's, and KWin's D-Bus); KWin's virtual desktops are the
// Spaces. Without the entry the program says what Plasma wants. KWin, its bus and its clients run
// as a normal user (uid 65534 from a root test); PlasmaStartupAsNormalUser runs these tests, and so
// the program, as that user too.
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/DockRowTiles.hpp"
#include "Support/X11TestServer.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Localization/DesktopSessionWords.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionControl.hpp"
#include "Support/KWinTestSession.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/WindowPreviews/WindowPreviewCard.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"
#include "Wayland/WaylandToplevelList.hpp"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProcess>

#include <algorithm>

using namespace quaymark;

namespace {

inline const QString plasmaDemoDesktopFile = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json");

class PlasmaStartupBase : public DemoDesktopStartup {
protected:
    void TearDown() override
    {
        for (QProcess* process : {nativeClient.get(), xterm.get()})
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkDesktopWords::setWindowListNote({});
        QuaymarkDesktopWords::setDesktopNote({});
        OwnWindowPlacement::setPlacesItself(false);
        OwnWindowPlacement::setThroughXWayland(false);
        OwnWindowPlacement::setToolWindowsHideWhenInactive(false);
        QDBusConnection::disconnectFromBus(QStringLiteral("plasma-startup-kwin"));
    }
    void writeEntry(const QString& name, const QByteArray& text)
    {
        const QDir applications(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
        ASSERT_TRUE(QDir().mkpath(applications.path()));
        QFile file(applications.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    void startClients(quaymark::testing::KWinTestSession& kwin)
    {
        ASSERT_FALSE(kwin.waylandDisplay().isEmpty()) << kwin.failure().toStdString();
        ASSERT_NO_FATAL_FAILURE(writeEntry("org.example.Term.desktop",
                                           "[Desktop Entry]\nType=Application\nName=Example Terminal\nExec=foot\n"));
        ASSERT_NO_FATAL_FAILURE(writeEntry("org.example.XTerm.desktop",
                                           "[Desktop Entry]\nType=Application\nName=Example X Terminal\nExec=xterm\nStartupWMClass=ExampleX\n"));
        nativeClient = kwin.startGtkWindow(QStringLiteral("org.example.Term"), QStringLiteral("native shell"));
        xterm = kwin.startXterm(QStringLiteral("ExampleX"), QStringLiteral("x11 shell"));
        ASSERT_EQ(nativeClient->state(), QProcess::Running);
        ASSERT_EQ(xterm->state(), QProcess::Running);
    }
    void start(quaymark::testing::KWinTestSession& kwin)
    {
        DesktopRequest request;
        request.windowSystem = QStringLiteral("xcb"); // the program's windows through XWayland
        request.displayName = kwin.x11Display();
        request.waylandDisplay = kwin.waylandDisplay();
        request.currentDesktop = QStringLiteral("KDE");
        request.demoPath = plasmaDemoDesktopFile;
        // KWin's own session bus, where its D-Bus interfaces are.
        request.sessionBus = QDBusConnection::connectToBus(kwin.busAddress(), QStringLiteral("plasma-startup-kwin"));
        log.mark();
        auto loaded = quaymark::testing::loadProgramDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::Wayland) << qPrintable(loaded->choice.note);
        note = loaded->choice.note;
        notes = loaded->notes;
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
        }, 90000);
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
        return names.join(u',') + QStringLiteral("; windows: ") + windows.join(u',') + QStringLiteral("; ") + notes.join(u'|');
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
    QStringList notes;
    std::unique_ptr<QProcess> nativeClient;
    std::unique_ptr<QProcess> xterm;
};

class PlasmaDesktopStartup : public PlasmaStartupBase {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startClients(kwin));
        // The window list as KWin tells it, on a connection of the test's own.
        observer = platform::WaylandToplevelList::connect(kwin.waylandDisplay());
        ASSERT_NE(observer, nullptr);
        ASSERT_EQ(observer->protocol(), platform::WaylandToplevelList::Protocol::plasma);
        ASSERT_TRUE(runUntil([&] { return toplevel(QStringLiteral("native shell")) && toplevel(QStringLiteral("x11 shell")); }));
        ASSERT_NO_FATAL_FAILURE(start(kwin));
    }
    void TearDown() override
    {
        observer.reset();
        PlasmaStartupBase::TearDown();
    }
    std::optional<platform::WaylandToplevel> toplevel(const QString& title) const
    {
        for (const platform::WaylandToplevel& candidate : observer->toplevels())
            if (candidate.record.title == title)
                return candidate;
        return std::nullopt;
    }
    bool bothListed() const { return app(QStringLiteral("Example Terminal")) && app(QStringLiteral("Example X Terminal")); }

    quaymark::testing::KWinTestSession kwin{{.windowList = true, .desktops = 2}};
    std::shared_ptr<platform::WaylandToplevelList> observer;
};

TEST_F(PlasmaDesktopStartup, ThePanelListsBothKindsWithTheirProcessesAndTheirActionsReachKWin)
{
    ASSERT_TRUE(runUntil([&] { return bothListed(); })) << listed().toStdString();
    EXPECT_EQ(state->runningApps().size(), 2) << "each window once, nothing of the demo desktop: " << listed().toStdString();
    EXPECT_EQ(app(QStringLiteral("Example Terminal"))->pid, qint32(nativeClient->processId())) << "Plasma names the native client's process";
    EXPECT_EQ(app(QStringLiteral("Example X Terminal"))->pid, qint32(xterm->processId()));
    EXPECT_TRUE(note.contains(QLatin1String("KDE Plasma lists its windows (Plasma window management)"))) << note.toStdString();
    EXPECT_EQ(QuaymarkDesktopWords::windowListNote(), QString()) << "nothing is said against a listing";
    EXPECT_FALSE(toplevel(QStringLiteral("native shell"))->record.uuid.isEmpty()) << "KWin names its windows";
    const QRect frame = toplevel(QStringLiteral("native shell"))->record.geometry;
    const auto described = platform.windowServer->window(toplevel(QStringLiteral("native shell"))->number);
    ASSERT_TRUE(described.has_value()) << listed().toStdString();
    EXPECT_EQ(described->bounds.toRect(), frame) << "the window's own frame, not its output's";
    EXPECT_FALSE(frame.isEmpty());

    // Hiding the application minimises its window in KWin (as KWin tells the test's own
    // connection); unhiding brings it back.
    const qint32 nativePid = app(QStringLiteral("Example Terminal"))->pid;
    ASSERT_FALSE(toplevel(QStringLiteral("native shell"))->record.states.minimized);
    ASSERT_TRUE(platform.workspace->hide(nativePid));
    EXPECT_TRUE(runUntil([&] { return toplevel(QStringLiteral("native shell"))->record.states.minimized; })) << "KWin minimised it";
    EXPECT_TRUE(runUntil([&] {
        const auto application = platform.workspace->application(nativePid);
        return application && application->isHidden;
    })) << "the workspace reads the minimised state back";
    ASSERT_TRUE(platform.workspace->unhide(nativePid));
    EXPECT_TRUE(runUntil([&] { return !toplevel(QStringLiteral("native shell"))->record.states.minimized; }));

    // A click on either tile makes its window KWin's active one.
    PanelView* view = showPanel();
    ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
    for (auto* said : view->findChildren<QLabel*>(QStringLiteral("runningApps.windowListNote")))
        EXPECT_FALSE(said->isVisible()) << "KWin lists its windows";
    HorizontalTileStrip* strip = view->tilesView()->tileStrip();
    ASSERT_TRUE(runUntil([&] { return dock_row_tiles::ownTileIDs(*strip).size() == 3; })) << strip->tileIDs().join(u',').toStdString();
    for (const auto& [name, title] : {std::pair{QStringLiteral("Example X Terminal"), QStringLiteral("x11 shell")},
                                      std::pair{QStringLiteral("Example Terminal"), QStringLiteral("native shell")},
                                      std::pair{QStringLiteral("Example X Terminal"), QStringLiteral("x11 shell")}}) {
        if (toplevel(title)->record.states.activated) {
            const QString other = title == QStringLiteral("x11 shell") ? QStringLiteral("native shell") : QStringLiteral("x11 shell");
            ASSERT_TRUE(observer->activate(toplevel(other)->number));
            ASSERT_TRUE(runUntil([&] { return !toplevel(title)->record.states.activated; }));
        }
        const int index = int(strip->tileIDs().indexOf(app(name)->id));
        ASSERT_GE(index, 0) << name.toStdString();
        const QPoint centre = strip->tileFrame(index).center();
        sendMouseEvent(strip, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        sendMouseEvent(strip, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
        EXPECT_TRUE(runUntil([&] { return toplevel(title) && toplevel(title)->record.states.activated; }))
            << "a click on " << name.toStdString() << " makes its window KWin's active one";
    }

    // Quitting the native application closes its window: its process ends, and the list follows.
    ASSERT_TRUE(platform.workspace->terminate(nativePid));
    EXPECT_TRUE(runUntil([&] { return nativeClient->state() == QProcess::NotRunning; }));
    EXPECT_TRUE(runUntil([&] { return !app(QStringLiteral("Example Terminal")).has_value(); })) << listed().toStdString();
    EXPECT_TRUE(app(QStringLiteral("Example X Terminal")).has_value());
}

TEST_F(PlasmaDesktopStartup, KWinsVirtualDesktopsAreTheSpaces)
{
    ASSERT_TRUE(runUntil([&] { return bothListed(); })) << listed().toStdString();
    const quint32 displayId = platform.displays->primaryDisplay()->id;
    ASSERT_TRUE(runUntil([&] { return platform.windowServer->spaces().size() == 2; })) << listed().toStdString();
    EXPECT_TRUE(notes.contains(QStringLiteral("Spaces: the compositor's 2 virtual desktops"))) << notes.join(u'|').toStdString();
    EXPECT_EQ(platform.windowServer->currentSpace(displayId), std::optional<quint64>(1));
    const quint32 native = toplevel(QStringLiteral("native shell"))->number;
    const auto onFirst = platform.windowServer->windowNumbers({1}).value_or(QList<quint32>{});
    EXPECT_TRUE(onFirst.contains(native)) << listed().toStdString();
    EXPECT_TRUE(platform.windowServer->windowNumbers({2}).value_or(QList<quint32>{}).isEmpty()) << "the second desktop is empty";

    // KWin going to its second desktop makes that Space current.
    ASSERT_TRUE(kwin.setCurrentDesktop(2));
    EXPECT_TRUE(runUntil([&] { return kwin.currentDesktop() == 2; }));
    EXPECT_TRUE(runUntil([&] { return platform.windowServer->currentSpace(displayId) == std::optional<quint64>(2); }));
    EXPECT_TRUE(runUntil([&] {
        const auto window = platform.windowServer->window(native);
        return window && window->space == 1 && !window->isOnScreen;
    })) << "the window stays on the first desktop, off screen now";
}

// KWin without the program in a desktop entry that names the window list: it gives none, and the
// program says what Plasma asks for.
class PlasmaWithoutEntryStartup : public PlasmaStartupBase {
protected:
    quaymark::testing::KWinTestSession kwin{{.windowList = false}};
};

TEST_F(PlasmaWithoutEntryStartup, KWinGivesNoWindowListAndThePanelSaysWhatPlasmaWants)
{
    ASSERT_NO_FATAL_FAILURE(startClients(kwin));
    ASSERT_NO_FATAL_FAILURE(start(kwin));
    EXPECT_TRUE(note.contains(QLatin1String("KDE Plasma does not list its windows to this program"))) << note.toStdString();
    EXPECT_EQ(QuaymarkDesktopWords::windowListNote(), windowListNoteFor(QStringLiteral("KDE")));
    EXPECT_TRUE(windowListNoteFor(QStringLiteral("KDE")).contains(QLatin1String("gtk-launch quaymark")));
    PanelView* view = showPanel();
    ASSERT_TRUE(view && view->verticalListView());
    auto* said = view->verticalListView()->findChild<QLabel*>(QStringLiteral("runningApps.windowListNote"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(said, nullptr) << "the list says what Plasma asks for";
    EXPECT_TRUE(runUntil([&] { return said->isVisible(); }));
    EXPECT_EQ(said->text(), windowListNoteFor(QStringLiteral("KDE")));
    // The X11 window is still listed through X11; the native one is not.
    EXPECT_TRUE(runUntil([&] { return app(QStringLiteral("Example X Terminal")).has_value(); })) << listed().toStdString();
    EXPECT_FALSE(app(QStringLiteral("Example Terminal")).has_value()) << listed().toStdString();
    // With a row listed the note stays on top of the list.
    EXPECT_TRUE(runUntil([&] {
        QLabel* shown = view->verticalListView()->findChild<QLabel*>(QStringLiteral("runningApps.windowListNote"),
                                                                      Qt::FindDirectChildrenOnly);
        return shown && shown->isVisible();
    }));
}

// KWin offers no screencopy: a native window's card has its picture through KWin's screenshot
// interface, the window's own pixels, never those of a window over it (here an xterm of another
// colour laid at the same corner), where the program's desktop entry names the interface; the
// window is of one colour, which its card shows as the window's own, not as a blank capture. Where
// it does not, KWin refuses, the card keeps its icon and says why, and the log says which line the
// entry needs.
class PlasmaWindowPicturesStartup : public PlasmaStartupBase {
protected:
    std::optional<QImage> nativePicture(quaymark::testing::KWinTestSession& kwin)
    {
        writeEntry("org.example.Term.desktop", "[Desktop Entry]\nType=Application\nName=Example Terminal\nExec=foot\n");
        if (::testing::Test::HasFatalFailure())
            return std::nullopt;
        nativeClient = kwin.startGtkWindow(QStringLiteral("org.example.Term"), QStringLiteral("native shell"), QStringLiteral("rgb(0,200,0)"));
        xterm = kwin.startXterm(QStringLiteral("ExampleX"), QStringLiteral("x11 shell"), QStringLiteral("magenta"));
        start(kwin);
        if (::testing::Test::HasFatalFailure())
            return std::nullopt;
        quint32 number = 0;
        EXPECT_TRUE(runUntil([&] {
            for (const auto& window : platform.windowServer->windowList({}).value_or(QList<platform::WindowServerWindow>{}))
                if (window.title == QStringLiteral("native shell"))
                    number = window.number;
            return number != 0;
        })) << listed().toStdString();
        if (!number)
            return std::nullopt;
        // KWin has the window's picture once it drew it.
        std::optional<QImage> picture;
        runUntil([&] { return (picture = platform.windowServer->hardwareCaptureWindow(number)).has_value() || refusals() > 0; });
        return picture;
    }
    // The native window's card from the program's own preview session, once it shows a picture or
    // says why it has none. This program's panel is drawn offscreen, so X never has the pointer over
    // it and the panel closes the session when it hides: the session is opened again as the panel
    // opens it, until the card is drawn.
    QPointer<WindowPreviewCard> nativeCard(WindowPreviewDrawerView& view, quint32 number)
    {
        QPointer<WindowPreviewCard> card;
        if (!runUntil([&] { return app(QStringLiteral("Example Terminal")).has_value(); })) {
            ADD_FAILURE() << listed().toStdString();
            return card;
        }
        const RunningAppInfo native = *app(QStringLiteral("Example Terminal"));
        WindowPreviewSessionControl* session = delegate->mainPanel()->hoverDrawers()->windowPreview().session();
        if (!session) {
            ADD_FAILURE() << "no preview session";
            return card;
        }
        view.resize(540, 420);
        view.setPlacedApp(native);
        view.show();
        EXPECT_TRUE(runUntil([&] {
            if (!session->isPanelOpen() || session->selectedAppID() != native.id) {
                session->setPanelOpen(true);
                session->select(native);
                session->setDrawerVisible(true);
            }
            card = nullptr;
            for (WindowPreviewCard* candidate : view.cards())
                if (candidate->snapshot().id == number)
                    card = candidate;
            return card && (card->showsThumbnail() || !card->shownPictureNote().isEmpty());
        })) << "the native window's card shows a picture or says why it has none: cards " << view.cards().size()
            << ", notes " << session->pictureNotes().size();
        return card;
    }
    quint32 nativeNumber() const
    {
        for (const auto& window : platform.windowServer->windowList({}).value_or(QList<platform::WindowServerWindow>{}))
            if (window.title == QStringLiteral("native shell"))
                return window.number;
        return 0;
    }
    qsizetype refusals()
    {
        const QStringList lines = log.snapshot().persistentEntries;
        return std::count_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.contains(QLatin1String("[ERROR] Window pictures: KWin takes no window pictures for this program"))
                   && line.contains(QLatin1String("X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2"));
        });
    }
};

class PlasmaWithWindowPicturesStartup : public PlasmaWindowPicturesStartup {
protected:
    quaymark::testing::KWinTestSession kwin{{.windowList = true, .screenShots = true}};
};

TEST_F(PlasmaWithWindowPicturesStartup, ANativeWindowsCardHasItsOwnPixelsThroughKWin)
{
    ASSERT_FALSE(kwin.waylandDisplay().isEmpty()) << kwin.failure().toStdString();
    const std::optional<QImage> picture = nativePicture(kwin);
    ASSERT_TRUE(picture.has_value()) << "no picture of the native window: " << listed().toStdString();
    EXPECT_TRUE(notes.contains(QStringLiteral("Window pictures: native Wayland windows through KWin's screenshot interface, X11 ones through X11")))
        << notes.join(u'|').toStdString();
    EXPECT_GE(picture->width(), 400);
    EXPECT_GE(picture->height(), 300);
    const QColor centre = picture->pixelColor(picture->rect().center());
    EXPECT_TRUE(centre.red() < 40 && centre.green() > 160 && centre.blue() < 40) << "the window's own colour: " << centre.name().toStdString();
    qsizetype others = 0;
    for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x) {
            const QColor pixel = picture->pixelColor(x, y);
            others += pixel.alpha() > 0 && pixel.red() > 180 && pixel.blue() > 180 && pixel.green() < 80;
        }
    EXPECT_EQ(others, 0) << "pixels of the xterm over it";

    // The card the program's own preview session draws has that picture, not a blank well.
    WindowPreviewSessionControl* session = delegate->mainPanel()->hoverDrawers()->windowPreview().session();
    ASSERT_NE(session, nullptr);
    WindowPreviewDrawerView view(*session);
    const QPointer<WindowPreviewCard> card = nativeCard(view, nativeNumber());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->showsThumbnail()) << "note: " << card->shownPictureNote().toStdString();
    EXPECT_EQ(card->shownPictureNote(), QString());
    const QImage drawn = card->grab().toImage();
    const QColor middle = drawn.pixelColor(card->pictureRect().center().toPoint() * drawn.devicePixelRatio());
    EXPECT_TRUE(middle.red() < 40 && middle.green() > 160 && middle.blue() < 40) << "the picture's middle: " << middle.name().toStdString();
    if (const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(drawn.save(QDir(folder).filePath(QStringLiteral("wayland-kwin-picture-card.png"))));
    }
}

class PlasmaRefusingWindowPicturesStartup : public PlasmaWindowPicturesStartup {
protected:
    quaymark::testing::KWinTestSession kwin{{.windowList = true, .screenShots = false}};
};

TEST_F(PlasmaRefusingWindowPicturesStartup, KWinRefusesAndTheLogSaysWhatTheEntryNeeds)
{
    ASSERT_FALSE(kwin.waylandDisplay().isEmpty()) << kwin.failure().toStdString();
    EXPECT_FALSE(nativePicture(kwin).has_value());
    // Asked again, KWin refuses again; the log says it once.
    const quint32 number = nativeNumber();
    ASSERT_NE(number, 0u);
    EXPECT_FALSE(platform.windowServer->hardwareCaptureWindow(number).has_value());
    EXPECT_EQ(refusals(), 1) << log.snapshot().persistentEntries.join(u'\n').toStdString();

    // The native window's card from the program's own preview session: its icon card, with the
    // reason under the icon.
    const QString refusal = QStringLiteral("KWin shares window pictures only with the installed program");
    WindowPreviewSessionControl* session = delegate->mainPanel()->hoverDrawers()->windowPreview().session();
    ASSERT_NE(session, nullptr);
    WindowPreviewDrawerView view(*session);
    const QPointer<WindowPreviewCard> card = nativeCard(view, number);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->showsThumbnail());
    EXPECT_EQ(card->shownPictureNote(), refusal);
    // With QUAYMARK_SCREENSHOT_DIR set, the card as drawn, 1:1.
    if (const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(card->grab().toImage().save(QDir(folder).filePath(QStringLiteral("wayland-kwin-refused-picture-card.png"))));
    }
    for (const auto& window : platform.windowServer->windowList({}).value_or(QList<platform::WindowServerWindow>{}))
        EXPECT_EQ(platform.windowServer->pictureRefusal(window.number), window.number == number ? refusal : QString())
            << "only native windows, whose pictures KWin keeps: " << window.title.value_or(QString()).toStdString();
}

} // namespace
