// Window pictures read from a real X server (Xvfb, openbox framing the windows), as the window
// previews ask for them: through the window server, off the main thread.
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11WindowActions.hpp"
#include "X11/X11WindowPictures.hpp"
#include "X11/X11WindowServer.hpp"
#include "Support/X11TestDesktop.hpp"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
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

// Pictures live in the shared segments the server wrote them into: one still held keeps its
// colours while pictures of another window of its size are read, and the segments come back, within
// their bounds, when the pictures go.
TEST_F(X11WindowPicturesTest, AHeldPictureKeepsItsSegmentWhileOthersOfItsSizeAreRead)
{
    const auto red = desktop.startClient({"--class", "Red", "--colour", "cc2222", "--geometry", "300x200+50+50"});
    const auto blue = desktop.startClient({"--class", "Blue", "--colour", "2244cc", "--geometry", "300x200+500+300"});
    ASSERT_NE(red.window, 0u);
    ASSERT_NE(blue.window, 0u);
    const QRgb redColour = qRgb(0xcc, 0x22, 0x22);
    const QRgb blueColour = qRgb(0x22, 0x44, 0xcc);
    auto centre = [](const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); };
    std::optional<QImage> held;
    ASSERT_TRUE(processEventsUntil([&] {
        held = pictures->picture(red.window);
        return held && centre(*held) == redColour;
    }));
    std::optional<QImage> other;
    ASSERT_TRUE(processEventsUntil([&] {
        other = pictures->picture(blue.window);
        return other && centre(*other) == blueColour;
    }));
    ASSERT_EQ(held->size(), other->size());

    QList<QImage> many;
    for (int i = 0; i < X11SharedImageSegments::maximumSegmentsInUse + 4; ++i) {
        std::optional<QImage> picture = pictures->picture(i % 2 ? red.window : blue.window);
        ASSERT_TRUE(picture);
        EXPECT_EQ(centre(*picture), i % 2 ? redColour : blueColour) << i;
        many.append(*picture);
    }
    EXPECT_EQ(centre(*held), redColour) << "the held picture was written over";
    EXPECT_EQ(centre(*other), blueColour);
    EXPECT_LE(pictures->segments()->inUseCount(), X11SharedImageSegments::maximumSegmentsInUse);

    many.clear();
    held.reset();
    other.reset();
    EXPECT_EQ(pictures->segments()->inUseCount(), 0);
    EXPECT_LE(pictures->segments()->idleCount(), X11SharedImageSegments::maximumIdleSegments);
    EXPECT_GE(pictures->segments()->idleCount(), 1);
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

// A window manager that goes and comes reframes every window: the pictures follow the new frames,
// also of a window whose picture was taken while it stood on the root without one (a frame of
// its own then would be stale for good), and the window's actions reach the new window manager.
TEST_F(X11WindowPicturesTest, PicturesFollowTheFramesOfAWindowManagerThatComesAgainOrReplacesAnother)
{
    const auto client = desktop.startClient({"--class", "Red", "--colour", "cc2222", "--geometry", "300x200+50+50"});
    ASSERT_NE(client.window, 0u);
    const QRgb red = qRgb(0xcc, 0x22, 0x22);
    const auto centre = [](const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); };
    const auto framed = [&] {
        const auto listed = windowServer->window(client.window);
        const std::optional<QImage> picture = pictureOffTheMainThread(client.window);
        // The frame's picture: larger than the client's 300x200, the size the desktop lists.
        return listed && listed->isOnScreen && picture && centre(*picture) == red && picture->width() > 300
               && picture->size() == listed->bounds.size().toSize();
    };
    const auto describe = [&] {
        const auto listed = windowServer->window(client.window);
        const X11ClientWindow* known = connection->snapshot().window(client.window);
        const std::optional<QImage> picture = pictureOffTheMainThread(client.window);
        return QStringLiteral("listed %1 on screen %2 bounds %3x%4; viewable %5 minimised %6 desktop %7 of %8; picture %9x%10")
            .arg(bool(listed)).arg(listed && listed->isOnScreen).arg(listed ? listed->bounds.width() : -1)
            .arg(listed ? listed->bounds.height() : -1).arg(known && known->viewable).arg(known && known->minimized)
            .arg(known ? known->desktop : -9).arg(connection->snapshot().currentDesktop)
            .arg(picture ? picture->width() : -1).arg(picture ? picture->height() : -1).toStdString();
    };
    ASSERT_TRUE(processEventsUntil(framed)) << "no framed picture at first: " << describe();

    // Killed: the client is back on the root, unframed, and its picture is taken there.
    ASSERT_TRUE(desktop.killWindowManager());
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<QImage> picture = pictureOffTheMainThread(client.window);
        return picture && picture->size() == QSize(300, 200) && centre(*picture) == red;
    })) << "no picture of the unframed window";
    ASSERT_TRUE(desktop.startWindowManager());
    EXPECT_TRUE(processEventsUntil(framed)) << "the picture does not follow the new window manager's frame: " << describe();

    // Replaced while pictures are taken all along on another thread, as a shown drawer takes them.
    std::atomic<bool> replaced = false;
    auto taking = std::async(std::launch::async, [&] {
        while (!replaced.load())
            pictures->picture(client.window);
    });
    const bool replacedWell = desktop.replaceWindowManager();
    replaced = true;
    taking.get();
    ASSERT_TRUE(replacedWell) << "openbox --replace did not take over";
    EXPECT_TRUE(processEventsUntil(framed)) << "the picture does not follow the replacing window manager's frame: " << describe();

    // A window manager just started may still be taking the window over when the request comes,
    // and drop it: the request goes again each second until the window is minimised, as a user
    // clicks again.
    const auto actions = X11WindowActions::connect(desktop.display());
    ASSERT_TRUE(actions->setMinimized(client.window, true));
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    EXPECT_TRUE(processEventsUntil([&] {
        if (actions->facts(client.window)->minimized)
            return true;
        if (sinceRequest.elapsed() >= 1000) {
            actions->setMinimized(client.window, true);
            sinceRequest.restart();
        }
        return false;
    })) << "the new window manager did not minimise";
}

} // namespace
} // namespace quaymark::platform
