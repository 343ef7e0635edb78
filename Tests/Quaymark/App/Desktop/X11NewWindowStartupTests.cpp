// "New Window" on the menu of a running xterm's tile, on a real X11 desktop (Xvfb and openbox):
// xterm has no menu that accessibility could press and no key for a new window, so the program
// starts it once more from its desktop entry, and a second xterm window shows, in the xterm
// drawer when it is open. The program's windows show on the run's own X11 desktop, where the
// pointer's rest and the right click on the tile and the menu's choice go through XTest
// (X11NewWindowOnX11AsNormalUser; skipped elsewhere).
#include "Quaymark/App/Desktop/X11DesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupMenu.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionControl.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

using namespace quaymark;

namespace {

class X11NewWindowOnX11 : public X11DesktopStartup {
protected:
    X11NewWindowOnX11()
        : X11DesktopStartup(quaymark::testing::programDesktop())
    {
    }
    void SetUp() override
    {
        if (!quaymark::testing::programDesktop() || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the run's own X11 desktop (runs as X11NewWindowOnX11AsNormalUser)";
        ASSERT_TRUE(user.isConnected());
        // The pointer away from the panel (an earlier case of the group left it there).
        user.keyboard().movePointer(1500, 900);
        m_display = qgetenv("DISPLAY");
        m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
        X11DesktopStartup::SetUp();
        if (!x11.display().isEmpty())
            qputenv("DISPLAY", x11.display());
    }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        if (platform.workspace)
            for (const platform::RunningApplication& running : platform.workspace->runningApplications())
                if (running.pid == xterm.pid() || (!xtermPath.isEmpty() && running.bundlePath == xtermPath))
                    platform.workspace->forceTerminate(running.pid);
        X11DesktopStartup::TearDown();
        QFile::remove(entryPath);
        if (m_hadDisplay)
            qputenv("DISPLAY", m_display);
        else
            qunsetenv("DISPLAY");
    }
    void beforeStart(const QDir& applications) override
    {
        entryPath = applications.filePath(QStringLiteral("org.example.XTerm.desktop"));
        writeEntry(entryPath, "[Desktop Entry]\nType=Application\nName=XTerm\nExec=xterm\nStartupWMClass=XTerm\n");
        xterm = x11.startProgram(QStringLiteral("xterm"), {QStringLiteral("-title"), QStringLiteral("first")});
    }
    // The xterm processes: those the workspace matched to the first one's desktop entry.
    QList<qint32> xterms() const
    {
        QList<qint32> pids;
        for (const platform::RunningApplication& running : platform.workspace->runningApplications())
            if (!xtermPath.isEmpty() && running.bundlePath == xtermPath)
                pids << running.pid;
        return pids;
    }

    // Waits until xterm runs under its desktop entry and its tile shows; the tile's index, or -1.
    int showXtermTile()
    {
        const bool matched = runUntil([&] {
            const auto first = platform.workspace->application(xterm.pid());
            xtermPath = first ? first->bundlePath : QString();
            return !xtermPath.isEmpty() && app(xterm.pid()).has_value();
        });
        EXPECT_TRUE(matched) << "xterm runs under its desktop entry: " << listed().toStdString();
        strip = matched ? showStrip() : nullptr;
        int index = -1;
        if (strip)
            runUntil([&] {
                index = -1;
                for (int i = 0; i < strip->tileIDs().size(); ++i)
                    if (strip->tileApp(i) && strip->tileApp(i)->pid == xterm.pid())
                        index = i;
                return index >= 0 && strip->isVisible();
            });
        return index;
    }

    // Right-clicks the tile through the server and chooses New Window in its menu with the
    // pointer; false when the menu or the item is missing.
    bool chooseNewWindowOnTile(int index)
    {
        const QPointer<QMenu> menu = quaymark::testing::rightClickForMenu(user, strip, strip->tileFrame(index).center());
        if (!menu)
            return false;
        QAction* newWindow = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().remove(u'&') == QLatin1String("New Window"))
                newWindow = action;
        if (!newWindow || !newWindow->isEnabled())
            return false;
        return quaymark::testing::chooseInOpenMenu(user, menu, newWindow);
    }
    QString entryPath;
    QString xtermPath;
    quaymark::testing::PrivateX11Desktop::Client xterm;
    HorizontalTileStrip* strip = nullptr;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};

private:
    QByteArray m_display;
    bool m_hadDisplay = false;
};

TEST_F(X11NewWindowOnX11, NewWindowOnAnXtermTilesMenuStartsAnotherXterm)
{
    ASSERT_NE(xterm.process, nullptr);
    const int index = showXtermTile();
    ASSERT_GE(index, 0) << "the panel shows xterm's tile";
    ASSERT_EQ(xterms().size(), 1);
    ASSERT_TRUE(chooseNewWindowOnTile(index)) << "the tile's menu offers New Window";

    EXPECT_TRUE(runUntil([&] { return xterms().size() == 2; })) << "a second xterm runs: " << listed().toStdString();
}

// The second xterm is a process the open drawer's window events do not follow (they watch the
// processes it found when it opened), and its window maps after the menu's command returned: the
// drawer lists it from the reloads New Window schedules, well before its own periodic reload.
TEST_F(X11NewWindowOnX11, TheOpenDrawerListsTheWindowOfTheXtermNewWindowStarts)
{
    ASSERT_NE(xterm.process, nullptr);
    const int index = showXtermTile();
    ASSERT_GE(index, 0) << "the panel shows xterm's tile";
    WindowPreviewDrawerController& previews = delegate->mainPanel()->hoverDrawers()->windowPreview();
    previews.drawer().animationsAllowed = [] { return false; };
    // The panel stays up though the new xterm's window takes the keyboard focus under openbox.
    struct KeepPanelUp {
        KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().addWindow(QStringLiteral("new-window-test")); }
        ~KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().removeWindow(QStringLiteral("new-window-test")); }
    } keepPanelUp;
    ASSERT_NE(previews.session(), nullptr);
    const auto listedOwners = [&] {
        QSet<qint32> owners;
        for (const WindowPreviewSnapshot& snapshot : previews.session()->snapshots())
            owners.insert(snapshot.ownerPID);
        return owners;
    };
    // The pointer resting on the tile opens its drawer.
    ASSERT_TRUE(quaymark::testing::hoverOn(user, strip, strip->tileFrame(index).center())) << "the pointer came onto the tile";
    ASSERT_TRUE(runUntil([&] { return previews.isDrawerShowing(); })) << "the drawer opens";
    // From here on the program's clock moves only as the steps below say, so its periodic reload,
    // 2 s after the drawer opened, stays out of the test.
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return listedOwners().contains(xterm.pid()); }, 60000))
        << "the drawer lists the first xterm's window";

    ASSERT_TRUE(chooseNewWindowOnTile(index)) << "the tile's menu offers New Window";
    // The choice left the pointer where the menu's entry was, over the panel: the pointer goes
    // back onto xterm's tile, whose drawer stays open.
    ASSERT_TRUE(quaymark::testing::hoverOn(user, strip, strip->tileFrame(index).center())) << "the pointer came back onto the tile";
    // The command runs after its short delay on the program's clock; the clock then holds while
    // the second xterm maps its window.
    runFor(AppState::newWindowCommandDelay + std::chrono::milliseconds(50));
    qint32 second = 0;
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
        for (const qint32 pid : xterms())
            if (pid != xterm.pid())
                second = pid;
        const auto windows = platform.windowServer->windowList({}).value_or(QList<platform::WindowServerWindow>{});
        return second != 0 && std::any_of(windows.cbegin(), windows.cend(), [&](const auto& w) { return w.ownerPid == second; });
    }, 60000)) << "a second xterm shows a window: " << listed().toStdString();
    ASSERT_TRUE(previews.isDrawerShowing());

    // At most 1.2 s more of the program's clock: some 1.5 s since the drawer opened in all.
    bool shown = false;
    for (int step = 0; step < 24 && !shown; ++step) {
        runFor(std::chrono::milliseconds(50));
        shown = listedOwners().contains(second);
    }
    EXPECT_TRUE(shown) << "the drawer lists the new xterm's window";
    EXPECT_TRUE(listedOwners().contains(xterm.pid())) << "and still the first one's";
}

} // namespace
