// What KDE Plasma's window list sends beside texts (state bit sets, frames, pids, virtual desktops),
// how its windows pair with X11 ones by pid, which Space a window of its desktops is on, and the
// shape of KWin's window pictures.
#include "Wayland/KWinScreenShotAnswer.hpp"
#include "Wayland/WaylandDesktop.hpp"
#include "Wayland/WaylandToplevelEvents.hpp"
#include "Wayland/WaylandWindowServer.hpp"

#include <gtest/gtest.h>

using namespace quaymark::platform;

namespace {

TEST(PlasmaWindowEventsTest, StateBitsDecodeToTheirStatesAndUnknownBitsAreLeftOut)
{
    struct Case {
        quint32 flags;
        WaylandToplevelStates expected;
    };
    WaylandToplevelStates active;
    active.activated = true;
    WaylandToplevelStates minimizedMaximized;
    minimizedMaximized.minimized = true;
    minimizedMaximized.maximized = true;
    WaylandToplevelStates panel;
    panel.skipTaskbar = true;
    panel.onAllDesktops = true;
    panel.keepAbove = true;
    WaylandToplevelStates attention;
    attention.fullScreen = true;
    attention.demandsAttention = true;
    const Case cases[] = {
        {0, {}},
        {1u << 0, active},
        {(1u << 1) | (1u << 2), minimizedMaximized},
        {(1u << 12) | (1u << 6) | (1u << 4), panel},
        {(1u << 3) | (1u << 7), attention},
        {(1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 13) | (1u << 19) | (1u << 31), {}}, // abilities and unknown bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(plasma_window_events::states(c.flags), c.expected) << std::hex << c.flags;
}

TEST(PlasmaWindowEventsTest, FramesAndPidsOutsideTheirRangesAreRefused)
{
    EXPECT_EQ(plasma_window_events::geometry(10, -20, 640, 480), QRect(10, -20, 640, 480));
    EXPECT_EQ(plasma_window_events::geometry(0, 0, 0, 480), std::nullopt);
    EXPECT_EQ(plasma_window_events::geometry(0, 0, 640, 0), std::nullopt);
    EXPECT_EQ(plasma_window_events::geometry(0, 0, 0xFFFFFFFFu, 10), std::nullopt) << "no wrap to a negative int";
    EXPECT_EQ(plasma_window_events::geometry(0, 0, 65537, 10), std::nullopt);
    EXPECT_EQ(plasma_window_events::geometry(std::numeric_limits<qint32>::min(), 0, 10, 10), std::nullopt);
    EXPECT_EQ(plasma_window_events::geometry(65536, -65536, 65536, 65536), QRect(65536, -65536, 65536, 65536));
    EXPECT_EQ(plasma_window_events::pid(0), std::nullopt);
    EXPECT_EQ(plasma_window_events::pid(1), std::optional<qint32>(1));
    EXPECT_EQ(plasma_window_events::pid(4194304), std::optional<qint32>(4194304));
    EXPECT_EQ(plasma_window_events::pid(4194305), std::nullopt);
    EXPECT_EQ(plasma_window_events::pid(0xFFFFFFFFu), std::nullopt) << "no negative pid";

    // A refused value clears what was told before rather than keeping a stale one.
    WaylandToplevelChanges changes;
    changes.geometry(0, 0, 100, 100);
    changes.pid(42);
    ASSERT_TRUE(changes.done());
    EXPECT_EQ(changes.current().geometry, QRect(0, 0, 100, 100));
    EXPECT_EQ(changes.current().pid, 42);
    changes.geometry(0, 0, 0, 100);
    changes.pid(0xFFFFFFFFu);
    ASSERT_TRUE(changes.done());
    EXPECT_TRUE(changes.current().geometry.isEmpty());
    EXPECT_EQ(changes.current().pid, 0);
}

TEST(PlasmaWindowEventsTest, DesktopsAreKeptOnceEachWithinTheirBound)
{
    WaylandToplevelChanges changes;
    changes.enterDesktop("one");
    changes.enterDesktop("two");
    changes.enterDesktop("one");
    changes.enterDesktop("");
    changes.enterDesktop(nullptr);
    ASSERT_TRUE(changes.done());
    EXPECT_EQ(changes.current().desktops, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    changes.leaveDesktop("one");
    changes.leaveDesktop("never entered");
    ASSERT_TRUE(changes.done());
    EXPECT_EQ(changes.current().desktops, QStringList{QStringLiteral("two")});
    for (int i = 0; i < 3 * plasma_window_events::maximumDesktops; ++i)
        changes.enterDesktop(QByteArray::number(i).constData());
    (void)changes.done();
    EXPECT_EQ(changes.current().desktops.size(), plasma_window_events::maximumDesktops);
    const QByteArray longId(plasma_window_events::maximumDesktopIdBytes * 2, 'd');
    WaylandToplevelChanges cut;
    cut.enterDesktop(longId.constData());
    (void)cut.done();
    EXPECT_EQ(cut.current().desktops.value(0).size(), plasma_window_events::maximumDesktopIdBytes);
}

TEST(PlasmaWindowEventsTest, XWaylandWindowsPairByPidWhereBothAreKnown)
{
    const auto toplevelOf = [](quint32 number, const char* title, const char* appId, qint32 pid) {
        WaylandToplevel toplevel;
        toplevel.number = number;
        toplevel.record.title = QString::fromUtf8(title);
        toplevel.record.appId = QString::fromUtf8(appId);
        toplevel.record.pid = pid;
        return toplevel;
    };
    const auto windowOf = [](quint32 id, const char* title, const char* className, qint32 pid) {
        X11ClientWindow window;
        window.id = id;
        window.title = QString::fromUtf8(title);
        window.className = QString::fromUtf8(className);
        window.instanceName = QString::fromUtf8(className).toLower();
        window.pid = pid;
        return window;
    };
    // Plasma names an X11 window by its desktop entry ("org.example.XTerm"), not its class: the
    // pid pairs it; another process's window of the same title stays native.
    const QList<WaylandToplevel> toplevels{toplevelOf(0x80000001, "shell", "org.example.XTerm", 200),
                                           toplevelOf(0x80000002, "shell", "org.example.Term", 100)};
    const QList<X11ClientWindow> windows{windowOf(0x400001, "shell", "ExampleX", 100)};
    const auto matched = wayland_desktop::matchXWayland(toplevels, windows);
    EXPECT_EQ(matched, (QHash<quint32, quint32>{{0x400001, 0x80000002}}));
    // Without pids the old rule holds: the class names it.
    const QList<WaylandToplevel> unnamed{toplevelOf(0x80000003, "shell", "examplex", 0)};
    EXPECT_EQ(wayland_desktop::matchXWayland(unnamed, windows), (QHash<quint32, quint32>{{0x400001, 0x80000003}}));
}

TEST(PlasmaWindowEventsTest, AWindowsSpaceIsItsFirstDesktopsPlace)
{
    WaylandDesktopSnapshot snapshot;
    EXPECT_EQ(WaylandWindowServer::spaceOf(snapshot, {}), WaylandWindowServer::onlySpace) << "no desktops: one Space";
    EXPECT_EQ(WaylandWindowServer::currentSpaceOf(snapshot), WaylandWindowServer::onlySpace);
    snapshot.desktops = {{QStringLiteral("a"), QStringLiteral("One"), 0, false}, {QStringLiteral("b"), QStringLiteral("Two"), 1, true}};
    EXPECT_EQ(WaylandWindowServer::spaceOf(snapshot, {QStringLiteral("b")}), 2u);
    EXPECT_EQ(WaylandWindowServer::spaceOf(snapshot, {QStringLiteral("gone"), QStringLiteral("a")}), 1u);
    EXPECT_EQ(WaylandWindowServer::spaceOf(snapshot, {}), 0u) << "on every desktop";
    EXPECT_EQ(WaylandWindowServer::spaceOf(snapshot, {QStringLiteral("gone")}), 0u);
    EXPECT_EQ(WaylandWindowServer::currentSpaceOf(snapshot), 2u);
}

TEST(PlasmaWindowEventsTest, KWinsPictureAnswersAreCheckedBeforeThePipeIsRead)
{
    const auto answer = [](QVariant type, QVariant width, QVariant height, QVariant stride, QVariant format) {
        QVariantMap map;
        for (const auto& [key, value] : {std::pair{"type", type}, std::pair{"width", width}, std::pair{"height", height},
                                         std::pair{"stride", stride}, std::pair{"format", format}})
            if (value.isValid())
                map.insert(QString::fromLatin1(key), value);
        return map;
    };
    const QVariant raw(QStringLiteral("raw"));
    struct Case {
        const char* name;
        QVariantMap answer;
        qint64 bytes; // -1: refused
    };
    const Case cases[] = {
        {"ARGB32", answer(raw, 640u, 480u, 2560u, 5u), 2560 * 480},
        {"padded rows, premultiplied RGBA", answer(raw, 640u, 480u, 2688u, 18u), 2688 * 480},
        {"a PNG answer", answer(QStringLiteral("png"), 640u, 480u, 2560u, 5u), -1},
        {"type not a string", answer(1u, 640u, 480u, 2560u, 5u), -1},
        {"no stride", answer(raw, 640u, 480u, QVariant(), 5u), -1},
        {"rows shorter than the width", answer(raw, 640u, 480u, 2556u, 5u), -1},
        {"three bytes a pixel", answer(raw, 640u, 480u, 1920u, 29u), -1},
        {"a negative width", answer(raw, -640, 480, 2560, 5), -1},
        {"a width in text", answer(raw, QStringLiteral("640"), 480u, 2560u, 5u), -1},
        {"sides past the bound", answer(raw, 16385u, 1u, 65540u, 5u), -1},
        {"a 32-bit overflow", answer(raw, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 5u), -1},
        {"1 GiB", answer(raw, 16384u, 16384u, 65536u, 5u), -1},
        {"a huge stride", answer(raw, 16u, 16u, quint64(1) << 40, 5u), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        const auto layout = kwin_screenshot::layout(c.answer, &why);
        EXPECT_EQ(layout.has_value(), c.bytes >= 0) << why.toStdString();
        if (layout) {
            EXPECT_EQ(layout->bytes, c.bytes);
            EXPECT_EQ(layout->width, 640);
            EXPECT_EQ(layout->height, 480);
        } else {
            EXPECT_FALSE(why.isEmpty());
        }
    }
    EXPECT_FALSE(kwin_screenshot::refusalText(QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized")).isEmpty());
    EXPECT_TRUE(kwin_screenshot::refusalText(QStringLiteral("org.kde.KWin.ScreenShot2.Error.InvalidWindow")).isEmpty());
}

} // namespace
