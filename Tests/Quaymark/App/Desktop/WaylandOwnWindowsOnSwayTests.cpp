// The built program started as a user starts it on a Wayland session: headless sway with XWayland,
// a foot terminal (Wayland) and an xterm (XWayland). Its own windows go through XWayland, where
// sway's window manager would float them in the middle of the output: the edge strip and the
// panel keep the places the program gives them, sway hands the pointer to them there, and the
// pointer at the screen's edge opens the panel. With QUAYMARK_SCREENSHOT_DIR set, sway's output
// with the panel open is saved there as wayland-sway-session.png (grim).
#include "Support/Panel/EdgeStrips.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"

#include "Support/PrivateBus.hpp"
#include "Support/SwayTestSession.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::SwayTestSession;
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

class WaylandOwnWindowsOnSway : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(sway.waylandDisplay().isEmpty()) << sway.failure().toStdString();
        ASSERT_TRUE(bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(home.isValid());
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
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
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
    PrivateBus bus;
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

// Where the program places its windows itself: they pass the window manager, and a window that
// takes keys is no tool window (the compositor never gives a tool window the keyboard).
TEST(OwnWindowPlacementTest, FlagsPassTheWindowManagerOnlyWhenThePlacesAreTheProgramsAndKeyWindowsAreOrdinary)
{
    namespace placement = quaymark::OwnWindowPlacement;
    const Qt::WindowFlags tool = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    struct Case {
        bool placesItself;
        Qt::WindowFlags requested;
        bool takesKeys;
        Qt::WindowFlags expected;
    };
    const Case cases[] = {
        {false, tool, true, tool},
        {false, tool, false, tool},
        {true, tool, false, tool | Qt::X11BypassWindowManagerHint},
        {true, tool, true, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint},
        {true, Qt::ToolTip | Qt::FramelessWindowHint, true, Qt::ToolTip | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint},
    };
    for (const Case& c : cases) {
        placement::setPlacesItself(c.placesItself);
        EXPECT_EQ(placement::flags(c.requested, c.takesKeys), c.expected) << c.placesItself << " " << c.takesKeys << " " << int(c.requested);
    }
    placement::setPlacesItself(false);
    EXPECT_FALSE(placement::windowManagerKeepsPlaces(QStringLiteral("wlroots wm")));
    EXPECT_TRUE(placement::windowManagerKeepsPlaces(QStringLiteral("Openbox")));
    EXPECT_TRUE(placement::windowManagerKeepsPlaces(QStringLiteral("GNOME Shell")));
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
