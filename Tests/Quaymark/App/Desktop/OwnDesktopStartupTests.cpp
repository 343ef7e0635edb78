// The program started on the user's own X11 desktop (Xvfb with openbox) as it starts for a new
// user: nothing of the demo desktop shows (no player, no volume, no Finder tile), the first dock
// row is the desktop's own pinned list, and the store search row stays hidden without a
// software centre.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "App/Desktop/MachineServices.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"

#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace quaymark;
using namespace std::chrono_literals;

namespace own_desktop_startup_test {

const QString demoDesktopFile = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json");

class OwnDesktopStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (x11.display().isEmpty())
            GTEST_SKIP() << x11.skipReason().toStdString();
        // The machine's own entries and schemas stay out: the desktop is the test's.
        previousDataDirs.emplace("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("system-data"))));
        const QDir applications(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
        ASSERT_TRUE(QDir().mkpath(applications.path()));
        writeFile(applications.filePath("org.example.Files.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Example Files\nExec=true\nMimeType=inode/directory;\n");
        writeFile(applications.filePath("org.example.Web.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Example Web\nExec=true %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        writeFile(applications.filePath("org.example.Terminal.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Example Terminal\nExec=true\nCategories=System;TerminalEmulator;\n");
        writeFile(applications.filePath("org.example.Unused.desktop"), "[Desktop Entry]\nType=Application\nName=Unused Tool\nExec=true\n");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        ASSERT_TRUE(QDir().mkpath(config));
        writeFile(config + QStringLiteral("/mimeapps.list"),
                  "[Default Applications]\ninode/directory=org.example.Files.desktop\nx-scheme-handler/http=org.example.Web.desktop\n");

        QuaymarkDiagnostics::installStore(&log);
        DesktopRequest request;
        request.windowSystem = QStringLiteral("xcb");
        request.setting = QStringLiteral("x11");
        request.displayName = x11.display();
        request.demoPath = demoDesktopFile;
        auto loaded = loadDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::X11);
        // The program's additions, with buses that have nothing on them.
        MachineServicesRequest machineRequest;
        machineRequest.realDisplay = true;
        machineRequest.windowSystem = QStringLiteral("xcb");
        machineRequest.displayName = x11.display();
        machineRequest.executableDirectory = QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/bin");
        machine = MachineServices::install(*loaded, machineRequest);
        platform = loaded->platform;
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        runsFirstRunImport = true;
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkDesktopWords::setOwnDesktop(false);
        previousDataDirs.reset();
    }
    void writeFile(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    bool runUntil(const std::function<bool()>& condition)
    {
        return quaymark::testing::processEventsUntil([&] {
            scheduler.advance(50ms);
            return condition();
        }, 60000);
    }

    quaymark::testing::PrivateX11Desktop x11;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousDataDirs;
    MachineServices machine;
    AppState* state = nullptr;
};

TEST_F(OwnDesktopStartup, NoPlayerNoVolumeAndNoTileOfTheDemoDesktopShows)
{
    // Players: the session's MPRIS players only (none here), never the demo's.
    ASSERT_NE(platform.mediaRemote, nullptr);
    for (const auto& session : platform.mediaRemote->sessions())
        EXPECT_NE(session.title, QStringLiteral("Harbour Lights"));
    EXPECT_TRUE(platform.mediaRemote->sessions().isEmpty());
    if (machine.mediaProbe) {
        for (const auto& variable : machine.mediaProbe->environment) {
            EXPECT_NE(variable.first, QByteArray("QUAYMARK_MEDIA_SESSIONS")) << "the probe would read the demo's sessions";
        }
    }
    // Volumes: the mounts only.
    ASSERT_NE(platform.volumes, nullptr);
    for (const auto& volume : platform.volumes->mountedVolumes()) {
        EXPECT_NE(volume.path, QStringLiteral("/Volumes/Backup"));
        EXPECT_FALSE(volume.path.startsWith(QStringLiteral("/Volumes/"))) << qPrintable(volume.path);
    }

    // The first dock row: the desktop's file manager, browser and terminal, kept although never
    // used; no Finder.
    ASSERT_TRUE(runUntil([&] { return !state->keptApps().isEmpty(); }));
    QStringList kept;
    for (const KeptDockApp& app : state->keptApps())
        kept << app.name;
    EXPECT_EQ(kept, (QStringList{QStringLiteral("Example Files"), QStringLiteral("Example Web"), QStringLiteral("Example Terminal")}));
    for (const RunningAppInfo& app : state->runningApps())
        EXPECT_NE(app.bundleIdentifier.value_or(QString()), QStringLiteral("com.apple.finder")) << qPrintable(app.name);

    // The texts speak of this computer and its file manager.
    EXPECT_TRUE(QuaymarkDesktopWords::isOwnDesktop());
    ASSERT_TRUE(runUntil([] { return QuaymarkDesktopWords::fileManagerName() == QStringLiteral("Example Files"); }));
}

TEST_F(OwnDesktopStartup, WithoutASoftwareCentreTheStoreSearchRowStaysHidden)
{
    HoverDrawerInstances* drawers = delegate->mainPanel()->hoverDrawers();
    ASSERT_NE(drawers, nullptr);
    for (auto* owner : drawers->owners())
        owner->drawer().animationsAllowed = [] { return false; };
    PanelController& panel = delegate->mainPanel()->panel();
    drawers->application().show(panel.applicationDrawerAnchor(), false);
    ApplicationDrawerView* view = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* found = qobject_cast<ApplicationDrawerView*>(widget); found && found->isVisible())
                view = found;
        return view != nullptr;
    }));
    ASSERT_NE(view->searchField(), nullptr);
    view->searchField()->setText(QStringLiteral("zzqqxxnothing"));
    // The search runs on the library's results; let it publish.
    for (int i = 0; i < 40; ++i) {
        scheduler.advance(50ms);
        QCoreApplication::processEvents();
    }
    ASSERT_NE(view->storeSearchButton(), nullptr);
    EXPECT_FALSE(view->storeSearchButton()->isVisibleTo(view)) << "no software centre here: the row is hidden, no store address";
}

} // namespace own_desktop_startup_test
