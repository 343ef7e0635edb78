// Window pictures read from a real X server (Xvfb, openbox framing the windows), as the window
// previews ask for them: through the window server, off the main thread.
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11WindowActions.hpp"
#include "X11/X11WindowPictures.hpp"
#include "X11/X11WindowServer.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace quaymark::platform {
namespace {

using testing::PrivateX11Desktop;
using testing::processEventsUntil;

class X11WindowPicturesTest : public ::testing::Test {
protected:
    explicit X11WindowPicturesTest(const QStringList& serverArguments = {}) : desktop(QSize(1280, 800), serverArguments) {}

    void SetUp() override
    {
        if (desktop.display().isEmpty())
            GTEST_SKIP() << desktop.skipReason().toStdString();
        connection = X11DesktopConnection::connect(desktop.display());
        pictures = X11WindowPictures::connect(desktop.display());
        ASSERT_TRUE(connection);
        ASSERT_TRUE(pictures);
        windowServer = std::make_unique<X11WindowServer>(connection, 1, pictures);
    }

    // As the drawer's worker takes it.
    std::optional<QImage> pictureOffTheMainThread(quint32 window) const
    {
        return std::async(std::launch::async, [this, window] { return windowServer->hardwareCaptureWindow(window); }).get();
    }

    PrivateX11Desktop desktop;
    std::shared_ptr<X11DesktopConnection> connection;
    std::shared_ptr<X11WindowPictures> pictures;
    std::unique_ptr<X11WindowServer> windowServer;
};

// The server without shared memory (as for a client on another machine): pictures come through
// the socket.
class X11WindowPicturesWithoutSharedMemoryTest : public X11WindowPicturesTest {
protected:
    X11WindowPicturesWithoutSharedMemoryTest() : X11WindowPicturesTest({QStringLiteral("-extension"), QStringLiteral("MIT-SHM")}) {}
};

void expectPicturesHaveTheirColours(PrivateX11Desktop& desktop, X11WindowServer& windowServer,
                                    const std::function<std::optional<QImage>(quint32)>& picture)
{
    const auto red = desktop.startClient({"--class", "Red", "--colour", "cc2222", "--geometry", "300x200+50+50"});
    // Over the first one: the redirected window keeps its own contents.
    const auto green = desktop.startClient({"--class", "Green", "--colour", "22aa44", "--geometry", "300x200+80+80"});
    ASSERT_NE(red.window, 0u);
    ASSERT_NE(green.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return windowServer.window(green.window).has_value(); }));
    const QRectF frame = windowServer.window(red.window)->bounds;

    for (const auto& [window, colour] : {std::pair{red.window, qRgb(0xcc, 0x22, 0x22)}, std::pair{green.window, qRgb(0x22, 0xaa, 0x44)}}) {
        std::optional<QImage> taken;
        ASSERT_TRUE(processEventsUntil([&] {
            taken = picture(window);
            return taken && taken->pixel(taken->width() / 2, taken->height() / 2) == colour;
        })) << "window " << window;
        // The window manager's frame is in the picture: the picture is the listed frame's size.
        EXPECT_EQ(taken->size(), frame.size().toSize());
    }
}

TEST_F(X11WindowPicturesWithoutSharedMemoryTest, AWindowsPictureComesThroughTheSocket)
{
    EXPECT_FALSE(pictures->usesSharedMemory());
    expectPicturesHaveTheirColours(desktop, *windowServer, [&](quint32 window) { return pictureOffTheMainThread(window); });
}

TEST_F(X11WindowPicturesTest, AWindowsPictureHasTheColourItDrewInsideItsFrame)
{
    EXPECT_TRUE(pictures->isComposited());
    EXPECT_TRUE(pictures->usesSharedMemory());
    expectPicturesHaveTheirColours(desktop, *windowServer, [&](quint32 window) { return pictureOffTheMainThread(window); });
}

TEST_F(X11WindowPicturesTest, AMinimisedOrGoneWindowHasNoPicture)
{
    const auto client = desktop.startClient({"--class", "Red", "--colour", "cc2222"});
    ASSERT_NE(client.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return pictureOffTheMainThread(client.window).has_value(); }));
    const auto actions = X11WindowActions::connect(desktop.display());
    ASSERT_TRUE(actions->setMinimized(client.window, true));
    // Minimised for the window manager (the hidden state), then no picture.
    ASSERT_TRUE(processEventsUntil([&] { return actions->facts(client.window)->minimized; }));
    EXPECT_TRUE(processEventsUntil([&] { return !pictureOffTheMainThread(client.window).has_value(); }));
    ASSERT_TRUE(actions->close(client.window));
    ASSERT_TRUE(client.process->waitForFinished(20000));
    EXPECT_FALSE(pictureOffTheMainThread(client.window).has_value());
}

} // namespace
} // namespace quaymark::platform
