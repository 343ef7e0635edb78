// The built program started as a user starts it on a Wayland session: headless sway with XWayland,
// a foot terminal (Wayland) and an xterm (XWayland). Its own windows go through XWayland, where
// sway's window manager would float them in the middle of the output: the edge strip and the
// panel keep the places the program gives them, sway hands the pointer to them there, and the
// pointer at the screen's edge opens the panel. The program and both terminals run as the session's
// user (uid 65534 from a root test), as sway does. With QUAYMARK_SCREENSHOT_DIR set, sway's output
// with the panel open is saved there as wayland-sway-session.png (grim).
#include "App/Desktop/DesktopChoice.hpp"
#include "Support/Panel/EdgeStrips.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"
#include "Support/Widgets/XWaylandPointerLeave.hpp"
#include "Services/Panel/HoverDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerPlacementModel.hpp"

#include "Support/NormalUser.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/SwayTestSession.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::SwayTestSession;
using quaymark::testing::giveToSessionUser;
using quaymark::testing::startAsSessionUser;
using quaymark::testing::whySessionUserCannotRun;
using quaymark::testing::processEventsUntil;

constexpr QSize kOutput(1280, 800);
// The edge hover's band: the default trigger width along the left edge, less 80 points at the top
// and the bottom.
const QRect kEdgeBand(0, 80, 3, kOutput.height() - 160);

std::string rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows the pointer tries over the panel's upper tiles (its window's frame), 20 px apart:
// nearest first to the row where the first run lays out its first tiles (157 px below the top of
// the panel on screen), as each point without a tile is waited on for a moment.
QList<int> tileScanRows(const QRect& panel)
{
    const int firstTiles = std::max(panel.top(), 0) + 157;
    QList<int> rows;
    for (int y = panel.top() + 150; y < panel.top() + 420; y += 20)
        rows << y;
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return std::abs(a - firstTiles) < std::abs(b - firstTiles); });
    return rows;
}

class WaylandOwnWindowsOnSway : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(sway.waylandDisplay().isEmpty()) << sway.failure().toStdString();
        ASSERT_TRUE(bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(home.isValid());
        ASSERT_EQ(whySessionUserCannotRun(QStringLiteral(QUAYMARK_APP_BINARY)), QString());
        const QDir applications(home.filePath(QStringLiteral(".local/share/applications")));
        ASSERT_TRUE(QDir().mkpath(applications.path()));
        writeFile(applications.filePath(QStringLiteral("org.example.Term.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Example Terminal\nExec=foot\nIcon=foot\n");
        writeFile(applications.filePath(QStringLiteral("org.example.XTerm.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Example X Terminal\nExec=xterm\nIcon=xterm-color\nStartupWMClass=ExampleX\n");
        // sway tiles a new view right of the others: the xterm starts once foot is there, so
        // foot has the left half and the xterm the right whichever maps faster.
        foot = sway.startFoot(QStringLiteral("org.example.Term"), QStringLiteral("native shell"));
        ASSERT_TRUE(processEventsUntil([&] { return sway.view(QStringLiteral("native shell")).has_value(); }, 60000));
        xterm = sway.startXterm(QStringLiteral("ExampleX"), QStringLiteral("x11 shell"));
        ASSERT_TRUE(processEventsUntil([&] { return sway.view(QStringLiteral("x11 shell")).has_value(); }, 60000));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QT_QPA_PLATFORM", "QUAYMARK_DESKTOP"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), home.path());
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("run")));
        QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(sway.waylandDisplay()));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(sway.x11Display()));
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        // The program runs as the session's user, in a home of that user's.
        ASSERT_TRUE(giveToSessionUser(home.path()));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        startAsSessionUser(program, QStringLiteral(QUAYMARK_APP_BINARY), {});
        ASSERT_TRUE(program.waitForStarted(20000));
        // The log is written a second after its lines.
        const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
        ASSERT_TRUE(processEventsUntil(
            [&] { return program.state() != QProcess::Running || fileBytes(log).contains("[INFO] Application services started\n"); },
            120000));
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();
        logText = fileBytes(log);
    }

    void TearDown() override
    {
        for (QProcess* process : {&program, foot.get(), xterm.get()})
            if (process && process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(20000)) {
                    process->kill();
                    process->waitForFinished(10000);
                }
            }
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The program's viewable X11 windows of this name.
    QList<SwayTestSession::X11Window> shown(const QString& name) const
    {
        QList<SwayTestSession::X11Window> result;
        for (const auto& window : sway.x11Windows())
            if (window.viewable && window.name == name)
                result << window;
        return result;
    }

    // The last frame the program gave its panel's window ("panel window {{x, y}, {w, h}}").
    QRect askedPanelFrame() const
    {
        const QByteArray trace = fileBytes(home.filePath(QStringLiteral(".local/state/quaymark/hover-diag.log")));
        const qsizetype at = trace.lastIndexOf("panel window {{");
        if (at < 0)
            return {};
        QByteArray text = trace.mid(at + 15, trace.indexOf('\n', at) - at - 15);
        text.replace("{", "").replace("}", "");
        const QList<QByteArray> numbers = text.split(',');
        if (numbers.size() != 4)
            return {};
        return QRect(numbers[0].trimmed().toInt(), numbers[1].trimmed().toInt(), numbers[2].trimmed().toInt(), numbers[3].trimmed().toInt());
    }

    static std::string pointText(QPoint point) { return QStringLiteral("%1,%2").arg(point.x()).arg(point.y()).toStdString(); }
    std::string windowsText() const
    {
        std::string text;
        for (const auto& window : sway.x11Windows())
            if (window.viewable)
                text += window.name.toStdString() + " " + rectText(window.frame) + (window.overrideRedirect ? " (unmanaged); " : "; ");
        return text;
    }

    void saveScreenshot(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(sway.screenshot(QDir(folder).filePath(name)));
        }
    }

    // Moves sway's pointer there and waits until the X server has it there too, which it learns
    // only when sway finds an X11 window under the pointer.
    // A motion that reaches XWayland before it took the seat's new pointer is lost, so the pointer
    // comes again from a pixel beside a few times.
    bool pointerReachesX11At(QPoint point)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (attempt > 0 && !sway.movePointer(point + QPoint(attempt % 2 ? 1 : 0, attempt % 2 ? 0 : 1)))
                return false;
            if (!sway.movePointer(point))
                return false;
            if (processEventsUntil([&] { return sway.x11Pointer() == point; }, 3000))
                return true;
        }
        return false;
    }

    SwayTestSession sway{kOutput};
    PrivateBus bus{true};
    QTemporaryDir home;
    std::unique_ptr<QProcess> foot;
    std::unique_ptr<QProcess> xterm;
    QProcess program;
    QByteArray logText;
};

TEST_F(WaylandOwnWindowsOnSway, TheEdgeStripAndThePanelKeepTheirPlacesAndThePointerAtTheEdgeOpensThePanel)
{
    EXPECT_TRUE(logText.contains("place themselves past it")) << logText.toStdString();

    // The edge strip: at the band the program gave it, unmanaged, and sway leaves it there.
    QList<SwayTestSession::X11Window> strips;
    ASSERT_TRUE(processEventsUntil([&] { return !(strips = shown(QStringLiteral("Quaymark edge"))).isEmpty(); }, 60000));
    ASSERT_EQ(strips.size(), 1);
    EXPECT_EQ(strips.first().frame, kEdgeBand) << rectText(strips.first().frame);
    EXPECT_TRUE(strips.first().overrideRedirect);

    // sway manages (and so moves) none of the program's windows: its tree holds the terminals only.
    QStringList managed;
    for (const auto& view : sway.views())
        managed << view.name;
    managed.sort();
    EXPECT_EQ(managed, (QStringList{QStringLiteral("native shell"), QStringLiteral("x11 shell")}));

    // The panel the start-up showed goes once the xterm has the focus and the pointer.
    ASSERT_TRUE(sway.command(QStringLiteral("[title=\"x11 shell\"] focus")));
    ASSERT_TRUE(pointerReachesX11At(QPoint(kOutput.width() * 3 / 4, kOutput.height() / 2)))
        << "the xterm is on the right half; the X server has the pointer at " << pointText(sway.x11Pointer().value_or(QPoint(-1, -1)))
        << " and these windows: " << windowsText();
    ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("Quaymark")).isEmpty(); }, 60000)) << "the panel stays";

    // The pointer over the Wayland terminal, then at the edge: sway hands it to the strip, and the
    // panel opens where the program put it (its hover trace names each frame it gives the panel's
    // window), at the left edge, not in the middle where sway floats a tool window.
    const auto panelPlaced = [&](SwayTestSession::X11Window& panel) {
        const auto panels = shown(QStringLiteral("Quaymark"));
        if (panels.size() != 1)
            return false;
        panel = panels.first();
        return askedPanelFrame() == panel.frame;
    };
    SwayTestSession::X11Window panel;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(sway.movePointer(QPoint(kOutput.width() / 4, kOutput.height() / 2)));
        ASSERT_TRUE(pointerReachesX11At(QPoint(0, kOutput.height() / 2))) << "sway finds no X11 window at the screen's edge";
        SwayTestSession::X11Window opened;
        ASSERT_TRUE(processEventsUntil([&] { return panelPlaced(opened); }, 60000))
            << "the pointer at the edge opens the panel; asked " << rectText(askedPanelFrame()) << ", the X server has " << rectText(opened.frame);
        EXPECT_TRUE(opened.overrideRedirect);
        if (round == 0)
            panel = opened;
        EXPECT_EQ(opened.frame, panel.frame) << rectText(opened.frame);
        EXPECT_LE(opened.frame.left(), 24) << rectText(opened.frame);
        EXPECT_GE(opened.frame.left(), -48);
        EXPECT_GE(opened.frame.width(), 240);
        EXPECT_LT(opened.frame.right(), kOutput.width() / 2);
        EXPECT_GE(opened.frame.height(), kOutput.height() / 2);
        // sway shows the panel where the X server has it: the pointer in its middle is over it for both.
        ASSERT_TRUE(pointerReachesX11At(opened.frame.center()))
            << "sway has no X11 window at the panel's middle " << pointText(opened.frame.center()) << "; the X server has the pointer at "
            << pointText(sway.x11Pointer().value_or(QPoint(-1, -1))) << " and these windows: " << windowsText();
        if (round == 0)
            saveScreenshot(QStringLiteral("wayland-sway-session.png"));
        // Over the xterm the panel goes.
        ASSERT_TRUE(pointerReachesX11At(QPoint(kOutput.width() * 3 / 4, kOutput.height() / 2)));
        ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("Quaymark")).isEmpty(); }, 60000)) << "the panel stays";
    }
    EXPECT_EQ(program.state(), QProcess::Running);
}

// An X11 window under the panel that sway's X window manager activates (as a tile's click does)
// goes above the panel in X's order while sway still draws the panel on top: X would hand the
// pointer over the panel to that window (no hover, clicks reaching the window beneath). The panel
// goes back on top: hovered and clicked again, X has the pointer in it.
TEST_F(WaylandOwnWindowsOnSway, AfterAnX11WindowIsActivatedThePanelStillHasThePointerInX)
{
    // The xterm floats under the left part of the output, where the panel opens; X has it where
    // sway shows it before the pointer goes there (its size keeps its character cells).
    const auto xtermUnderThePanel = [&] {
        const auto xterms = shown(QStringLiteral("x11 shell"));
        return xterms.size() == 1 && xterms.first().frame.left() <= 0 && xterms.first().frame.contains(QPoint(130, 400))
               && xterms.first().frame.contains(QPoint(850, 400));
    };
    bool floated = false;
    for (int attempt = 0; attempt < 3 && !floated; ++attempt) {
        for (const char* step : {"[title=\"x11 shell\"] floating enable", "[title=\"x11 shell\"] resize set 900 700",
                                 "[title=\"x11 shell\"] move position 0 50", "[title=\"x11 shell\"] focus"})
            ASSERT_TRUE(sway.command(QString::fromLatin1(step))) << step;
        floated = processEventsUntil(xtermUnderThePanel, 20000);
    }
    ASSERT_TRUE(floated) << windowsText();
    ASSERT_TRUE(pointerReachesX11At(QPoint(850, 400))) << windowsText();
    ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("Quaymark")).isEmpty(); }, 60000)) << "the panel stays";

    const auto openPanel = [&](SwayTestSession::X11Window& panel) {
        // Along the xterm to the edge, as a hand moves.
        for (int x = 600; x > 0; x -= 150)
            if (!sway.movePointer(QPoint(x, kOutput.height() / 2)))
                return false;
        if (!pointerReachesX11At(QPoint(0, kOutput.height() / 2)))
            return false;
        return processEventsUntil([&] {
            const auto panels = shown(QStringLiteral("Quaymark"));
            if (panels.size() != 1)
                return false;
            panel = panels.first();
            return true;
        }, 60000);
    };
    SwayTestSession::X11Window panel;
    ASSERT_TRUE(openPanel(panel)) << windowsText();
    const QPoint inside = panel.frame.center();
    ASSERT_TRUE(panel.frame.intersects(QRect(0, 50, 900, 700))) << "the xterm lies under the panel: " << rectText(panel.frame);
    ASSERT_TRUE(pointerReachesX11At(inside)) << windowsText();
    ASSERT_TRUE(processEventsUntil([&] { return sway.x11PointerWindow() == panel.id; }, 30000)) << windowsText();

    // sway's X window manager activates the xterm and then the foot terminal, as clicks on their
    // tiles ask it to, while the panel shows.
    for (const char* title : {"native shell", "x11 shell", "native shell"}) {
        ASSERT_TRUE(sway.command(QStringLiteral("[title=\"%1\"] focus").arg(QLatin1String(title))));
        ASSERT_TRUE(processEventsUntil([&] { return sway.view(QLatin1String(title)) && sway.view(QLatin1String(title))->focused; }, 60000));
    }
    // The pointer moves inside the panel and clicks it: X has it in the panel, not the xterm.
    for (const QPoint step : {QPoint(12, 0), QPoint(12, 20), QPoint(0, 20)})
        ASSERT_TRUE(sway.movePointer(inside + step));
    ASSERT_TRUE(pointerReachesX11At(inside));
    EXPECT_TRUE(processEventsUntil([&] { return sway.x11PointerWindow() == panel.id; }, 30000))
        << "X hands the pointer over the panel to window " << sway.x11PointerWindow() << "; the panel is " << panel.id << ": " << windowsText();
    ASSERT_TRUE(sway.click());
    EXPECT_EQ(shown(QStringLiteral("Quaymark")).size(), 1) << "the panel shows on";
    EXPECT_EQ(sway.x11PointerWindow(), panel.id);
    const auto panels = shown(QStringLiteral("Quaymark"));
    const auto xterms = shown(QStringLiteral("x11 shell"));
    ASSERT_FALSE(xterms.isEmpty());
    // X's order, bottom to top: the panel above the xterm.
    qsizetype panelAt = -1;
    qsizetype xtermAt = -1;
    const auto windows = sway.x11Windows();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows[i].id == panel.id)
            panelAt = i;
        if (windows[i].id == xterms.first().id)
            xtermAt = i;
    }
    EXPECT_GT(panelAt, xtermAt) << windowsText();
    if (!qEnvironmentVariableIsEmpty("QUAYMARK_SCREENSHOT_DIR")) {
        // The panel's content paints again after the restack before the picture.
        int turns = 0;
        processEventsUntil([&] { return ++turns > 400; }, 20000);
        EXPECT_EQ(shown(QStringLiteral("Quaymark")).size(), 1) << "the panel shows on";
        saveScreenshot(QStringLiteral("wayland-sway-panel-after-activation.png"));
    }
    EXPECT_EQ(program.state(), QProcess::Running);
}

// X learns of the pointer only over X11 windows: leaving the panel for the Wayland terminal beside
// it, X keeps the pointer inside the panel. The panel hides there as it does over the xterm.
TEST_F(WaylandOwnWindowsOnSway, ThePanelHidesWhenThePointerLeavesItForAWaylandWindow)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(sway.movePointer(QPoint(kOutput.width() / 4, kOutput.height() / 2)));
        ASSERT_TRUE(pointerReachesX11At(QPoint(0, kOutput.height() / 2))) << windowsText();
        SwayTestSession::X11Window panel;
        ASSERT_TRUE(processEventsUntil([&] {
            const auto panels = shown(QStringLiteral("Quaymark"));
            if (panels.size() != 1)
                return false;
            panel = panels.first();
            return true;
        }, 60000)) << "the edge opens the panel";
        ASSERT_TRUE(pointerReachesX11At(panel.frame.center())) << windowsText();
        ASSERT_EQ(sway.x11PointerWindow(), panel.id);
        // Out of the panel's right side onto foot (the left half), as a hand moves.
        for (int x = panel.frame.center().x(); x <= panel.frame.right() + 120; x += 30)
            ASSERT_TRUE(sway.movePointer(QPoint(x, kOutput.height() / 2 + 10)));
        ASSERT_TRUE(sway.view(QStringLiteral("native shell")).has_value());
        EXPECT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("Quaymark")).isEmpty(); }, 60000))
            << "the panel stays over the Wayland window; X has the pointer at "
            << pointText(sway.x11Pointer().value_or(QPoint(-1, -1))) << ": " << windowsText();
    }
    EXPECT_EQ(program.state(), QProcess::Running);
}

// A window's card drawer left for the Wayland window beside it (foot, with the xterm floated away
// into a corner): X keeps the pointer inside the drawer, and the drawer and the panel close there
// as they do over an X11 window.
TEST_F(WaylandOwnWindowsOnSway, ACardDrawerLeftForAWaylandWindowClosesWithThePanel)
{
    const auto single = [&](const QString& name, SwayTestSession::X11Window& found) {
        const auto windows = shown(name);
        if (windows.size() != 1)
            return false;
        found = windows.first();
        return true;
    };
    // foot fills the output; the xterm floats at its lower right.
    const QRect corner(kOutput.width() - 320, kOutput.height() - 220, 300, 200);
    SwayTestSession::X11Window terminal;
    bool floated = false;
    for (int attempt = 0; attempt < 3 && !floated; ++attempt) {
        for (const QString& step : {QStringLiteral("[title=\"x11 shell\"] floating enable"),
                                    QStringLiteral("[title=\"x11 shell\"] resize set %1 %2").arg(corner.width()).arg(corner.height()),
                                    QStringLiteral("[title=\"x11 shell\"] move position %1 %2").arg(corner.x()).arg(corner.y())})
            ASSERT_TRUE(sway.command(step)) << step.toStdString();
        floated = processEventsUntil([&] { return single(QStringLiteral("x11 shell"), terminal) && terminal.frame.left() >= kOutput.width() / 2
                                                  && terminal.frame.top() >= kOutput.height() / 2; }, 20000);
    }
    ASSERT_TRUE(floated) << windowsText();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SwayTestSession::X11Window panel;
        ASSERT_TRUE(sway.movePointer(QPoint(kOutput.width() / 4, kOutput.height() / 2)));
        ASSERT_TRUE(pointerReachesX11At(QPoint(0, kOutput.height() / 2))) << windowsText();
        ASSERT_TRUE(processEventsUntil([&] { return single(QStringLiteral("Quaymark"), panel); }, 60000)) << "the edge opens the panel";
        ASSERT_TRUE(pointerReachesX11At(panel.frame.center())) << windowsText();
        // Over the panel's upper rows until a tile's hover opens its card drawer, then into the
        // drawer. A drawer opened by the step before may close again while the pointer rests
        // between tiles: the scan goes on from there.
        SwayTestSession::X11Window drawer;
        bool entered = false;
        const QList<int> rows = tileScanRows(panel.frame);
        for (auto y = rows.cbegin(); !entered && y != rows.cend(); ++y)
            for (int x = panel.frame.left() + 40; !entered && x < panel.frame.right() - 20; x += 23) {
                ASSERT_TRUE(pointerReachesX11At(QPoint(x, *y))) << windowsText();
                if (!processEventsUntil([&] { return single(QStringLiteral("windowPreview"), drawer) && drawer.frame.width() > 100; }, 1500))
                    continue;
                entered = pointerReachesX11At(drawer.frame.center())
                          && processEventsUntil([&] { return sway.x11PointerWindow() == drawer.id; }, 3000)
                          && single(QStringLiteral("windowPreview"), drawer);
            }
        ASSERT_TRUE(entered) << "no tile's card drawer took the pointer: " << windowsText();
        if (round == 0)
            saveScreenshot(QStringLiteral("wayland-sway-card-drawer.png"));
        // Out of the drawer's right side onto foot, as a hand moves, clear of the xterm.
        const int y = drawer.frame.center().y();
        const QPoint past(drawer.frame.right() + 120, y);
        ASSERT_FALSE(terminal.frame.contains(past)) << windowsText();
        for (int x = drawer.frame.center().x(); x <= past.x(); x += 30)
            ASSERT_TRUE(sway.movePointer(QPoint(x, y)));
        ASSERT_TRUE(sway.movePointer(past));
        EXPECT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("windowPreview")).isEmpty(); }, 60000))
            << "the drawer stays over the Wayland window; X has the pointer at " << pointText(sway.x11Pointer().value_or(QPoint(-1, -1)))
            << ": " << windowsText();
        EXPECT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("Quaymark")).isEmpty(); }, 60000)) << "the panel stays: " << windowsText();
        if (round == 0)
            saveScreenshot(QStringLiteral("wayland-sway-card-drawer-left.png"));
    }
    EXPECT_EQ(program.state(), QProcess::Running);
}

// A second foot window opened while the foot tile's card drawer shows the first comes in front
// and leads the cards: the card below it is the first window's, and its click brings that one
// in front (the new one is in front already).
TEST_F(WaylandOwnWindowsOnSway, ANewWindowInFrontLeadsItsApplicationsCards)
{
    const auto single = [&](const QString& name, SwayTestSession::X11Window& found) {
        const auto windows = shown(name);
        if (windows.size() != 1)
            return false;
        found = windows.first();
        return true;
    };
    const auto focused = [&](const char* title) {
        const auto view = sway.view(QLatin1String(title));
        return view && view->focused;
    };
    // The xterm floats out of the way at the lower right.
    const QRect corner(kOutput.width() - 320, kOutput.height() - 220, 300, 200);
    SwayTestSession::X11Window terminal;
    bool floated = false;
    for (int attempt = 0; attempt < 3 && !floated; ++attempt) {
        for (const QString& step : {QStringLiteral("[title=\"x11 shell\"] floating enable"),
                                    QStringLiteral("[title=\"x11 shell\"] resize set %1 %2").arg(corner.width()).arg(corner.height()),
                                    QStringLiteral("[title=\"x11 shell\"] move position %1 %2").arg(corner.x()).arg(corner.y()),
                                    QStringLiteral("[title=\"native shell\"] focus")})
            ASSERT_TRUE(sway.command(step)) << step.toStdString();
        floated = processEventsUntil([&] { return single(QStringLiteral("x11 shell"), terminal) && terminal.frame.left() >= kOutput.width() / 2
                                                  && terminal.frame.top() >= kOutput.height() / 2; }, 20000);
    }
    ASSERT_TRUE(floated) << windowsText();
    ASSERT_TRUE(processEventsUntil([&] { return focused("native shell"); }, 60000));

    const QString trace = home.filePath(QStringLiteral(".local/state/quaymark/hover-diag.log"));
    const auto lastTileEntered = [&] {
        const QByteArray bytes = fileBytes(trace);
        const qsizetype at = bytes.lastIndexOf("enter tile.");
        return at < 0 ? QByteArray() : bytes.mid(at, bytes.indexOf('\n', at) - at);
    };
    // The edge opens the panel; the foot tile's hover (the trace names the tile entered) its card
    // drawer, which then has the pointer. A drawer of another tile's is passed by.
    std::optional<QPoint> footTile;
    // Empty once the drawer has the pointer, else why not. The foot tile is found by the hover
    // trace (it names the tile entered); then the panel opens again and the pointer goes straight
    // to that tile, so that no other tile's drawer stands open in its place.
    const auto openFootDrawer = [&](SwayTestSession::X11Window& drawer) -> std::string {
        SwayTestSession::X11Window panel;
        const auto openPanel = [&] {
            return sway.movePointer(QPoint(kOutput.width() / 4, kOutput.height() / 2)) && pointerReachesX11At(QPoint(0, kOutput.height() / 2))
                   && processEventsUntil([&] { return single(QStringLiteral("Quaymark"), panel); }, 60000);
        };
        const auto panelGone = [&] {
            // Over the xterm the panel and its drawers go.
            return pointerReachesX11At(terminal.frame.center())
                   && processEventsUntil([&] { return shown(QStringLiteral("Quaymark")).isEmpty() && shown(QStringLiteral("windowPreview")).isEmpty(); }, 60000);
        };
        if (!footTile) {
            if (!openPanel() || !pointerReachesX11At(panel.frame.center()))
                return "the edge opens no panel";
            const QList<int> rows = tileScanRows(panel.frame);
            for (auto y = rows.cbegin(); !footTile && y != rows.cend(); ++y)
                for (int x = panel.frame.left() + 40; !footTile && x < panel.frame.right() - 20; x += 23) {
                    if (!pointerReachesX11At(QPoint(x, *y)))
                        return "X has no pointer at " + pointText(QPoint(x, *y));
                    if (processEventsUntil([&] { return lastTileEntered().contains("org.example.Term"); }, 300))
                        footTile = QPoint(x, *y);
                }
            if (!footTile)
                return "the hover trace names no foot tile";
            if (!panelGone())
                return "the panel stays over the xterm";
        }
        if (!openPanel())
            return "the edge opens no panel";
        const qsizetype entered = fileBytes(trace).count("enter tile.");
        if (!pointerReachesX11At(*footTile)
            || !processEventsUntil([&] { return fileBytes(trace).count("enter tile.") > entered && lastTileEntered().contains("org.example.Term"); }, 5000))
            return "the foot tile is not entered";
        if (!processEventsUntil([&] { return single(QStringLiteral("windowPreview"), drawer) && drawer.frame.width() > 100; }, 30000))
            return "the foot tile opens no drawer";
        if (!pointerReachesX11At(drawer.frame.center()) || !processEventsUntil([&] { return sway.x11PointerWindow() == drawer.id; }, 3000)
            || !single(QStringLiteral("windowPreview"), drawer))
            return "the drawer does not take the pointer";
        return {};
    };
    SwayTestSession::X11Window drawer;
    std::string why = openFootDrawer(drawer);
    ASSERT_EQ(why, "") << "last tile: " << lastTileEntered().toStdString() << "; " << windowsText();
    const QRect oneCard = drawer.frame;

    // The second foot window opens in front while the drawer shows the first's card.
    auto second = sway.startFoot(QStringLiteral("org.example.Term"), QStringLiteral("second shell"));
    const auto stopSecond = qScopeGuard([&] {
        if (second && second->state() != QProcess::NotRunning) {
            second->terminate();
            if (!second->waitForFinished(20000)) {
                second->kill();
                second->waitForFinished(10000);
            }
        }
    });
    ASSERT_TRUE(processEventsUntil([&] { return focused("second shell"); }, 60000)) << "sway gives the new window the focus";
    // The drawer grows to two cards where it stayed; where it closed (the pointer moved on a
    // loaded run), the tile opens it again.
    const auto twoCards = [&] { return single(QStringLiteral("windowPreview"), drawer) && drawer.frame.height() > oneCard.height() + 100; };
    if (!processEventsUntil(twoCards, 20000)) {
        saveScreenshot(QStringLiteral("wayland-sway-new-window-one-card.png"));
        ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("windowPreview")).isEmpty(); }, 20000))
            << "the drawer stays with one card: " << windowsText();
        why = openFootDrawer(drawer);
        ASSERT_EQ(why, "") << windowsText();
        ASSERT_TRUE(processEventsUntil(twoCards, 30000)) << "the drawer shows one card: " << windowsText();
    }
    saveScreenshot(QStringLiteral("wayland-sway-new-window-first.png"));
    ASSERT_TRUE(focused("second shell"));

    // The cards stand in one column: the lower one is the first window's; its click brings it in
    // front and closes the drawer.
    ASSERT_LT(drawer.frame.width(), 2 * 240) << rectText(drawer.frame);
    const QPoint lower(drawer.frame.center().x(), drawer.frame.bottom() - (oneCard.bottom() - oneCard.center().y()) - 8);
    ASSERT_TRUE(pointerReachesX11At(lower)) << windowsText();
    ASSERT_TRUE(processEventsUntil([&] { return sway.x11PointerWindow() == drawer.id; }, 3000)) << windowsText();
    ASSERT_TRUE(sway.click());
    EXPECT_TRUE(processEventsUntil([&] { return focused("native shell"); }, 30000))
        << "the lower card is not the first window's: the second shell keeps the focus";
    EXPECT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("windowPreview")).isEmpty(); }, 30000)) << windowsText();
    EXPECT_EQ(program.state(), QProcess::Running);
}

// Started where no display it can show its windows on is there, the program says why on standard
// error and in its log and ends with its own status, never the toolkit's abort: a Wayland session
// whose compositor is gone, and sway without XWayland (there its windows are Wayland windows where
// the toolkit's Wayland plugin is installed, else the note names the package).
TEST(WaylandWithoutDisplayStartup, TheProgramSaysWhyAndEndsWithItsOwnStatus)
{
    SwayTestSession sway{kOutput};
    ASSERT_FALSE(sway.waylandDisplay().isEmpty()) << sway.failure().toStdString();
    PrivateBus bus{true};
    ASSERT_TRUE(bus.isUp()) << "no dbus-daemon";
    ASSERT_EQ(whySessionUserCannotRun(QStringLiteral(QUAYMARK_APP_BINARY)), QString());
    const bool waylandPlugin = quaymark::ToolkitDisplays::probe(sway.waylandDisplay(), {}).waylandPlugin;
    struct Case {
        const char* name;
        QByteArray waylandDisplay;
        bool starts;
        const char* said;
    };
    const Case cases[] = {
        {"no compositor answers", QByteArrayLiteral("wayland-nobody-listens"), false, "does not answer on WAYLAND_DISPLAY"},
        {"sway without XWayland", sway.waylandDisplay(), waylandPlugin,
         waylandPlugin ? "the program's own windows are Wayland windows" : "qt6-wayland"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("run")));
        QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QT_QPA_PLATFORM", "QUAYMARK_DESKTOP", "DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(c.waylandDisplay));
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        ASSERT_TRUE(giveToSessionUser(home.path()));
        QProcess program;
        program.setProcessEnvironment(environment);
        startAsSessionUser(program, QStringLiteral(QUAYMARK_APP_BINARY), {});
        ASSERT_TRUE(program.waitForStarted(20000));
        const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
        ASSERT_TRUE(processEventsUntil([&] {
            return program.state() == QProcess::NotRunning || fileBytes(log).contains("[INFO] Application services started\n");
        }, 120000));
        if (c.starts) {
            EXPECT_EQ(program.state(), QProcess::Running);
            EXPECT_TRUE(fileBytes(log).contains(c.said)) << fileBytes(log).toStdString();
            program.terminate();
            EXPECT_TRUE(program.waitForFinished(20000));
            continue;
        }
        const QByteArray errors = program.readAllStandardError();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "no abort: " << errors.toStdString();
        EXPECT_EQ(program.exitCode(), quaymark::ToolkitPlatformChoice::noDisplayExitStatus) << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.said)) << errors.toStdString();
        EXPECT_TRUE(errors.contains("no display can be used")) << errors.toStdString();
        EXPECT_TRUE(fileBytes(log).contains("[ERROR] Windows: ")) << "the log says it too: " << fileBytes(log).toStdString();
        EXPECT_TRUE(fileBytes(log).contains(c.said));
    }
}

// Where the program places its windows itself: they pass the window manager, and a window that
// takes keys is no tool window (the compositor never gives a tool window the keyboard).
TEST(OwnWindowPlacementTest, FlagsPassTheWindowManagerOnlyWhenThePlacesAreTheProgramsAndKeyWindowsAreOrdinary)
{
    namespace placement = quaymark::OwnWindowPlacement;
    const Qt::WindowFlags tool = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    const Qt::WindowFlags dialog = Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    struct Case {
        bool placesItself;
        bool toolsHide; // the window manager hides inactive programs' tool windows
        Qt::WindowFlags requested;
        bool takesKeys;
        Qt::WindowFlags expected;
    };
    const Case cases[] = {
        {false, false, tool, true, tool},
        {false, false, tool, false, tool},
        {true, false, tool, false, tool | Qt::X11BypassWindowManagerHint},
        {true, false, tool, true, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint},
        {true, false, Qt::ToolTip | Qt::FramelessWindowHint, true, Qt::ToolTip | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint},
        {false, true, tool, false, dialog},
        {false, true, tool, true, dialog},
        {false, true, Qt::ToolTip | Qt::FramelessWindowHint, false, Qt::ToolTip | Qt::FramelessWindowHint},
        {false, true, Qt::Window | Qt::FramelessWindowHint, false, Qt::Window | Qt::FramelessWindowHint},
    };
    for (const Case& c : cases) {
        placement::setPlacesItself(c.placesItself);
        placement::setToolWindowsHideWhenInactive(c.toolsHide);
        EXPECT_EQ(placement::flags(c.requested, c.takesKeys), c.expected)
            << c.placesItself << " " << c.toolsHide << " " << c.takesKeys << " " << int(c.requested);
    }
    placement::setPlacesItself(false);
    placement::setToolWindowsHideWhenInactive(false);
    EXPECT_TRUE(placement::windowManagerHidesInactiveTools(QStringLiteral("KWin")));
    for (const char* name : {"Openbox", "wlroots wm", "GNOME Shell", "Mutter", ""}) {
        EXPECT_FALSE(placement::windowManagerHidesInactiveTools(QString::fromLatin1(name))) << name;
    }
    EXPECT_FALSE(placement::windowManagerKeepsPlaces(QStringLiteral("wlroots wm")));
    EXPECT_TRUE(placement::windowManagerKeepsPlaces(QStringLiteral("Openbox")));
    EXPECT_TRUE(placement::windowManagerKeepsPlaces(QStringLiteral("GNOME Shell")));
}

TEST(XWaylandPointerLeaveTest, ThePointerIsToldPastTheSideItCrossedAndBackOnceXSeesItElsewhere)
{
    using quaymark::XWaylandPointerLeave;
    const QRect panel(-16, -4, 288, 832); // right() 271, bottom() 827
    const QList<QRect> oneScreen{QRect(0, 0, 1280, 800)};
    const QList<QRect> screenAbove{QRect(0, 0, 1280, 800), QRect(0, -800, 1280, 800)};
    struct Case {
        QPoint inside;
        QList<QRect> screens;
        QPoint told;
    };
    const Case cases[] = {
        {QPoint(245, 400), {}, QPoint(303, 400)}, // nearest the right side
        {QPoint(-10, 400), {}, QPoint(-48, 400)}, // the left
        {QPoint(100, 2), {}, QPoint(100, -36)},   // the top
        {QPoint(100, 820), {}, QPoint(100, 859)}, // the bottom
        // Sides along the screen's edges are none the pointer crossed: past them is no screen.
        {QPoint(100, 780), oneScreen, QPoint(303, 780)},
        {QPoint(100, 2), oneScreen, QPoint(303, 2)},
        {QPoint(100, 2), screenAbove, QPoint(100, -36)},
        {QPoint(245, 400), oneScreen, QPoint(303, 400)},
    };
    // The point told is past the margin a drawer keeps open around itself and its card drawer's.
    const double margin = std::max(quaymark::HoverDrawerController::Configuration{}.hoverOutset,
                                   quaymark::WindowPreviewDrawerPlacementModel::kOutset);
    const QRectF kept = QRectF(panel).adjusted(-margin, -margin, margin + 1, margin + 1);
    for (const Case& c : cases) {
        const QPoint told = XWaylandPointerLeave::pastNearestSide(panel, c.inside, c.screens);
        EXPECT_EQ(told, c.told) << c.inside.x() << "," << c.inside.y();
        EXPECT_FALSE(kept.contains(QPointF(told))) << told.x() << "," << told.y();
    }
    XWaylandPointerLeave leave;
    EXPECT_EQ(leave.seen(QPoint(245, 400)), QPoint(245, 400)) << "no leave: X's own";
}

TEST(EdgeStripsTest, EachScreensBandIsItsLeftEdgeLessTheMargins)
{
    using quaymark::EdgeStrips;
    struct Case {
        QRect screen;
        double triggerWidth;
        QRect expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1280, 800), 3, QRect(0, 80, 3, 640)},
        {QRect(1280, -200, 1920, 1080), 10.7, QRect(1280, -120, 10, 920)},
        {QRect(0, 0, 1280, 800), 0.25, QRect(0, 80, 1, 640)}, // a pixel at least
        {QRect(0, 0, 200, 150), 3, QRect()},                  // no room between the margins
    };
    for (const Case& c : cases)
        EXPECT_EQ(EdgeStrips::band(c.screen, c.triggerWidth, 80), c.expected) << rectText(c.screen);
}

} // namespace
