// The frame engine on a real X server run by a real window manager (Xvfb and openbox): windows of
// test clients found, moved and sized as outer frames the way a layout pick moves them.
#include "Models/WindowLayout/WindowLayout.hpp"
#include "Services/Apps/WindowFrameEngine.hpp"
#include "Support/X11TestDesktop.hpp"
#include "X11/X11WindowAccessibility.hpp"
#include "X11/X11WindowActions.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using platform::X11WindowActions;
using testing::PrivateX11Desktop;
using testing::processEventsUntil;

// The screen in AppKit coordinates; openbox without panels leaves all of it to windows.
const QRectF kEngineX11Screen{0, 0, 1280, 800};

class WindowFrameEngineX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (desktop.display().isEmpty())
            GTEST_SKIP() << desktop.skipReason().toStdString();
        actions = X11WindowActions::connect(desktop.display());
        ASSERT_TRUE(actions);
        accessibility = std::make_shared<platform::X11WindowAccessibility>(actions, nullptr);
        engine = std::make_unique<WindowFrameEngine>(accessibility, nullptr);
    }

    PrivateX11Desktop::Client start(QStringList options = {})
    {
        options << QStringLiteral("--geometry") << QStringLiteral("300x200+100+120");
        const auto client = desktop.startClient(options);
        EXPECT_NE(client.window, 0u);
        processEventsUntil([&] {
            const auto facts = actions->facts(client.window);
            return facts && !facts->frameExtents.isNull();
        });
        return client;
    }

    platform::X11WindowFacts facts(quint32 window) const { return actions->facts(window).value_or(platform::X11WindowFacts{}); }
    // The window manager answers in its own time: the frame once it shows `expected` (or the last
    // one read when it never does).
    QRect frameOnceItIs(quint32 window, const QRect& expected) const
    {
        processEventsUntil([&] { return facts(window).frame == expected; }, 5000);
        return facts(window).frame;
    }

    // Moves the client's target window into the layout of the whole screen, sized and bounded.
    bool pick(const PrivateX11Desktop::Client& client, WindowLayout layout, bool resizes = true)
    {
        const auto target = engine->target(client.pid());
        if (!target)
            return false;
        return engine->move(*target, windowlayout::frame(layout, kEngineX11Screen), kEngineX11Screen, resizes, kEngineX11Screen).placed;
    }

    PrivateX11Desktop desktop{QSize(1280, 800)};
    std::shared_ptr<X11WindowActions> actions;
    std::shared_ptr<platform::X11WindowAccessibility> accessibility;
    std::unique_ptr<WindowFrameEngine> engine;
};

TEST_F(WindowFrameEngineX11Test, APickPutsTheOuterFrameIntoTheHalf)
{
    const auto client = start();
    const auto target = engine->target(client.pid());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->windowID, client.window);
    ASSERT_TRUE(target->frame);
    const QMargins extents = facts(client.window).frameExtents;
    EXPECT_EQ(target->frame->size(), QSizeF(300 + extents.left() + extents.right(), 200 + extents.top() + extents.bottom()))
        << "frames are outer frames";

    ASSERT_TRUE(pick(client, WindowLayout::leftHalf));
    EXPECT_EQ(frameOnceItIs(client.window, QRect(0, 0, 640, 800)), QRect(0, 0, 640, 800));
    ASSERT_TRUE(pick(client, WindowLayout::bottomRight));
    EXPECT_EQ(frameOnceItIs(client.window, QRect(640, 400, 640, 400)), QRect(640, 400, 640, 400));
}

TEST_F(WindowFrameEngineX11Test, KeepingTheSizeOnlyMovesTheWindow)
{
    const auto client = start();
    const QSize before = facts(client.window).frame.size();
    const auto target = engine->target(client.pid());
    ASSERT_TRUE(target);
    const QRectF placed = windowlayout::alignedFrame(WindowLayout::rightHalf, QSizeF(before), kEngineX11Screen);
    ASSERT_TRUE(engine->move(*target, placed, kEngineX11Screen, false, kEngineX11Screen));
    const QRect after = frameOnceItIs(client.window, QRect(QPoint(1280 - before.width(), qRound(kEngineX11Screen.height() - placed.bottom())), before));
    EXPECT_EQ(after.size(), before);
    EXPECT_EQ(after.right() + 1, 1280) << "at the right edge";
    EXPECT_EQ(after.top(), qRound(kEngineX11Screen.height() - placed.bottom())) << "centred in height, in top-left terms";
}

TEST_F(WindowFrameEngineX11Test, MaximisedAndHiddenWindowsAreRestoredBeforeTheyMove)
{
    const auto client = start();
    ASSERT_TRUE(actions->setMaximized(client.window, true));
    ASSERT_TRUE(processEventsUntil([&] { return facts(client.window).maximized; }));
    ASSERT_TRUE(pick(client, WindowLayout::rightHalf));
    EXPECT_EQ(frameOnceItIs(client.window, QRect(640, 0, 640, 800)), QRect(640, 0, 640, 800));
    EXPECT_FALSE(facts(client.window).partlyMaximized);

    ASSERT_TRUE(actions->setMinimized(client.window, true));
    ASSERT_TRUE(processEventsUntil([&] { return facts(client.window).minimized; }));
    ASSERT_TRUE(pick(client, WindowLayout::topHalf));
    EXPECT_TRUE(processEventsUntil([&] { return !facts(client.window).minimized; }));
    EXPECT_EQ(frameOnceItIs(client.window, QRect(0, 0, 1280, 400)), QRect(0, 0, 1280, 400));
}

TEST_F(WindowFrameEngineX11Test, FullScreenWindowsAndDialogsAreNoTargets)
{
    const auto dialog = start({QStringLiteral("--type"), QStringLiteral("dialog")});
    EXPECT_FALSE(engine->target(dialog.pid())) << "a dialog is not a standard window";

    const auto client = start();
    ASSERT_TRUE(engine->target(client.pid()));
    ASSERT_TRUE(actions->setFullScreen(client.window, true));
    ASSERT_TRUE(processEventsUntil([&] { return facts(client.window).fullScreen; }));
    EXPECT_FALSE(engine->target(client.pid()));
}

TEST_F(WindowFrameEngineX11Test, AWindowThatStaysWiderIsReCentredInsideTheScreen)
{
    const auto client = start({QStringLiteral("--min-size"), QStringLiteral("800x100")});
    ASSERT_TRUE(pick(client, WindowLayout::rightHalf));
    const QMargins extents = facts(client.window).frameExtents;
    const int width = 800 + extents.left() + extents.right();
    frameOnceItIs(client.window, QRect(1280 - width, 0, width, 800));
    const platform::X11WindowFacts after = facts(client.window);
    EXPECT_EQ(after.frame.width(), width) << "the window manager kept the minimum";
    EXPECT_EQ(after.frame.right() + 1, 1280) << "centred on the half, then held inside the screen";
    EXPECT_EQ(after.frame.height(), 800);
}

// A terminal takes sizes in steps of its character cell, a window with a minimum size no less
// than that: the move answers the size the window really took once the window manager answered,
// and never sits out the wait for an answer the window manager already gave (the size asked
// again after the window moved).
TEST_F(WindowFrameEngineX11Test, APickAnswersTheSizeTheWindowTook)
{
    struct Case {
        const char* what;
        QStringList options;
    };
    const Case cases[] = {
        {"size steps of 7 x 13", {QStringLiteral("--size-steps"), QStringLiteral("7x13")}},
        {"a minimum of 800 x 100", {QStringLiteral("--min-size"), QStringLiteral("800x100")}},
        {"any size", {}},
    };
    for (const Case& c : cases) {
        const auto client = start(c.options);
        const auto target = engine->target(client.pid());
        ASSERT_TRUE(target) << c.what;
        const QRectF asked = windowlayout::frame(WindowLayout::leftHalf, kEngineX11Screen);
        const quint64 timeoutsBefore = accessibility->frameAnswerTimeouts();
        const WindowFrameEngine::Placement placement = engine->move(*target, asked, kEngineX11Screen, true, kEngineX11Screen);
        ASSERT_TRUE(placement) << c.what;
        EXPECT_EQ(accessibility->frameAnswerTimeouts(), timeoutsBefore) << c.what << ": every write was answered";
        ASSERT_TRUE(placement.takenSize) << c.what;
        const platform::X11WindowFacts now = facts(client.window);
        EXPECT_EQ(*placement.takenSize, QSizeF(now.frame.size())) << c.what << ": the size the window has";
        if (c.options.isEmpty()) {
            EXPECT_EQ(*placement.takenSize, asked.size()) << c.what;
            continue;
        }
        EXPECT_NE(*placement.takenSize, asked.size()) << c.what << ": the window did not take the size asked";
        if (c.options.first() == QStringLiteral("--size-steps")) {
            const QSize client = now.frame.size().shrunkBy(now.frameExtents);
            EXPECT_EQ(client.width() % 7, 0) << client.width();
            EXPECT_EQ(client.height() % 13, 0) << client.height();
        }
    }
}

} // namespace
} // namespace quaymark
