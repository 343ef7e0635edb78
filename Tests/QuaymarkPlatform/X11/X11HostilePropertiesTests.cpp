// The X11 workspace and window server against clients whose properties lie (sizes past their
// values, wrong formats, bytes that are no text), and the icons of clients that name theirs only
// in WM_HINTS, on a real X server run by openbox.
#include "X11/LiveDesktopEntryIndex.hpp"
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11PropertyDecoders.hpp"
#include "X11/X11WindowServer.hpp"
#include "X11/X11Workspace.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/WalkedDesktopEntries.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace quaymark::platform {
namespace {

using testing::PrivateX11Desktop;
using testing::processEventsUntil;

class X11HostilePropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (desktop.display().isEmpty())
            GTEST_SKIP() << desktop.skipReason().toStdString();
        ASSERT_TRUE(data.isValid());
    }

    void connectBackends()
    {
        connection = X11DesktopConnection::connect(desktop.display());
        ASSERT_TRUE(connection);
        workspace = std::make_unique<X11Workspace>(connection, test_entries::walkedEntryIndex({data.path()}));
        windowServer = std::make_unique<X11WindowServer>(connection, 7);
    }

    std::optional<RunningApplication> applicationOf(qint32 pid) const { return workspace->application(pid); }

    // A 32-bit property of the root window, written as any client may; what it reads back.
    std::optional<quint32> setRootWord(const char* name, quint32 value)
    {
        xcb_connection_t* writer = xcb_connect(desktop.display().constData(), nullptr);
        if (xcb_connection_has_error(writer))
            return std::nullopt;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(writer)).data->root;
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(writer, xcb_intern_atom(writer, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        std::optional<quint32> read;
        if (atom) {
            xcb_change_property(writer, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &value);
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(writer, xcb_get_property(writer, 0, root, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
                &std::free);
            if (reply && reply->format == 32 && reply->value_len == 1)
                std::memcpy(&read.emplace(), xcb_get_property_value(reply.get()), 4);
        }
        xcb_disconnect(writer);
        return read;
    }

    PrivateX11Desktop desktop;
    QTemporaryDir data;
    std::shared_ptr<X11DesktopConnection> connection;
    std::unique_ptr<X11Workspace> workspace;
    std::unique_ptr<X11WindowServer> windowServer;
};

TEST_F(X11HostilePropertiesTest, AClientWhosePropertiesLieIsListedBesideAnOrdinaryOneAndNothingOfItsLiesIsBelieved)
{
    const auto hostile = desktop.startClient({"--hostile", "yes", "--title", "unused"});
    const auto ordinary = desktop.startClient({"--class", "Ordinary", "--title", "Ordinary", "--geometry", "200x150+300+60"});
    ASSERT_NE(hostile.window, 0u);
    ASSERT_NE(ordinary.window, 0u);
    // The desktops' count is the window manager's, but any client may write it.
    ASSERT_EQ(setRootWord("_NET_NUMBER_OF_DESKTOPS", 0x7FFFFFFFu), std::optional<quint32>(0x7FFFFFFFu));
    connectBackends();
    EXPECT_EQ(connection->snapshot().numberOfDesktops, 1) << "a count past any desktop's is not believed";
    ASSERT_TRUE(processEventsUntil([&] { return applicationOf(hostile.pid()) && applicationOf(ordinary.pid()); }));

    EXPECT_EQ(applicationOf(ordinary.pid())->name, QStringLiteral("Ordinary"));
    // No class to name it (WM_CLASS in 32-bit words): its program does; its pid came from the
    // server, not from the _NET_WM_PID that read as -1; its icons were refused, not read.
    EXPECT_EQ(applicationOf(hostile.pid())->name, QStringLiteral("QuaymarkX11TestClient"));
    const auto window = windowServer->window(hostile.window);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->ownerPid, hostile.pid());
    EXPECT_EQ(window->title, QStringLiteral("\uFFFD\uFFFDHostile \uFFFD"));
    EXPECT_TRUE(window->bounds.width() > 0 && window->bounds.width() < 2000) << window->bounds.width();
    EXPECT_LE(windowServer->spaces().size(), qsizetype(x11_properties::maximumDesktops));
}

// Without a window manager nothing replaces what the client wrote (openbox puts its own icon in
// place of one it cannot read): the icon that claims 4294967295 pixels a side reaches the reader,
// which once read far past the property's end, and is refused; so is the root window named as the
// icon pixmap.
TEST(X11HostileIconTest, AnIconWhoseSidesOverflowIsRefusedNotReadPastThePropertysEnd)
{
    testing::PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "Xvfb did not start";
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral(QUAYMARK_X11_TEST_CLIENT),
                 {QStringLiteral("--hostile"), QStringLiteral("yes"), QStringLiteral("--icon-sides"), QStringLiteral("4294967295x4294967295")});
    ASSERT_TRUE(client.waitForStarted(20000));
    QByteArray line;
    while (!line.contains('\n') && client.waitForReadyRead(30000))
        line += client.readAllStandardOutput();
    const quint32 window = line.trimmed().toUInt();
    ASSERT_NE(window, 0u);
    // The list a window manager would keep, written by the test.
    xcb_connection_t* writer = xcb_connect(server.display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(writer));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(writer)).data->root;
    const char name[] = "_NET_CLIENT_LIST";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> list(
        xcb_intern_atom_reply(writer, xcb_intern_atom(writer, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    ASSERT_TRUE(list);
    xcb_change_property(writer, XCB_PROP_MODE_REPLACE, root, list->atom, XCB_ATOM_WINDOW, 32, 1, &window);
    // Read back: the server has taken the list before the reader connects.
    std::free(xcb_get_property_reply(writer, xcb_get_property(writer, 0, root, list->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    xcb_disconnect(writer);

    QTemporaryDir data;
    const auto connection = X11DesktopConnection::connect(server.display());
    ASSERT_TRUE(connection);
    X11Workspace workspace(connection, test_entries::walkedEntryIndex({data.path()}));
    const qint32 pid = qint32(client.processId());
    ASSERT_TRUE(processEventsUntil([&] { return workspace.application(pid).has_value(); })) << [&] {
        const X11ClientWindow* listed = connection->snapshot().window(window);
        return listed ? "the window is listed, owned by " + std::to_string(listed->pid) + ", not " + std::to_string(pid)
                      : std::string("the window is not listed");
    }();
    EXPECT_TRUE(workspace.application(pid)->icon.isNull());
    client.kill();
    client.waitForFinished(10000);
}

// An icon named only in WM_HINTS (as Xt programs do): the pixmap's pixels with its mask.
TEST_F(X11HostilePropertiesTest, AnIconNamedOnlyInTheWindowManagerHintsIsReadFromItsPixmapAndMask)
{
    connectBackends();
    const auto painted = desktop.startClient({"--class", "Painted", "--title", "Painted", "--icon-pixmap", "32x24", "--colour", "ff8800"});
    ASSERT_NE(painted.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return applicationOf(painted.pid()).has_value(); }));
    const QImage icon = applicationOf(painted.pid())->icon;
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 24));
    // The mask covers the left half.
    EXPECT_EQ(icon.pixel(3, 12), 0xFFFF8800u);
    EXPECT_EQ(qAlpha(icon.pixel(28, 12)), 0);

    const QString xlogo = QStandardPaths::findExecutable(QStringLiteral("xlogo"));
    ASSERT_FALSE(xlogo.isEmpty()) << "xlogo is missing (scripts/bootstrap installs x11-apps)";
    const auto logo = desktop.startProgram(xlogo, {});
    ASSERT_GT(logo.pid(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return applicationOf(logo.pid()).has_value(); }));
    EXPECT_EQ(applicationOf(logo.pid())->name, QStringLiteral("XLogo"));
    // A bitmap masked by itself: black where the logo is, clear around it.
    const QImage logoIcon = applicationOf(logo.pid())->icon;
    ASSERT_FALSE(logoIcon.isNull());
    bool opaqueBlack = false;
    bool clear = false;
    for (int y = 0; y < logoIcon.height(); ++y)
        for (int x = 0; x < logoIcon.width(); ++x) {
            opaqueBlack |= logoIcon.pixel(x, y) == 0xFF000000u;
            clear |= qAlpha(logoIcon.pixel(x, y)) == 0;
        }
    EXPECT_TRUE(opaqueBlack);
    EXPECT_TRUE(clear);
}

} // namespace
} // namespace quaymark::platform
