// The built program on a private X11 desktop (Xvfb, openbox and an xterm), the pointer moved through
// XTest along paths as a mouse moves it: the left edge shows the panel again after the window
// manager closed the panel's window while the pointer was at the edge, a hover preview closes
// when the pointer leaves it along a path, the card of an xterm's window shows its picture and,
// with the pointer over it, its lights, as the screen's pixels show them, and the panel shown at
// start-up opens the drawer of an application started after it from its tile and, under openbox
// and xfwm4, stays under the pointer that comes back to it from the Apps drawer.
#include "Quaymark/App/OwnProcessProgram.hpp"
#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Persistence/QuaymarkDefaults.hpp"
#include "Support/PrivateBus.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/Shortcuts/ShortcutClass.hpp"
#include "Support/X11PanelTileWalk.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateX11Desktop;
using quaymark::testing::XTestKeyboard;
using quaymark::testing::processEventsUntil;
using quaymark::testing::restOnPanelTile;

// The panel is the program's one window without a title of its own: X11 names it after the program.
const QByteArray edgePanelName = QByteArrayLiteral("Quaymark");

QByteArray edgeFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class QuaymarkAppEdgeOnX11 : public ::testing::Test {
protected:
    QuaymarkAppEdgeOnX11() = default;
    explicit QuaymarkAppEdgeOnX11(PrivateX11Desktop::NewWindows newWindows,
                                  PrivateX11Desktop::WindowManager manager = PrivateX11Desktop::WindowManager::openbox)
        : m_desktop(QSize(1280, 800), {}, newWindows, manager)
    {
    }

    void SetUp() override
    {
        if (m_desktop.display().isEmpty())
            GTEST_SKIP() << m_desktop.skipReason().toStdString();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) << "scripts/bootstrap installs xterm";
        ASSERT_TRUE(m_bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(m_user.isConnected());
        ASSERT_TRUE(m_home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        if (startsTerminalFirst()) {
            startTerminal(QStringLiteral("60x20+500+200"));
            if (HasFatalFailure())
                return;
        }

        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        quaymark::testing::useOwnSession(environment, m_home, m_bus.address());
        prepareProgram(environment);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(quaymark::testing::startOwnProgram(m_program, environment, m_home, [&] { return m_user.showsTopLevel(edgePanelName); }))
            << m_program.readAllStandardError().toStdString();
    }

    // Runs before the program starts, with the environment it gets.
    virtual void prepareProgram(QProcessEnvironment& environment) { Q_UNUSED(environment); }
    // Whether the xterm runs before the program starts; otherwise the test starts it.
    virtual bool startsTerminalFirst() const { return true; }

    // The xterm titled "terminal" at this geometry, once it shows.
    void startTerminal(const QString& geometry)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        m_terminal.setProcessEnvironment(environment);
        m_terminal.setStandardOutputFile(QProcess::nullDevice());
        m_terminal.setStandardErrorFile(QProcess::nullDevice());
        m_terminal.start(QStandardPaths::findExecutable(QStringLiteral("xterm")),
                         {QStringLiteral("-title"), QStringLiteral("terminal"), QStringLiteral("-geometry"), geometry});
        ASSERT_TRUE(m_terminal.waitForStarted(20000));
        ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("terminal"); }, 60000)) << "the xterm did not show";
    }

    void TearDown() override
    {
        for (QProcess* process : {&m_program, &m_terminal})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
    }

    // Seen once is enough: with the pointer at the edge the panel may show again right after it went.
    bool panelShows(bool shows)
    {
        bool seen = false;
        processEventsUntil([&] { return seen = seen || m_user.showsTopLevel(edgePanelName) == shows; }, 60000);
        return seen;
    }

    // The hover log's last line that says the pointer entered or left something.
    QByteArray lastHoverLine() const
    {
        const QList<QByteArray> lines = edgeFileBytes(m_home.filePath(QStringLiteral(".local/state/quaymark/hover-diag.log"))).split('\n');
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->contains(" enter ") || line->contains(" exit "))
                return *line;
        return {};
    }

    PrivateX11Desktop m_desktop;
    PrivateBus m_bus;
    XTestKeyboard m_user{m_desktop.display()};
    QTemporaryDir m_home;
    QProcess m_terminal;
    QProcess m_program;
};

TEST_F(QuaymarkAppEdgeOnX11, ThePanelTheWindowManagerClosedAtTheEdgeShowsAgainAlongTheEdge)
{
    // The edge holds the panel: along the left edge, over the panel and back to the edge.
    m_user.movePointerAlong({{700, 500}, {300, 450}, {0, 400}, {0, 500}, {100, 500}, {0, 500}});
    ASSERT_TRUE(panelShows(true)) << "the edge shows the panel";

    ASSERT_TRUE(m_user.closeTopLevel(edgePanelName));
    ASSERT_TRUE(panelShows(false)) << "the window manager's close takes the panel's window away";

    m_user.movePointerAlong({{0, 500}, {0, 300}, {0, 700}});
    EXPECT_TRUE(panelShows(true)) << "the pointer along the edge shows the panel again";
}

// The preview window beside the panel: the program names it after its drawer.
const QByteArray edgePreviewName = QByteArrayLiteral("windowPreview");

TEST_F(QuaymarkAppEdgeOnX11, AHoverPreviewClosesWhenThePointerLeavesItAlongAPath)
{
    struct Case {
        const char* what;
        QPoint inPanel;     // the hovered item, from the panel's top left (the first run's layout)
        QByteArray entered; // what the hover log says the pointer entered
    };
    const Case cases[] = {
        {"the Google shortcut's web preview", {74, 107},
         "enter " + quaymark::ShortcutClasses::hoverKey(quaymark::QuaymarkDefaults::googleShortcutID()).toLatin1()},
        {"the first application tile's card", {28, 157}, "enter tile."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_user.movePointerAlong({{700, 500}, {300, 450}, {0, 400}, {0, 500}});
        ASSERT_TRUE(panelShows(true)) << "the edge shows the panel";
        const QRect panel = m_user.topLevelFrame(edgePanelName);
        const QPoint item = panel.topLeft() + c.inPanel;
        m_user.movePointerAlong({{0, 500}, {item.x() + 40, 300}, item});
        ASSERT_TRUE(processEventsUntil([&] { return lastHoverLine().contains(c.entered); }, 60000))
            << "the pointer rests elsewhere: " << lastHoverLine().toStdString();
        ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel(edgePreviewName); }, 60000)) << "the preview did not open";

        m_user.movePointerAlong({item, {300, 300}, {600, 500}, {900, 700}, {1200, 700}});
        EXPECT_TRUE(processEventsUntil([&] { return !m_user.showsTopLevel(edgePreviewName); }, 60000))
            << "the preview stays open after the pointer left; last: " << lastHoverLine().toStdString();
    }
}

TEST_F(QuaymarkAppEdgeOnX11, AWarpedPointerAtTheEdgeShowsTheHiddenPanelAfterAnotherProgramsWindowClosed)
{
    // Shown at the edge, hidden once the pointer leaves for the terminal and clicks there.
    m_user.movePointerAlong({{700, 500}, {300, 450}, {0, 400}, {0, 500}});
    ASSERT_TRUE(panelShows(true)) << "the edge shows the panel";
    m_user.movePointerAlong({{0, 500}, {300, 450}, {650, 300}});
    m_user.pressButton(1, true);
    m_user.pressButton(1, false);
    ASSERT_TRUE(panelShows(false)) << "leaving the panel for the terminal hides it";

    // A tool's window opens under the pointer and closes, as a settings dialog does.
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
    tool.setProcessEnvironment(environment);
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(QStandardPaths::findExecutable(QStringLiteral("xterm")),
               {QStringLiteral("-title"), QStringLiteral("tool"), QStringLiteral("-geometry"), QStringLiteral("50x10+600+250")});
    ASSERT_TRUE(tool.waitForStarted(20000));
    ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("tool"); }, 60000)) << "the tool's window did not show";
    ASSERT_TRUE(m_user.closeTopLevel("tool"));
    ASSERT_TRUE(processEventsUntil([&] { return !m_user.showsTopLevel("tool"); }, 60000)) << "the tool's window did not close";
    tool.waitForFinished(10000);

    // Warped to the edge: no raw move arrives, and the panel shows all the same.
    m_user.warpPointer(0, 500);
    EXPECT_TRUE(panelShows(true)) << "the warped pointer at the edge did not show the panel";
    m_user.warpPointer(700, 300);
    EXPECT_TRUE(panelShows(false)) << "the warped pointer away from the panel did not hide it";
}

// The program reads xterm's entry, written into the home, and no other; whether it was written.
bool onlyXtermEntry(const QTemporaryDir& home, QProcessEnvironment& environment)
{
    const QString applications = home.filePath(QStringLiteral("system/applications"));
    QFile entry(applications + QStringLiteral("/xterm.desktop"));
    if (!QDir().mkpath(applications) || !entry.open(QIODevice::WriteOnly))
        return false;
    entry.write("[Desktop Entry]\nType=Application\nName=XTerm\nExec=xterm\nIcon=xterm-color\nStartupWMClass=XTerm\n");
    entry.close();
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), home.filePath(QStringLiteral("system")));
    return true;
}

// Two xterms of one application, whose entry is the only one the program reads: its tile opens the
// drawer of their window cards.
class QuaymarkAppWindowCardsOnX11 : public QuaymarkAppEdgeOnX11 {
protected:
    void prepareProgram(QProcessEnvironment& environment) override
    {
        ASSERT_TRUE(onlyXtermEntry(m_home, environment));

        QProcessEnvironment display = QProcessEnvironment::systemEnvironment();
        display.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        m_second.setProcessEnvironment(display);
        m_second.setStandardOutputFile(QProcess::nullDevice());
        m_second.setStandardErrorFile(QProcess::nullDevice());
        m_second.start(QStandardPaths::findExecutable(QStringLiteral("xterm")),
                       {QStringLiteral("-title"), QStringLiteral("second"), QStringLiteral("-geometry"), QStringLiteral("60x20+900+500")});
        ASSERT_TRUE(m_second.waitForStarted(20000));
        ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel("second"); }, 60000)) << "the second xterm did not show";
    }

    void TearDown() override
    {
        QuaymarkAppEdgeOnX11::TearDown();
        if (m_second.state() != QProcess::NotRunning) {
            m_second.kill();
            m_second.waitForFinished(10000);
        }
    }

    QPoint restOnXtermsTile();
    struct Drawer {
        QRect frame;
        QPoint redLight; // the lower card's, under the pointer
        QImage pixels;
    };
    Drawer expectCardsAndLights(QPoint tile);
    QList<QByteArray> expectOwnWindowsOffTheTaskbar();

    QProcess m_second;
};

// The pictures of the cards in a drawer's pixels: bands of rows that are mostly white (an xterm's
// background), a few rows of text or lights inside a band allowed; each from its left end and top.
QList<QRect> whitePictures(const QImage& drawer)
{
    const auto white = [](QRgb pixel) { return qRed(pixel) >= 245 && qGreen(pixel) >= 245 && qBlue(pixel) >= 245; };
    QList<QRect> pictures;
    QRect band;
    int gap = 0;
    for (int y = 0; y < drawer.height(); ++y) {
        int longest = 0, longestStart = 0;
        for (int x = 0, run = 0; x < drawer.width(); ++x) {
            run = white(drawer.pixel(x, y)) ? run + 1 : 0;
            if (run > longest) {
                longest = run;
                longestStart = x - run + 1;
            }
        }
        if (longest >= drawer.width() / 2) {
            const QRect row(longestStart, y, longest, 1);
            band = band.isNull() ? row : band.united(row);
            gap = 0;
        } else if (!band.isNull() && ++gap > 10) {
            if (band.height() >= 40)
                pictures << band;
            band = {};
        }
    }
    if (!band.isNull() && band.height() >= 40)
        pictures << band;
    return pictures;
}

// Where a light of this colour is drawn in the area: the centre of its pixels, or none when fewer
// than a light's inner disc are there.
std::optional<QPointF> lightAt(const QImage& drawer, const QRect& area, QColor colour)
{
    QPointF sum;
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(drawer.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(drawer.width() - 1, area.right()); ++x) {
            const QRgb pixel = drawer.pixel(x, y);
            if (std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) + std::abs(qBlue(pixel) - colour.blue()) <= 40) {
                sum += QPointF(x, y);
                ++count;
            }
        }
    if (count < 20)
        return std::nullopt;
    return sum / count;
}

// The three lights in a row at the top-left corner of a card's picture, red, yellow and green
// from the left.
bool showsLights(const QImage& drawer, const QRect& picture)
{
    const QRect corner(picture.left() - 8, picture.top() - 16, 110, 60);
    const auto red = lightAt(drawer, corner, quaymark::PreviewTrafficLight::red());
    const auto yellow = lightAt(drawer, corner, quaymark::PreviewTrafficLight::yellow());
    const auto green = lightAt(drawer, corner, quaymark::PreviewTrafficLight::green());
    return red && yellow && green && red->x() < yellow->x() && yellow->x() < green->x() && std::abs(red->y() - green->y()) <= 3;
}

// How much of a picture is black: a window's picture read as nothing shows black.
double pictureBlackShare(const QImage& drawer, const QRect& picture)
{
    int black = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x) {
            const QRgb pixel = drawer.pixel(x, y);
            black += qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40 ? 1 : 0;
        }
    return double(black) / std::max(1, picture.width() * picture.height());
}

// The pointer from the edge along the panel's first row to xterm's tile: where it rests.
QPoint QuaymarkAppWindowCardsOnX11::restOnXtermsTile()
{
    return restOnPanelTile(m_user,
                           {[this] { return m_user.showsTopLevel(edgePanelName); }, [this] { return m_user.topLevelFrame(edgePanelName); },
                            [this] { return lastHoverLine(); }},
                           "bundle:xterm");
}

// From xterm's tile: the drawer of the two windows' cards, each the white picture of its xterm
// without lights, and onto the lower card along a path (over the upper one), whose lights show
// while the upper's do not. The drawer's frame and the lower card's red light, in root coordinates.
QuaymarkAppWindowCardsOnX11::Drawer QuaymarkAppWindowCardsOnX11::expectCardsAndLights(QPoint tile)
{
    Drawer shown;
    QImage pixels;
    QList<QRect> pictures;
    const auto look = [&] {
        shown.frame = m_user.topLevelFrame(edgePreviewName);
        pixels = shown.frame.isEmpty() ? QImage() : m_user.screenPixels(shown.frame);
        pictures = pixels.isNull() ? QList<QRect>() : whitePictures(pixels);
    };
    EXPECT_TRUE(processEventsUntil([&] { look(); return pictures.size() == 2; }, 60000))
        << "the drawer shows " << pictures.size() << " white pictures, at " << shown.frame.x() << "," << shown.frame.y() << " "
        << shown.frame.width() << "x" << shown.frame.height();
    if (pictures.size() != 2)
        return shown;
    for (const QRect& picture : std::as_const(pictures)) {
        EXPECT_GE(picture.width(), 100);
        EXPECT_LT(pictureBlackShare(pixels, picture), 0.1) << "a picture is black";
        EXPECT_FALSE(showsLights(pixels, picture)) << "the lights show on a card the pointer is not over";
    }

    const QRect drawer = shown.frame;
    const QPoint lower = drawer.topLeft() + pictures.last().center();
    m_user.movePointerAlong({tile, {drawer.left() + 30, tile.y()}, {drawer.left() + 60, drawer.top() + pictures.first().center().y()}, lower});
    EXPECT_TRUE(processEventsUntil(
        [&] {
            look();
            return pictures.size() == 2 && showsLights(pixels, pictures.last()) && !showsLights(pixels, pictures.first());
        },
        60000))
        << "the lights do not show at the top-left of the card under the pointer; " << pictures.size() << " pictures; last: "
        << lastHoverLine().toStdString();
    for (const QRect& picture : std::as_const(pictures))
        EXPECT_LT(pictureBlackShare(pixels, picture), 0.1) << "a picture is black under the pointer";
    if (pictures.size() == 2) {
        const QRect corner(pictures.last().left() - 8, pictures.last().top() - 16, 110, 60);
        if (const auto red = lightAt(pixels, corner, quaymark::PreviewTrafficLight::red()))
            shown.redLight = drawer.topLeft() + red->toPoint();
    }
    shown.pixels = pixels;
    return shown;
}

TEST_F(QuaymarkAppWindowCardsOnX11, AnXtermsCardShowsItsPictureAndUnderThePointerItsLights)
{
    const QPoint tile = restOnXtermsTile();
    ASSERT_FALSE(tile.isNull()) << "no tile of the first row is xterm's; last: " << lastHoverLine().toStdString();
    const Drawer drawer = expectCardsAndLights(tile);
    if (!qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR").isEmpty() && !drawer.pixels.isNull())
        drawer.pixels.save(QDir(qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR")).filePath(QStringLiteral("x11-xterm-card-lights.png")));
}

// The program's windows the window manager lists, each kept out of the taskbar and the pager; the
// names of those listed.
QList<QByteArray> QuaymarkAppWindowCardsOnX11::expectOwnWindowsOffTheTaskbar()
{
    QList<QByteArray> names;
    for (const XTestKeyboard::ListedWindow& window : m_user.listedWindows()) {
        if (window.pid != m_program.processId())
            continue;
        names << window.name;
        EXPECT_TRUE(window.states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << window.name.toStdString() << " is a taskbar's window";
        EXPECT_TRUE(window.states.contains("_NET_WM_STATE_SKIP_PAGER")) << window.name.toStdString() << " is a pager's window";
    }
    return names;
}

// The window manager replaced with the drawer open, then killed (as a crash ends it) and started
// again with the panel hidden: each time the cards keep their pictures and lights, a card's red
// light still closes its window, and the program's windows stay out of the taskbar and the pager
// of the window manager that came.
TEST_F(QuaymarkAppWindowCardsOnX11, CardsAndTheTaskbarStatesOutliveAWindowManagerReplacedOrRestarted)
{
    QPoint tile = restOnXtermsTile();
    ASSERT_FALSE(tile.isNull()) << "no tile of the first row is xterm's; last: " << lastHoverLine().toStdString();
    ASSERT_NO_FATAL_FAILURE(expectCardsAndLights(tile));
    const QList<QByteArray> listed = expectOwnWindowsOffTheTaskbar();
    EXPECT_TRUE(listed.contains(edgePanelName)) << "the panel is not listed";
    EXPECT_TRUE(listed.contains(edgePreviewName)) << "the drawer is not listed";

    Drawer drawer;
    struct Case {
        const char* what;
        bool replaced; // else killed and started again
    };
    for (const Case c : {Case{"openbox --replace with the drawer open", true}, Case{"openbox killed and started again", false}}) {
        SCOPED_TRACE(c.what);
        if (c.replaced) {
            ASSERT_TRUE(m_desktop.replaceWindowManager());
        } else {
            m_user.movePointerAlong({tile, {600, 500}, {1200, 700}});
            ASSERT_TRUE(panelShows(false)) << "the panel stays after the pointer left";
            ASSERT_TRUE(m_desktop.killWindowManager());
            ASSERT_TRUE(m_desktop.startWindowManager());
        }
        // The windows shown through the change, once the new window manager lists them.
        if (c.replaced) {
            const auto offTheTaskbar = [&] {
                bool any = false, all = true;
                for (const XTestKeyboard::ListedWindow& window : m_user.listedWindows())
                    if (window.pid == m_program.processId()) {
                        any = true;
                        all = all && window.states.contains("_NET_WM_STATE_SKIP_TASKBAR")
                              && window.states.contains("_NET_WM_STATE_SKIP_PAGER");
                    }
                return any && all;
            };
            processEventsUntil(offTheTaskbar, 60000);
            EXPECT_FALSE(expectOwnWindowsOffTheTaskbar().isEmpty()) << "none of the shown windows is listed";
        }
        m_user.movePointerAlong({{tile.x() + 300, tile.y()}, {1200, 700}});
        tile = restOnXtermsTile();
        ASSERT_FALSE(tile.isNull()) << "no tile of the first row is xterm's; last: " << lastHoverLine().toStdString();
        ASSERT_NO_FATAL_FAILURE(drawer = expectCardsAndLights(tile));
        const QList<QByteArray> again = expectOwnWindowsOffTheTaskbar();
        EXPECT_TRUE(again.contains(edgePanelName)) << "the panel is not listed";
        EXPECT_TRUE(again.contains(edgePreviewName)) << "the drawer is not listed";
    }

    // The lower card's red light, under the pointer, closes its xterm through the window manager
    // that came last.
    ASSERT_FALSE(drawer.redLight.isNull()) << "no red light on the lower card";
    m_user.movePointerAlong({drawer.redLight + QPoint(20, 20), drawer.redLight}, 2, 20);
    m_user.pressButton(1, true);
    m_user.pressButton(1, false);
    EXPECT_TRUE(processEventsUntil([&] { return m_terminal.state() == QProcess::NotRunning || m_second.state() == QProcess::NotRunning; },
                                   60000))
        << "the red light closed no xterm; last: " << lastHoverLine().toStdString();
}

// The panel the program shows at start-up, on a desktop that leaves new windows unfocused (so the
// panel stays): no other program ran when it showed; the xterm, whose entry is the only one the
// program reads, and a window of another program over the place beside the panel start after it.
class QuaymarkAppStartupPanelOnX11 : public QuaymarkAppEdgeOnX11 {
protected:
    QuaymarkAppStartupPanelOnX11() : QuaymarkAppEdgeOnX11(PrivateX11Desktop::NewWindows::leftUnfocused) {}

    bool startsTerminalFirst() const override { return false; }
    void prepareProgram(QProcessEnvironment& environment) override { ASSERT_TRUE(onlyXtermEntry(m_home, environment)); }

    void TearDown() override
    {
        QuaymarkAppEdgeOnX11::TearDown();
        if (m_cover.state() != QProcess::NotRunning) {
            m_cover.kill();
            m_cover.waitForFinished(10000);
        }
    }

    // One window of its own at this place (the window manager keeps it there), once it is mapped.
    void startCover(const QRect& frame)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        m_cover.setProcessEnvironment(environment);
        m_cover.setStandardErrorFile(QProcess::nullDevice());
        m_cover.start(QStringLiteral(QUAYMARK_X11_WINDOW_FLOCK),
                      {QStringLiteral("flock"), QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--class"),
                       QStringLiteral("Cover"), QStringLiteral("--geometry"),
                       QStringLiteral("%1x%2+%3+%4").arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y())});
        ASSERT_TRUE(m_cover.waitForStarted(20000));
        QByteArray output;
        ASSERT_TRUE(processEventsUntil(
            [&] {
                output += m_cover.readAllStandardOutput();
                return output.contains("ready\n") || m_cover.state() != QProcess::Running;
            },
            60000));
        ASSERT_TRUE(output.contains("ready\n")) << "the covering window was not mapped";
    }

    QProcess m_cover; // its standard input stays open: it ends with its input
};

TEST_F(QuaymarkAppStartupPanelOnX11, ATileOfAnApplicationStartedLaterOpensItsDrawerInFrontOnThePointersRest)
{
    ASSERT_TRUE(m_user.showsTopLevel(edgePanelName)) << "the panel does not show at start-up";
    const QRect panel = m_user.topLevelFrame(edgePanelName);
    const QRect cover(panel.right() + 1, 40, 600, 520);
    startTerminal(QStringLiteral("60x20+880+420"));
    if (HasFatalFailure())
        return;
    startCover(cover);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_user.showsTopLevel(edgePanelName)) << "the start-up panel went when the other programs started";

    // Onto the tiles of the two programs (the first two of the first row, the first run's layout),
    // each from below and straight up, to xterm's, once the program has its tile. No tile of an
    // application that does not run is hovered on the way.
    const auto onXtermsTile = [&] { return lastHoverLine().contains(" enter tile.") && lastHoverLine().endsWith("bundle:xterm"); };
    QPoint at(640, 400);
    QDeadlineTimer deadline(120000);
    while (!onXtermsTile() && !deadline.hasExpired()) {
        for (const int x : {28, 74}) {
            const QByteArray before = lastHoverLine();
            const QPoint below = panel.topLeft() + QPoint(x, 320);
            const QPoint tile = panel.topLeft() + QPoint(x, 157);
            m_user.movePointerAlong({at, below, tile}, 10, 20);
            processEventsUntil([&] { return lastHoverLine() != before && lastHoverLine().contains(" enter tile."); }, 5000);
            if (onXtermsTile())
                break;
            m_user.movePointerAlong({tile, below}, 10, 20);
            at = below;
        }
    }
    ASSERT_TRUE(onXtermsTile()) << "the pointer rests elsewhere: " << lastHoverLine().toStdString();
    ASSERT_TRUE(m_user.showsTopLevel(edgePanelName));

    // The drawer of the xterm's card beside the panel, over the other window: its white picture
    // is on the screen where that window is.
    QRect drawer;
    QList<QRect> pictures;
    EXPECT_TRUE(processEventsUntil(
        [&] {
            drawer = m_user.showsTopLevel(edgePreviewName) ? m_user.topLevelFrame(edgePreviewName) : QRect();
            const QImage pixels = drawer.isEmpty() ? QImage() : m_user.screenPixels(drawer);
            pictures = pixels.isNull() ? QList<QRect>() : whitePictures(pixels);
            return pictures.size() == 1;
        },
        60000))
        << "the screen shows " << pictures.size() << " white pictures at the drawer's place " << drawer.x() << ","
        << drawer.y() << " " << drawer.width() << "x" << drawer.height() << "; last: " << lastHoverLine().toStdString();
    EXPECT_TRUE(cover.contains(drawer.center())) << "the drawer opened away from the other window";
}

// The panel shown at start-up, the xterm's window started before the program: the Apps shortcut
// clicked opens the application drawer, which takes the keyboard; the pointer coming back onto
// the panel closes the drawer, and the window manager gives the keyboard back to the xterm. That
// is no click elsewhere: the panel under the pointer stays.
class QuaymarkAppStartupPanelAppsDrawerOnX11 : public QuaymarkAppEdgeOnX11,
                                               public ::testing::WithParamInterface<PrivateX11Desktop::WindowManager> {
protected:
    QuaymarkAppStartupPanelAppsDrawerOnX11() : QuaymarkAppEdgeOnX11(PrivateX11Desktop::NewWindows::focused, GetParam()) {}

    // The pointer onto the panel's shortcut row (the first run's layout), each place from below,
    // until it rests on the Apps shortcut: where, none when it does not.
    QPoint restOnAppsShortcut(QPoint& at, const QRect& panel)
    {
        const QByteArray apps = quaymark::ShortcutClasses::hoverKey(quaymark::drawerShortcutID(quaymark::DrawerShortcutKind::application)).toLatin1();
        for (const int y : {106, 157})
            for (const int x : {28, 74, 119, 165}) {
                const QByteArray before = lastHoverLine();
                const QPoint place = panel.topLeft() + QPoint(x, y);
                m_user.movePointerAlong({at, {place.x(), place.y() + 30}, place}, 6, 15);
                at = place;
                processEventsUntil([&] { return lastHoverLine() != before && lastHoverLine().contains(" enter "); }, 5000);
                if (lastHoverLine().contains(" enter ") && lastHoverLine().endsWith(apps))
                    return place;
            }
        return {};
    }
};

TEST_P(QuaymarkAppStartupPanelAppsDrawerOnX11, ThePanelStaysUnderThePointerBackFromTheAppsDrawer)
{
    const QByteArray drawerName = QByteArrayLiteral("application");
    ASSERT_TRUE(m_user.showsTopLevel(edgePanelName)) << "the panel does not show at start-up";
    const QRect panel = m_user.topLevelFrame(edgePanelName);
    QPoint at(panel.right() + 200, panel.center().y());
    const QPoint apps = restOnAppsShortcut(at, panel);
    ASSERT_FALSE(apps.isNull()) << "the pointer rests on no Apps shortcut; last: " << lastHoverLine().toStdString();

    m_user.pressButton(1, true);
    QThread::msleep(40);
    m_user.pressButton(1, false);
    ASSERT_TRUE(processEventsUntil([&] { return m_user.showsTopLevel(drawerName); }, 60000)) << "the click opened no drawer";
    // Where it rests: the same frame on a few reads in a row.
    QRect drawer;
    int same = 0;
    processEventsUntil(
        [&] {
            if (same >= 5)
                return true;
            const QRect now = m_user.topLevelFrame(drawerName);
            same = !now.isEmpty() && now == drawer ? same + 1 : 0;
            drawer = now;
            return same >= 5;
        },
        60000);
    ASSERT_GE(same, 5) << "the drawer did not come to rest";
    ASSERT_TRUE(processEventsUntil([&] { return m_user.windowPid(m_user.inputFocus()) == m_program.processId(); }, 60000))
        << "the drawer did not take the keyboard";

    // Into the drawer, and back along a path onto the panel's body below the shortcuts.
    const QPoint inDrawer = drawer.center();
    const QPoint back(panel.left() + panel.width() / 2, panel.top() + panel.height() / 2);
    ASSERT_TRUE(panel.contains(back) && !drawer.contains(back));
    m_user.movePointerAlong({apps, {drawer.left() + 40, apps.y()}, inDrawer}, 6, 15);
    QThread::msleep(300);
    ASSERT_TRUE(m_user.showsTopLevel(drawerName)) << "the drawer closed with the pointer in it";
    m_user.movePointerAlong({inDrawer, {drawer.left() + 40, back.y()}, back}, 6, 15);
    EXPECT_TRUE(processEventsUntil([&] { return !m_user.showsTopLevel(drawerName); }, 60000))
        << "the drawer stays with the pointer back on the panel";

    // For two seconds by the clock, the panel stays viewable at the server.
    QElapsedTimer clock;
    clock.start();
    bool shown = true;
    while (shown && clock.elapsed() < 2000) {
        shown = m_user.showsTopLevel(edgePanelName);
        QThread::msleep(20);
    }
    EXPECT_TRUE(shown) << "the panel closed under the pointer after " << clock.elapsed() << " ms; focus at the server: "
                       << m_user.inputFocus();
    EXPECT_EQ(m_user.pointerPosition(), back);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, QuaymarkAppStartupPanelAppsDrawerOnX11,
                         ::testing::Values(PrivateX11Desktop::WindowManager::openbox, PrivateX11Desktop::WindowManager::xfwm4),
                         [](const ::testing::TestParamInfo<PrivateX11Desktop::WindowManager>& info) {
                             return std::string(info.param == PrivateX11Desktop::WindowManager::openbox ? "openbox" : "xfwm4");
                         });

} // namespace
