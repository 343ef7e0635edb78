// "New Window" on the menu of a running xterm's tile, on a real X11 desktop (Xvfb and openbox):
// xterm has no menu that accessibility could press and no key for a new window, so the program
// starts it once more from its desktop entry, and a second xterm window shows.
#include "Quaymark/App/Desktop/X11DesktopStartup.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStandardPaths>

#include <algorithm>

using namespace quaymark;

namespace {

class X11NewWindowStartup : public X11DesktopStartup {
protected:
    void SetUp() override
    {
        m_display = qgetenv("DISPLAY");
        m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
        X11DesktopStartup::SetUp();
        if (!x11.display().isEmpty())
            qputenv("DISPLAY", x11.display());
    }
    void TearDown() override
    {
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

    QString entryPath;
    QString xtermPath;
    quaymark::testing::PrivateX11Desktop::Client xterm;

private:
    QByteArray m_display;
    bool m_hadDisplay = false;
};

TEST_F(X11NewWindowStartup, NewWindowOnAnXtermTilesMenuStartsAnotherXterm)
{
    ASSERT_NE(xterm.process, nullptr);
    ASSERT_TRUE(runUntil([&] {
        const auto first = platform.workspace->application(xterm.pid());
        xtermPath = first ? first->bundlePath : QString();
        return !xtermPath.isEmpty() && app(xterm.pid()).has_value();
    })) << "xterm runs under its desktop entry: " << listed().toStdString();
    ASSERT_EQ(xterms().size(), 1);
    HorizontalTileStrip* strip = showStrip();
    ASSERT_NE(strip, nullptr);
    int index = -1;
    ASSERT_TRUE(runUntil([&] {
        index = -1;
        for (int i = 0; i < strip->tileIDs().size(); ++i)
            if (strip->tileApp(i) && strip->tileApp(i)->pid == xterm.pid())
                index = i;
        return index >= 0 && strip->isVisible();
    })) << "the panel shows xterm's tile";

    // The menu of the tile, as the window system asks for it after a right press there.
    const QPoint at = strip->tileFrame(index).center();
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, strip->mapToGlobal(at));
    QApplication::sendEvent(strip, &request);
    QMenu* menu = nullptr;
    ASSERT_TRUE(runUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    })) << "the tile's menu opened";
    QAction* newWindow = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().remove(u'&') == QLatin1String("New Window"))
            newWindow = action;
    ASSERT_NE(newWindow, nullptr) << "the menu offers New Window";
    ASSERT_TRUE(newWindow->isEnabled());
    newWindow->trigger();
    menu->close();

    EXPECT_TRUE(runUntil([&] { return xterms().size() == 2; })) << "a second xterm runs: " << listed().toStdString();
}

} // namespace
