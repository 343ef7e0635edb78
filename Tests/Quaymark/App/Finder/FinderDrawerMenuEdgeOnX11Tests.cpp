// The files drawer's context menu on the user's own X11 desktop: the built program as its own
// process on Xvfb and openbox, its home holding a few folders and files, the pointer moved through
// XTest as a mouse moves it. The drawer made narrow (its home folder alone), left and opened again
// at that width; a right click near its right side opens a menu that reaches past its edge. The
// pointer moving along "Open With" onto the part of the menu beyond the drawer, and resting there
// while the submenu opens, keeps the menu, the submenu, the drawer and the panel; once the menus
// are gone and the pointer leaves, the drawer closes and the panel goes.
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <string>

namespace finder_drawer_menu_edge_x11_test {

using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateX11Desktop;
using quaymark::testing::XTestKeyboard;
using quaymark::testing::processEventsUntil;

// The panel is named after the program, the files drawer "finder"; the pop-up menus are the
// screen's override-redirect windows (nothing else of the desktop's shows one here).
const QByteArray panelName = QByteArrayLiteral("Quaymark");
const QByteArray drawerName = QByteArrayLiteral("finder");
constexpr quint32 keysymEscape = 0xff1b;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::string describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

class FinderDrawerMenuEdgeOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (m_desktop.display().isEmpty())
            GTEST_SKIP() << m_desktop.skipReason().toStdString();
        ASSERT_TRUE(m_bus.isUp()) << "no dbus-daemon";
        ASSERT_TRUE(m_user.isConnected());
        ASSERT_TRUE(m_home.isValid());
        // A home as a user has it: folders and files.
        const QDir home(m_home.path());
        for (const char* folder : {"Documents", "Pictures", "Projects/alpha"})
            ASSERT_TRUE(home.mkpath(QString::fromLatin1(folder)));
        ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("Documents/letter.odt")), "letter"));
        ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("Projects/alpha/main.cpp")), "int main() {}\n"));
        ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("notes.txt")), "notes\n"));
        ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("report.pdf")), "report\n"));
        // The runtime folder outside the home, whose folders the drawer lists.
        ASSERT_TRUE(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_desktop.display()));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QUAYMARK_DESKTOP"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        m_program.setProcessEnvironment(environment);
        m_program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
        ASSERT_TRUE(m_program.waitForStarted(20000));
        const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return m_program.state() != QProcess::Running
                       || (fileBytes(log).contains("[INFO] Application services started\n") && m_user.showsTopLevel(panelName));
            },
            120000));
        ASSERT_EQ(m_program.state(), QProcess::Running) << m_program.readAllStandardError().toStdString();
        ASSERT_TRUE(fileBytes(log).contains("Desktop: the X11 desktop")) << "the user's own desktop, not the demo";
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
    }

    // The pointer moved along a path as a mouse moves it (XTest motion: the server tells raw
    // moves, which the program's edge watch hears), `each` after every step.
    void moveAlong(const QList<QPoint>& path, int step = 6, const std::function<void(QPoint)>& each = {})
    {
        m_user.movePointerAlong(path, step, [&](QPoint at) {
            QThread::msleep(8);
            if (each)
                each(at);
        });
        m_pointer = path.last();
    }
    // Whether the screen shows something of this colour around a point (text, a button).
    bool screenShows(QPoint at, QSize around, const std::function<bool(QColor)>& colour)
    {
        const QImage pixels = m_user.screenPixels(QRect(at - QPoint(around.width() / 2, around.height() / 2), around));
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (colour(pixels.pixelColor(x, y)))
                    return true;
        return false;
    }
    // A list row's name drawn at this height, starting at `left`.
    bool rowShowsText(int left, int y)
    {
        return screenShows({left + 50, y}, {100, 10}, [](QColor c) { return c.lightness() < 190; });
    }
    void click(quint8 button)
    {
        m_user.pressButton(button, true);
        QThread::msleep(40);
        m_user.pressButton(button, false);
    }
    bool shows(const QByteArray& name) { return m_user.showsTopLevel(name); }
    QRect drawer() { return m_user.topLevelFrame(drawerName); }
    QList<QRect> menus() { return m_user.popupFrames(); }

    // The panel revealed at the left edge, then the files drawer opened from its tile.
    void openDrawerFromTheEdge()
    {
        moveAlong({m_pointer, {700, 500}, {0, 540}});
        ASSERT_TRUE(processEventsUntil([&] { return shows(panelName); }, 60000)) << "the edge shows the panel";
        const QRect panel = m_user.topLevelFrame(panelName);
        // The files tile, fourth of the panel's first row (the first run's layout).
        const QPoint tile = panel.topLeft() + QPoint(166, 106);
        moveAlong({m_pointer, {120, 300}, tile});
        ASSERT_TRUE(processEventsUntil([&] { return shows(panelName); }, 60000));
        click(1);
        ASSERT_TRUE(processEventsUntil([&] { return shows(drawerName) && drawer().width() > 100; }, 60000))
            << "the files tile opened the drawer; panel " << describe(panel);
    }

    PrivateX11Desktop m_desktop{QSize(1920, 1080)};
    PrivateBus m_bus;
    XTestKeyboard m_user{m_desktop.display()};
    // A short name, as a user's home has: the narrow list's width follows its folder's title.
    QTemporaryDir m_home{QDir::tempPath() + QStringLiteral("/home-XXXXXX")};
    QTemporaryDir m_runtime;
    QProcess m_program;
    QPoint m_pointer{960, 540};
};

TEST_F(FinderDrawerMenuEdgeOnX11, AMenuPastTheEdgeOfTheDrawerOpenedNarrowKeepsItselfTheDrawerAndThePanel)
{
    // Folded at first: unfolded, then the home folder's file clicked, which leaves the home
    // folder alone at the narrow width.
    ASSERT_NO_FATAL_FAILURE(openDrawerFromTheEdge());
    QRect frame = drawer();
    const QPoint unfold(frame.center().x(), frame.bottom() - 61);
    const auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 80; };
    ASSERT_TRUE(processEventsUntil([&] { return screenShows(unfold, {40, 10}, blue); }, 60000)) << "the unfold button shows";
    moveAlong({m_pointer, {frame.center().x(), frame.center().y()}, unfold});
    click(1);
    ASSERT_TRUE(processEventsUntil([&] { return drawer().width() > 500; }, 60000)) << "unfolded: " << describe(drawer());
    // The home folder's column: its fourth row, "notes.txt", once drawn.
    ASSERT_TRUE(processEventsUntil([&] { return rowShowsText(drawer().x() + 30, drawer().y() + 267); }, 60000));
    frame = drawer();
    const QPoint homeNotes = frame.topLeft() + QPoint(84, 267);
    moveAlong({m_pointer, homeNotes});
    click(1);
    ASSERT_TRUE(processEventsUntil([&] { return shows(drawerName) && drawer().width() <= 320; }, 60000))
        << "the home folder alone at the narrow width: " << describe(drawer());

    // Left: the drawer closes and the panel goes. Opened again, the drawer is narrow from the
    // start, with no resize under the pointer to protect.
    moveAlong({m_pointer, {1000, 600}, {1300, 700}});
    ASSERT_TRUE(processEventsUntil([&] { return !shows(drawerName) && !shows(panelName); }, 60000));
    ASSERT_NO_FATAL_FAILURE(openDrawerFromTheEdge());
    ASSERT_TRUE(processEventsUntil([&] { return drawer().width() <= 320; }, 60000)) << "opened narrow: " << describe(drawer());
    // Its sixth row, "report.pdf", once drawn.
    ASSERT_TRUE(processEventsUntil([&] { return rowShowsText(drawer().x() + 30, drawer().y() + 283); }, 60000))
        << "the list shows report.pdf: " << describe(drawer());
    frame = drawer();

    // A right click on "report.pdf" near the list's right side: the menu reaches past the edge.
    const QPoint row(frame.x() + frame.width() - 56, frame.y() + 283);
    moveAlong({m_pointer, {frame.center().x(), row.y()}, row});
    click(3);
    ASSERT_TRUE(processEventsUntil([&] { return menus().size() == 1; }, 60000)) << "the right click opened the menu";
    const QRect menu = menus().first();
    const int openWithY = menu.y() + 32;
    ASSERT_GT(menu.right(), frame.right() + 60) << "the menu reaches past the drawer's edge: menu " << describe(menu) << ", drawer "
                                                << describe(frame);

    // Along "Open With", from inside the drawer to the menu's part beyond its edge.
    bool held = true;
    std::string lost;
    const auto check = [&](QPoint at) {
        if (!held)
            return;
        const bool menuShows = !menus().isEmpty() && menus().first() == menu;
        held = menuShows && shows(drawerName) && shows(panelName);
        if (!held)
            lost = "at x " + std::to_string(at.x()) + ": menu " + std::to_string(menuShows) + " drawer "
                   + std::to_string(shows(drawerName)) + " panel " + std::to_string(shows(panelName));
    };
    moveAlong({m_pointer, {frame.right() - 16, openWithY}}, 3, check);
    moveAlong({m_pointer, {menu.right() - 8, openWithY}}, 2, check);
    // Resting there while the submenu opens, and on past the drawer's close delay.
    processEventsUntil(
        [&] {
            check(m_pointer);
            return !held || menus().size() == 2;
        },
        20000);
    EXPECT_EQ(menus().size(), 2) << "Open With's submenu opened";
    processEventsUntil(
        [&] {
            check(m_pointer);
            return !held;
        },
        2000);
    EXPECT_TRUE(held) << lost;

    // The menus gone (Escape twice) and the pointer away to the right: the drawer and the panel go.
    for (int i = 0; i < 2 && !menus().isEmpty(); ++i) {
        const qsizetype before = menus().size();
        m_user.press(keysymEscape);
        m_user.release(keysymEscape);
        processEventsUntil([&] { return menus().size() < before; }, 20000);
    }
    ASSERT_TRUE(processEventsUntil([&] { return menus().isEmpty(); }, 20000)) << "Escape closed the menus";
    moveAlong({m_pointer, {menu.right() + 300, openWithY}, {1500, 700}});
    EXPECT_TRUE(processEventsUntil([&] { return !shows(drawerName) && !shows(panelName); }, 60000))
        << "drawer " << shows(drawerName) << " panel " << shows(panelName);
}

} // namespace finder_drawer_menu_edge_x11_test
