// Window actions on a real X server run by a real window manager (Xvfb and openbox), asked the way
// the program asks them: through the accessibility interface of the processes owning the windows.
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "WindowManager/WindowManagerAccessibility.hpp"
#include "X11/X11WindowAccessibility.hpp"
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11OwnWindowDesktops.hpp"
#include "X11/X11OwnWindowStacking.hpp"
#include "X11/X11WindowActions.hpp"
#include "X11/X11WindowServer.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace quaymark::platform {
namespace {

using testing::PrivateX11Desktop;
using testing::processEventsUntil;

class X11WindowActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (desktop.display().isEmpty())
            GTEST_SKIP() << desktop.skipReason().toStdString();
        actions = X11WindowActions::connect(desktop.display());
        ASSERT_TRUE(actions);
        accessibility = std::make_unique<X11WindowAccessibility>(actions, nullptr);
    }

    // The client's window once the window manager lists it.
    AccessibilityElement windowOf(const PrivateX11Desktop::Client& client) const
    {
        processEventsUntil([&] { return actions->windowsOf(client.pid()).contains(client.window); });
        const auto windows = accessibility->copyAttribute(accessibility->applicationElement(client.pid()), ax::kWindows);
        if (!windows || !windows->toElements() || windows->toElements()->isEmpty())
            return {};
        return windows->toElements()->first();
    }

    bool flag(const AccessibilityElement& window, const QString& attribute) const
    {
        const auto value = accessibility->copyAttribute(window, attribute);
        return value && value->toBool().value_or(false);
    }

    QRect frame(quint32 window) const
    {
        const auto facts = actions->facts(window);
        return facts ? facts->frame : QRect();
    }

    bool press(const AccessibilityElement& window, const QString& button)
    {
        const auto element = accessibility->copyAttribute(window, button);
        return element && element->toElement() && accessibility->performAction(*element->toElement(), ax::kPress).has_value();
    }

    PrivateX11Desktop desktop;
    std::shared_ptr<X11WindowActions> actions;
    std::unique_ptr<X11WindowAccessibility> accessibility;
};

TEST_F(X11WindowActionsTest, TheApplicationsWindowsAreItsManagedWindowsWithTheirNumbers)
{
    const auto client = desktop.startClient({"--class", "Notes", "--title", "Shopping list"});
    ASSERT_NE(client.window, 0u);
    const AccessibilityElement window = windowOf(client);
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(accessibility->copyAttribute(window, QStringLiteral("AXWindowNumber"))->toNumber(), double(client.window));
    EXPECT_EQ(accessibility->windowNumber(window)->value(), client.window);
    EXPECT_EQ(accessibility->copyAttribute(window, ax::kTitle)->toString(), QStringLiteral("Shopping list"));
    EXPECT_EQ(accessibility->remoteWindowElement(client.pid(), client.window, Duration(0)), window);
    // Another process's number names nothing of this one.
    EXPECT_FALSE(accessibility->remoteWindowElement(client.pid() + 1, client.window, Duration(0)));
    EXPECT_TRUE(accessibility->applicationElement(client.pid() + 100000).isNull());
}

TEST_F(X11WindowActionsTest, TheCloseButtonAsksTheWindowManagerToCloseTheWindow)
{
    const auto client = desktop.startClient({"--class", "Notes"});
    ASSERT_NE(client.window, 0u);
    ASSERT_TRUE(press(windowOf(client), ax::kCloseButton));
    // The test client ends when the window manager hands it WM_DELETE_WINDOW.
    EXPECT_TRUE(client.process->waitForFinished(20000));
    EXPECT_TRUE(processEventsUntil([&] { return actions->windowsOf(client.pid()).isEmpty(); }));
}

// A window that names no process (as xlogo's) belongs to the process the server knows for its
// client, as the listing has it: its buttons reach it.
TEST_F(X11WindowActionsTest, AWindowThatNamesNoProcessActsForTheProcessTheServerKnows)
{
    const auto quiet = desktop.startClient({"--class", "Quiet", "--pid", "no"});
    ASSERT_NE(quiet.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return actions->windowsOf(quiet.pid()).contains(quiet.window); }))
        << "the window is the process's by X-Resource";
    ASSERT_EQ(actions->facts(quiet.window).value_or(X11WindowFacts{}).pid, quiet.pid());
    const AccessibilityElement window = windowOf(quiet);
    ASSERT_TRUE(press(window, QStringLiteral("AXMinimizeButton")));
    EXPECT_TRUE(processEventsUntil([&] { return flag(window, ax::kMinimized); }));
    ASSERT_TRUE(press(window, ax::kCloseButton));
    EXPECT_TRUE(quiet.process->waitForFinished(20000));
}

TEST_F(X11WindowActionsTest, MinimisedIsTheIconicStateAndLeavingItActivates)
{
    const auto client = desktop.startClient({"--class", "Notes"});
    ASSERT_NE(client.window, 0u);
    const AccessibilityElement window = windowOf(client);
    ASSERT_TRUE(accessibility->setAttribute(window, ax::kMinimized, AccessibilityValue(true)));
    EXPECT_TRUE(processEventsUntil([&] { return flag(window, ax::kMinimized); }));
    ASSERT_TRUE(accessibility->setAttribute(window, ax::kMinimized, AccessibilityValue(false)));
    EXPECT_TRUE(processEventsUntil([&] { return !flag(window, ax::kMinimized); }));
    EXPECT_TRUE(processEventsUntil([&] { return desktop.activeWindow() == client.window; }));
    // The title bar's button minimises too.
    ASSERT_TRUE(press(window, QStringLiteral("AXMinimizeButton")));
    EXPECT_TRUE(processEventsUntil([&] { return flag(window, ax::kMinimized); }));
}

TEST_F(X11WindowActionsTest, RaiseAndMainActivateTheWindow)
{
    const auto first = desktop.startClient({"--class", "Notes", "--geometry", "200x150+40+40"});
    const auto second = desktop.startClient({"--class", "Paint", "--geometry", "200x150+300+40"});
    ASSERT_NE(first.window, 0u);
    ASSERT_NE(second.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return desktop.activeWindow() == second.window; }));
    ASSERT_TRUE(accessibility->performAction(windowOf(first), ax::kRaise));
    EXPECT_TRUE(processEventsUntil([&] { return desktop.activeWindow() == first.window; }));
    EXPECT_TRUE(flag(windowOf(first), ax::kMain));
    EXPECT_TRUE(flag(accessibility->applicationElement(first.pid()), ax::kFrontmost));
    ASSERT_TRUE(accessibility->setAttribute(windowOf(second), ax::kMain, AccessibilityValue(true)));
    EXPECT_TRUE(processEventsUntil([&] { return desktop.activeWindow() == second.window; }));
}

// The stacking order is the window manager's, front-most first: a raised window leads it.
TEST_F(X11WindowActionsTest, TheStackingOrderPutsTheRaisedWindowInFront)
{
    const auto first = desktop.startClient({"--class", "Notes", "--geometry", "200x150+40+40"});
    const auto second = desktop.startClient({"--class", "Paint", "--geometry", "200x150+100+60"});
    ASSERT_NE(first.window, 0u);
    ASSERT_NE(second.window, 0u);
    const X11OwnWindowStacking stacking(actions);
    const auto rank = [&](quint32 window) { return stacking.frontToBack().indexOf(quint64(window)); };
    ASSERT_TRUE(processEventsUntil([&] { return rank(first.window) >= 0 && rank(second.window) >= 0 && rank(second.window) < rank(first.window); }))
        << "the later window is mapped on top";
    ASSERT_TRUE(accessibility->performAction(windowOf(first), ax::kRaise));
    EXPECT_TRUE(processEventsUntil([&] { return rank(first.window) >= 0 && rank(first.window) < rank(second.window); }));
}

// Frames are in points: on a screen scaled by 2 a point is two of the server's pixels, both ways.
TEST_F(X11WindowActionsTest, PositionAndSizePlaceTheOuterFrame)
{
    const auto client = desktop.startClient({"--class", "Notes", "--geometry", "200x150+40+40"});
    ASSERT_NE(client.window, 0u);
    // A frame size needs the decorations' extents, which the window manager announces once it framed the window.
    ASSERT_TRUE(processEventsUntil([&] { return !actions->facts(client.window)->frameExtents.isNull(); }));
    const auto connection = X11DesktopConnection::connect(desktop.display());
    ASSERT_TRUE(connection);
    for (const double pixelsPerPoint : {1.0, 2.0}) {
        SCOPED_TRACE(pixelsPerPoint);
        const X11PointScale scale = X11PointScale::of(pixelsPerPoint);
        accessibility = std::make_unique<X11WindowAccessibility>(actions, nullptr, scale);
        const X11WindowServer windowServer(connection, 1, nullptr, scale);
        const AccessibilityElement window = windowOf(client);
        // As the window layout asks: size, position, size again (in points).
        const QRect asked = pixelsPerPoint == 1.0 ? QRect(310, 220, 420, 300) : QRect(300, 240, 400, 280);
        const QRectF points(asked.x() / pixelsPerPoint, asked.y() / pixelsPerPoint, asked.width() / pixelsPerPoint,
                            asked.height() / pixelsPerPoint);
        ASSERT_TRUE(accessibility->setAttribute(window, ax::kSize, AccessibilityValue(points.size())));
        ASSERT_TRUE(accessibility->setAttribute(window, ax::kPosition, AccessibilityValue(points.topLeft())));
        ASSERT_TRUE(accessibility->setAttribute(window, ax::kSize, AccessibilityValue(points.size())));
        EXPECT_TRUE(processEventsUntil([&] { return frame(client.window) == asked; })) << frame(client.window).x() << ","
                                                                                       << frame(client.window).y() << " "
                                                                                       << frame(client.window).width() << "x"
                                                                                       << frame(client.window).height();
        EXPECT_EQ(accessibility->copyAttribute(window, ax::kPosition)->toPoint(), points.topLeft());
        EXPECT_EQ(accessibility->copyAttribute(window, ax::kSize)->toSize(), points.size());
        EXPECT_TRUE(processEventsUntil([&] {
            const auto listed = windowServer.window(client.window);
            return listed && listed->bounds == points;
        }));
        // A move alone keeps the size.
        ASSERT_TRUE(accessibility->setAttribute(window, ax::kPosition, AccessibilityValue(QPointF(100, 90))));
        EXPECT_TRUE(processEventsUntil([&] {
            return frame(client.window) == QRect((QPointF(100, 90) * pixelsPerPoint).toPoint(), asked.size());
        }));
    }
}

TEST_F(X11WindowActionsTest, FullScreenAndZoomGoThroughTheWindowState)
{
    const auto client = desktop.startClient({"--class", "Notes", "--geometry", "200x150+40+40"});
    ASSERT_NE(client.window, 0u);
    const AccessibilityElement window = windowOf(client);
    // The frame to come back to: decorated, then moved to a known place (the window manager may
    // have placed the window itself rather than where it asked to be).
    ASSERT_TRUE(processEventsUntil([&] { return !actions->facts(client.window)->frameExtents.isNull(); }));
    const QMargins extents = actions->facts(client.window)->frameExtents;
    const QRect before(60, 70, 200 + extents.left() + extents.right(), 150 + extents.top() + extents.bottom());
    ASSERT_TRUE(accessibility->setAttribute(window, ax::kPosition, AccessibilityValue(QPointF(before.topLeft()))));
    ASSERT_TRUE(processEventsUntil([&] { return frame(client.window) == before; }))
        << "frame " << frame(client.window).x() << "," << frame(client.window).y() << " " << frame(client.window).width() << "x"
        << frame(client.window).height();
    ASSERT_TRUE(accessibility->setAttribute(window, ax::kFullScreen, AccessibilityValue(true)));
    EXPECT_TRUE(processEventsUntil([&] { return flag(window, ax::kFullScreen); }));
    EXPECT_TRUE(processEventsUntil([&] { return frame(client.window) == QRect(0, 0, 1280, 800); }));
    ASSERT_TRUE(press(window, QStringLiteral("AXFullScreenButton")));
    EXPECT_TRUE(processEventsUntil([&] { return !flag(window, ax::kFullScreen) && frame(client.window) == before; }));

    ASSERT_TRUE(press(window, QStringLiteral("AXZoomButton")));
    EXPECT_TRUE(processEventsUntil([&] { return actions->facts(client.window)->maximized; }));
    EXPECT_TRUE(processEventsUntil([&] { return frame(client.window).width() == 1280; }));
    ASSERT_TRUE(press(window, QStringLiteral("AXZoomButton")));
    EXPECT_TRUE(processEventsUntil([&] { return !actions->facts(client.window)->maximized && frame(client.window) == before; }));
}

TEST_F(X11WindowActionsTest, AnOwnWindowGoesOnEveryDesktopThroughTheWindowManager)
{
    const auto client = desktop.startClient({"--class", "Notes"});
    ASSERT_NE(client.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return actions->windowsOf(client.pid()).contains(client.window); }));
    ASSERT_FALSE(actions->facts(client.window)->onEveryDesktop);
    X11OwnWindowDesktops desktops(actions);
    ASSERT_TRUE(desktops.showOnEveryDesktop(client.window));
    EXPECT_TRUE(processEventsUntil([&] { return actions->facts(client.window)->onEveryDesktop; }))
        << "the window manager made it sticky";
    EXPECT_FALSE(desktops.showOnEveryDesktop(0));
}

// The real window actions, counting what the accessibility layer asks of them.
class CountingWindowActions final : public WindowManagerActions {
public:
    explicit CountingWindowActions(std::shared_ptr<WindowManagerActions> real) : m_real(std::move(real)) {}
    QList<quint32> windowsOf(qint32 pid) const override { ++windowsOfCalls; return m_real->windowsOf(pid); }
    std::optional<ManagedWindowFacts> facts(quint32 window) const override { ++factsCalls; return m_real->facts(window); }
    QList<std::optional<ManagedWindowFacts>> factsOf(const QList<quint32>& windows) const override
    {
        ++factsOfCalls;
        factsOfWindows += windows.size();
        return m_real->factsOf(windows);
    }
    quint32 activeWindow() const override { ++activeCalls; return m_real->activeWindow(); }
    std::shared_ptr<const ManagedWindowsMoment> moment() const override { return m_real->moment(); }
    bool close(quint32 window) override { return m_real->close(window); }
    bool setMinimized(quint32 window, bool minimized) override { return m_real->setMinimized(window, minimized); }
    bool activate(quint32 window) override { return m_real->activate(window); }
    bool setFullScreen(quint32 window, bool fullScreen) override { return m_real->setFullScreen(window, fullScreen); }
    bool setMaximized(quint32 window, bool maximized) override { return m_real->setMaximized(window, maximized); }
    bool moveResize(quint32 window, std::optional<QPoint> origin, std::optional<QSize> size) override
    {
        return m_real->moveResize(window, origin, size);
    }
    std::optional<QRect> waitForFrame(quint32 window, const QRect& before, const std::function<bool(const QRect&)>& settled,
                                      std::chrono::milliseconds timeout, bool* timedOut) const override
    {
        return m_real->waitForFrame(window, before, settled, timeout, timedOut);
    }
    void reset() const { windowsOfCalls = factsCalls = factsOfCalls = factsOfWindows = activeCalls = 0; }

    mutable int windowsOfCalls = 0, factsCalls = 0, factsOfCalls = 0, factsOfWindows = 0, activeCalls = 0;

private:
    std::shared_ptr<WindowManagerActions> m_real;
};

// What one window says through accessibility, as a text a test compares.
QString windowReading(const Accessibility& accessibility, const AccessibilityElement& window, bool withFrame = true)
{
    QStringList parts;
    for (const QString& attribute : {ax::kTitle, ax::kPosition, ax::kSize, ax::kMinimized, ax::kFullScreen, ax::kSubrole, ax::kMain,
                                     QStringLiteral("AXWindowNumber")}) {
        if (!withFrame && (attribute == ax::kPosition || attribute == ax::kSize))
            continue;
        const auto value = accessibility.copyAttribute(window, attribute);
        parts << attribute + QLatin1Char('=')
                     + (!value                  ? QStringLiteral("error")
                        : value->toString()     ? *value->toString()
                        : value->toBool()       ? QString::number(int(*value->toBool()))
                        : value->toNumber()     ? QString::number(*value->toNumber())
                        : value->toPoint()      ? QStringLiteral("%1,%2").arg(value->toPoint()->x()).arg(value->toPoint()->y())
                        : value->toSize()       ? QStringLiteral("%1x%2").arg(value->toSize()->width()).arg(value->toSize()->height())
                                                : QStringLiteral("?"));
    }
    return parts.join(QLatin1Char(' '));
}

// A read pass over an application's windows asks the window manager once for the process's
// windows, once for the active one and once for all the windows' facts, and reads what reads
// outside a pass read; the next pass sees a change, and a write inside a pass is read afresh.
TEST_F(X11WindowActionsTest, AReadPassAsksForAllWindowsOnceAndReadsWhatSingleReadsRead)
{
    const auto first = desktop.startClient({"--class", "Notes", "--title", "First"});
    ASSERT_NE(first.window, 0u);
    const QString owner = QString::number(first.pid());
    const auto second = desktop.startClient({"--class", "Notes", "--title", "Second", "--pid", owner});
    const auto third = desktop.startClient({"--class", "Notes", "--title", "Third", "--pid", owner, "--type", "dialog"});
    ASSERT_NE(second.window, 0u);
    ASSERT_NE(third.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return actions->windowsOf(first.pid()).size() == 3; }));
    // The focus settled on one of them, so the reads compared see the same main window.
    ASSERT_TRUE(processEventsUntil([&] { return actions->activate(first.window) && actions->activeWindow() == first.window; }));
    auto counting = std::make_shared<CountingWindowActions>(actions);
    WindowManagerAccessibility counted(counting, nullptr);

    auto readAll = [&] {
        QStringList readings;
        const auto windows = counted.copyAttribute(counted.applicationElement(first.pid()), ax::kWindows);
        // The list is kept: a range over the optional's temporary would outlive it.
        const auto elements = windows ? windows->toElements() : std::nullopt;
        if (!elements)
            return readings;
        for (const AccessibilityElement& window : *elements)
            readings << windowReading(counted, window);
        return readings;
    };
    // The same windows saying the same (the window manager may restack them in between). It may
    // also still move the focus as the windows come: the readings are taken again until the focus
    // stayed through both, which a pass that read something else would never match.
    QStringList single;
    QStringList inPass;
    int singleFactsCalls = 0;
    bool same = false;
    processEventsUntil([&] {
        if (same)
            return true;
        counting->reset();
        single = readAll();
        singleFactsCalls = counting->factsCalls;
        counting->reset();
        {
            const std::shared_ptr<void> pass = counted.beginReadPass();
            inPass = pass ? readAll() : QStringList();
        }
        single.sort();
        inPass.sort();
        same = single.size() == 3 && inPass == single;
        return same;
    });
    ASSERT_EQ(single.size(), 3);
    EXPECT_GT(singleFactsCalls, 3) << "outside a pass each read asks";
    EXPECT_EQ(inPass.join(QLatin1Char('\n')).toStdString(), single.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(counting->windowsOfCalls, 1);
    EXPECT_EQ(counting->activeCalls, 1);
    EXPECT_EQ(counting->factsOfCalls, 1);
    EXPECT_EQ(counting->factsOfWindows, 3);
    EXPECT_EQ(counting->factsCalls, 0);

    // A new title, set by another client: the next pass reads it.
    xcb_connection_t* other = xcb_connect(desktop.display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    auto otherAtom = [&](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(other, xcb_intern_atom(other, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    };
    const QByteArray renamed = "Second, renamed";
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, second.window, otherAtom("_NET_WM_NAME"), otherAtom("UTF8_STRING"), 8,
                        uint32_t(renamed.size()), renamed.constData());
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
    AccessibilityElement target;
    {
        const std::shared_ptr<void> pass = counted.beginReadPass();
        const QStringList after = readAll();
        EXPECT_EQ(after.filter(QStringLiteral("AXTitle=Second, renamed")).size(), 1) << after.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(after.filter(QStringLiteral("AXTitle=First ")).size(), 1);

        // A write inside the pass: what it changed is asked again.
        const auto windows = counted.copyAttribute(counted.applicationElement(first.pid()), ax::kWindows);
        ASSERT_TRUE(windows && windows->toElements());
        target = windows->toElements()->first();
        const auto minimize = counted.copyAttribute(target, QStringLiteral("AXMinimizeButton"));
        ASSERT_TRUE(minimize && minimize->toElement());
        ASSERT_TRUE(counted.performAction(*minimize->toElement(), ax::kPress).has_value());
        counting->reset();
        (void)counted.copyAttribute(target, ax::kMinimized);
        EXPECT_EQ(counting->factsCalls, 1) << "the pass forgot what it knew once it wrote";
    }
    EXPECT_TRUE(processEventsUntil([&] {
        const auto value = counted.copyAttribute(target, ax::kMinimized);
        return value && value->toBool().value_or(false);
    }));
}

// With the desktop's connection followed, a pass on its thread takes the snapshot its events keep:
// it asks the window manager nothing, reads what live reads read (titles, frames, minimised,
// maximised and dialog windows), and sees a change once the events brought it.
TEST_F(X11WindowActionsTest, AReadPassOnTheDesktopsThreadTakesTheSnapshotTheEventsKeep)
{
    const auto first = desktop.startClient({"--class", "Notes", "--title", "Plain"});
    ASSERT_NE(first.window, 0u);
    const QString owner = QString::number(first.pid());
    const auto dialog = desktop.startClient({"--class", "Notes", "--title", "Dialog", "--pid", owner, "--type", "dialog"});
    const auto zoomed = desktop.startClient({"--class", "Notes", "--title", "Zoomed", "--pid", owner});
    const auto hidden = desktop.startClient({"--class", "Notes", "--title", "Hidden", "--pid", owner});
    for (const auto& client : {dialog, zoomed, hidden})
        ASSERT_NE(client.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return actions->windowsOf(first.pid()).size() == 4; }));
    ASSERT_TRUE(actions->setMaximized(zoomed.window, true));
    ASSERT_TRUE(actions->setMinimized(hidden.window, true));
    ASSERT_TRUE(processEventsUntil([&] { return actions->facts(zoomed.window)->maximized && actions->facts(hidden.window)->minimized; }));
    ASSERT_TRUE(processEventsUntil([&] { return actions->activate(first.window) && actions->activeWindow() == first.window; }));

    const auto connection = X11DesktopConnection::connect(desktop.display());
    ASSERT_TRUE(connection);
    actions->followDesktop(connection);
    auto counting = std::make_shared<CountingWindowActions>(actions);
    WindowManagerAccessibility counted(counting, nullptr);
    auto readAll = [&] {
        QStringList readings;
        const auto windows = counted.copyAttribute(counted.applicationElement(first.pid()), ax::kWindows);
        const auto elements = windows ? windows->toElements() : std::nullopt;
        if (elements)
            for (const AccessibilityElement& window : *elements) {
                // An iconified window's frame is wherever the window manager parks it unmapped,
                // moved without a word to the client: not compared.
                const auto minimized = counted.copyAttribute(window, ax::kMinimized);
                readings << windowReading(counted, window, !(minimized && minimized->toBool().value_or(false)));
            }
        readings.sort();
        return readings.join(QLatin1Char('\n')).toStdString();
    };
    // Outside a pass each read asks the window manager; the snapshot catches up with its events.
    const auto live = [&] { return readAll(); };
    auto inPass = [&] {
        const std::shared_ptr<void> pass = counted.beginReadPass();
        return readAll();
    };
    ASSERT_TRUE(processEventsUntil([&] { return inPass() == live(); })) << inPass() << "\n--\n" << live();
    EXPECT_NE(live().find("AXSubrole=AXDialog"), std::string::npos);
    EXPECT_NE(live().find("AXMinimized=1"), std::string::npos);
    counting->reset();
    (void)inPass();
    EXPECT_EQ(counting->windowsOfCalls + counting->factsCalls + counting->factsOfCalls + counting->activeCalls, 0)
        << "a pass on the desktop's thread asks the window manager nothing";

    const auto zoomElement = [&] {
        const std::shared_ptr<void> pass = counted.beginReadPass();
        const auto windows = counted.copyAttribute(counted.applicationElement(first.pid()), ax::kWindows);
        for (const AccessibilityElement& window : windows && windows->toElements() ? *windows->toElements() : QList<AccessibilityElement>{})
            if (counted.copyAttribute(window, ax::kTitle)->toString() == QStringLiteral("Zoomed"))
                return counted.copyAttribute(window, QStringLiteral("AXZoomButton"))->toElement();
        return std::optional<AccessibilityElement>();
    };
    // A window the zoom button unzooms: the pass's maximised state is the window manager's.
    const auto zoom = zoomElement();
    ASSERT_TRUE(zoom);
    {
        const std::shared_ptr<void> pass = counted.beginReadPass();
        ASSERT_TRUE(counted.performAction(*zoom, ax::kPress).has_value());
    }
    EXPECT_TRUE(processEventsUntil([&] { return !actions->facts(zoomed.window)->maximized; }));
    EXPECT_TRUE(processEventsUntil([&] { return inPass() == live(); })) << inPass() << "\n--\n" << live();

    // A seed taken on the desktop's thread: a pass on another thread reads the process as live
    // reads do and asks the window manager nothing.
    const auto seeded = [&] {
        const std::shared_ptr<const AccessibilityPassSeed> seed = counted.readPassSeed(first.pid());
        std::string reading;
        std::thread([&] {
            const std::shared_ptr<void> pass = counted.beginSeededReadPass(seed);
            reading = readAll();
        }).join();
        return reading;
    };
    EXPECT_TRUE(processEventsUntil([&] { return seeded() == live(); })) << seeded() << "\n--\n" << live();
    counting->reset();
    (void)seeded();
    EXPECT_EQ(counting->windowsOfCalls + counting->factsCalls + counting->factsOfCalls + counting->activeCalls, 0)
        << "a seeded pass asks the window manager nothing of the seeded process";

    // Without the desktop followed, a pass asks the window manager again, and there is no seed.
    actions->followDesktop(nullptr);
    counting->reset();
    (void)inPass();
    EXPECT_EQ(counting->factsOfCalls, 1);
    EXPECT_EQ(counted.readPassSeed(first.pid()), nullptr);
}

} // namespace
} // namespace quaymark::platform
