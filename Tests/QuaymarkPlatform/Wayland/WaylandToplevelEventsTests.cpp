// The decoding of what a compositor sends about toplevels (texts, state arrays, screencopy buffer
// offers), the pairing of XWayland toplevels with X11 windows, and native applications by app id.
#include "Wayland/WaylandDesktop.hpp"
#include "Wayland/WaylandToplevelEvents.hpp"
#include "Wayland/WaylandWorkspace.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace quaymark::platform;

namespace {

TEST(WaylandToplevelEventsTest, StateArraysDecodeOnlyWholeWordsWithinTheBound)
{
    struct Case {
        QList<quint32> words;
        std::size_t cut; // bytes taken off the end
        std::optional<WaylandToplevelStates> expected;
    };
    const Case cases[] = {
        {{}, 0, WaylandToplevelStates{}},
        {{0}, 0, WaylandToplevelStates{true, false, false, false}},
        {{1, 2}, 0, WaylandToplevelStates{false, true, true, false}},
        {{3, 99, 0xFFFFFFFF}, 0, WaylandToplevelStates{false, false, false, true}}, // unknown values left out
        {{2, 2, 2}, 0, WaylandToplevelStates{false, false, true, false}},
        {{2, 3}, 1, std::nullopt}, // no whole number of words
        {{2, 3}, 3, std::nullopt},
        {QList<quint32>(65, 2), 0, std::nullopt}, // past the bound
        {QList<quint32>(64, 3), 0, WaylandToplevelStates{false, false, false, true}},
    };
    for (const Case& c : cases) {
        const std::size_t size = std::size_t(c.words.size()) * sizeof(quint32) - c.cut;
        EXPECT_EQ(wayland_toplevel_events::states(c.words.constData(), size), c.expected) << c.words.size() << " " << c.cut;
    }
    EXPECT_EQ(wayland_toplevel_events::states(nullptr, 4), std::nullopt) << "a size without data";
}

TEST(WaylandToplevelEventsTest, TextsAreCutOnACharacterAndLoseControlCharacters)
{
    EXPECT_EQ(wayland_toplevel_events::text(nullptr, 16), QString());
    EXPECT_EQ(wayland_toplevel_events::text("foot", 16), QStringLiteral("foot"));
    EXPECT_EQ(wayland_toplevel_events::text("a\tb\x1b[31mc\x7f", 64), QStringLiteral("ab[31mc"));
    // "ééé" is six bytes: a bound of five keeps two whole characters.
    EXPECT_EQ(wayland_toplevel_events::text("\xc3\xa9\xc3\xa9\xc3\xa9", 5), QStringLiteral("éé"));
    EXPECT_EQ(wayland_toplevel_events::text("\xc3\xa9\xc3\xa9\xc3\xa9", 4), QStringLiteral("éé"));
    // A broken sequence becomes the replacement character, not a crash or a lost rest.
    EXPECT_EQ(wayland_toplevel_events::text("a\xff" "b", 16), QStringLiteral("a\uFFFDb"));
    const QByteArray longTitle(wayland_toplevel_events::maximumTitleBytes * 2, 'x');
    WaylandToplevelChanges changes;
    changes.title(longTitle.constData());
    changes.appId(QByteArray(wayland_toplevel_events::maximumAppIdBytes + 10, 'y').constData());
    ASSERT_TRUE(changes.done());
    EXPECT_EQ(changes.current().title.size(), wayland_toplevel_events::maximumTitleBytes);
    EXPECT_EQ(changes.current().appId.size(), wayland_toplevel_events::maximumAppIdBytes);
}

TEST(WaylandToplevelEventsTest, ChangesShowOnlyOnDoneAndABadStateArrayKeepsTheLastStates)
{
    WaylandToplevelChanges changes;
    changes.title("one");
    const quint32 activated[] = {2};
    ASSERT_TRUE(changes.states(activated, sizeof(activated)));
    EXPECT_FALSE(changes.hasBeenDone());
    EXPECT_TRUE(changes.done());
    EXPECT_EQ(changes.current().title, QStringLiteral("one"));
    EXPECT_TRUE(changes.current().states.activated);
    EXPECT_FALSE(changes.done()) << "nothing changed";
    changes.title("two");
    EXPECT_EQ(changes.current().title, QStringLiteral("one")) << "not before done";
    EXPECT_FALSE(changes.states(activated, 3));
    EXPECT_TRUE(changes.done());
    EXPECT_TRUE(changes.current().states.activated);
    for (quint32 output = 1; output <= 40; ++output)
        changes.enterOutput(output);
    changes.enterOutput(1);
    changes.leaveOutput(2);
    EXPECT_TRUE(changes.done());
    EXPECT_EQ(changes.current().outputs.size(), wayland_toplevel_events::maximumOutputs - 1);
    EXPECT_FALSE(changes.current().outputs.contains(2));
    // A record whose outputs all left equals one that never had any (a fuzz finding under UBSan).
    WaylandToplevelChanges emptied;
    emptied.enterOutput(7);
    emptied.leaveOutput(7);
    EXPECT_TRUE(emptied.done());
    EXPECT_EQ(emptied.current(), WaylandToplevelRecord{});
}

TEST(WaylandToplevelEventsTest, ScreencopyBuffersAreCheckedBeforeTheyAreMade)
{
    using wayland_screencopy::layout;
    struct Case {
        quint32 format, width, height, stride;
        bool accepted;
    };
    const Case cases[] = {
        {wayland_screencopy::xrgb8888, 1280, 800, 5120, true},
        {wayland_screencopy::argb8888, 1, 1, 4, true},
        {wayland_screencopy::xbgr8888, 1280, 800, 5184, true}, // padded rows
        {wayland_screencopy::xrgb8888, 1280, 800, 5116, false}, // shorter than a row
        {wayland_screencopy::xrgb8888, 0, 800, 5120, false},
        {wayland_screencopy::xrgb8888, 16385, 1, 65540, false},
        {wayland_screencopy::xrgb8888, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false}, // overflows 32 bits
        {wayland_screencopy::xrgb8888, 16384, 16384, 65536, false}, // 1 GiB
        {0x3231564e /* NV12 */, 1280, 800, 1280, false},
    };
    for (const Case& c : cases) {
        const auto made = layout(c.format, c.width, c.height, c.stride);
        EXPECT_EQ(made.has_value(), c.accepted) << c.width << "x" << c.height << " stride " << c.stride;
        if (made) {
            EXPECT_EQ(made->bytes, qint64(c.stride) * qint64(c.height));
        }
    }
}

WaylandToplevel toplevel(quint32 number, const char* appId, const char* title)
{
    WaylandToplevel made;
    made.number = number;
    made.record.appId = QString::fromUtf8(appId);
    made.record.title = QString::fromUtf8(title);
    return made;
}

X11ClientWindow x11Window(quint32 id, const char* instance, const char* className, const char* title)
{
    X11ClientWindow made;
    made.id = id;
    made.instanceName = QString::fromUtf8(instance);
    made.className = QString::fromUtf8(className);
    made.title = QString::fromUtf8(title);
    return made;
}

TEST(WaylandDesktopTest, XWaylandToplevelsPairWithTheirX11WindowsOnce)
{
    const quint32 bit = WaylandToplevelList::numberBit;
    const QList<WaylandToplevel> toplevels{
        toplevel(bit | 1, "foot", "shell"),       // native
        toplevel(bit | 2, "XTerm", "shell"),      // xterm by class
        toplevel(bit | 3, "xterm", "shell"),      // a second xterm, same title
        toplevel(bit | 4, "", "Untitled X"),      // a compositor that gives no app id
        toplevel(bit | 5, "painter", "Canvas"),   // by instance, another case
        toplevel(bit | 6, "XTerm", "other"),      // no X11 window has this title
    };
    const QList<X11ClientWindow> windows{
        x11Window(0x400001, "xterm", "XTerm", "shell"),
        x11Window(0x400002, "xterm", "XTerm", "shell"),
        x11Window(0x400003, "app", "App", "Untitled X"),
        x11Window(0x400004, "Painter", "PaintMain", "Canvas"),
        x11Window(0x400005, "lonely", "Lonely", "not listed"),
    };
    const QHash<quint32, quint32> matched = wayland_desktop::matchXWayland(toplevels, windows);
    const QHash<quint32, quint32> expected{{0x400001, bit | 2}, {0x400002, bit | 3}, {0x400003, bit | 4}, {0x400004, bit | 5}};
    EXPECT_EQ(matched, expected);

    // Two windows of one class: each pairs with the toplevel of its own title, whichever comes first.
    const QList<WaylandToplevel> twoTerminals{toplevel(bit | 7, "XTerm", "build"), toplevel(bit | 8, "XTerm", "logs")};
    const QList<X11ClientWindow> twoWindows{x11Window(0x500001, "xterm", "XTerm", "logs"), x11Window(0x500002, "xterm", "XTerm", "build")};
    const QHash<quint32, quint32> byTitle{{0x500001, bit | 8}, {0x500002, bit | 7}};
    EXPECT_EQ(wayland_desktop::matchXWayland(twoTerminals, twoWindows), byTitle);
}

TEST(WaylandDesktopTest, OnlyOtherProgramsTaskBarToplevelsAreListedAsNative)
{
    constexpr qint32 ownPid = 4242;
    const QStringList ownAppIds{QStringLiteral("quaymark")};
    const auto made = [](const char* appId, qint32 pid, bool skipTaskbar) {
        WaylandToplevel t = toplevel(WaylandToplevelList::numberBit | 1, appId, "window");
        t.record.pid = pid;
        t.record.states.skipTaskbar = skipTaskbar;
        return t;
    };
    struct Case {
        WaylandToplevel toplevel;
        bool isXWayland;
        bool listed;
    };
    const Case cases[] = {
        {made("foot", 0, false), false, true},
        {made("foot", 77, false), false, true},
        {made("foot", 0, false), true, false},       // XWayland's: listed as its X11 window
        {made("quaymark", 0, false), false, false},  // this program's own by app id
        {made("", ownPid, false), false, false},     // by its pid
        {made("", 0, false), false, true},           // no app id, no pid: another's
        {made("plasmashell", 0, true), false, false}, // kept off task bars
        {made("foot", 77, true), false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wayland_desktop::listsAsNative(c.toplevel, c.isXWayland, ownAppIds, ownPid), c.listed)
            << c.toplevel.record.appId.toStdString() << " pid " << c.toplevel.record.pid << " skip " << c.toplevel.record.states.skipTaskbar
            << " xwayland " << c.isXWayland;
}

TEST(WaylandDesktopTest, ANativeApplicationWithoutAnEntryTriesTheThemesNamesOfItsAppIdThenTheGenericIcon)
{
    struct Case {
        const char* compositorIcon;
        const char* appId;
        QStringList names;
    };
    const QString generic = QStringLiteral("application-x-executable");
    const Case cases[] = {
        {"", "org.gnome.TextEditor", {"org.gnome.TextEditor", "org.gnome.texteditor", "TextEditor", "texteditor", generic}},
        {"accessories-text-editor", "org.gnome.TextEditor",
         {"accessories-text-editor", "org.gnome.TextEditor", "org.gnome.texteditor", "TextEditor", "texteditor", generic}},
        {"/opt/app/icon.png", "foot", {"foot", generic}}, // a path is no theme name
        {"", "Gimp", {"Gimp", "gimp", generic}},
        {"", "", {generic}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaylandWorkspace::themeIconNamesFor(QString::fromUtf8(c.compositorIcon), QString::fromUtf8(c.appId)).join(u','),
                  c.names.join(u','))
            << c.appId;
}

TEST(WaylandDesktopTest, NativeApplicationsAreGroupedByAppIdAndNamedByTheirEntries)
{
    X11DesktopEntry terminal;
    terminal.id = QStringLiteral("org.example.Term.desktop");
    terminal.path = QStringLiteral("/usr/share/applications/org.example.Term.desktop");
    terminal.name = QStringLiteral("Example Terminal");
    const X11DesktopEntryIndex entries(QList<X11DesktopEntry>{terminal});
    WaylandDesktopSnapshot snapshot;
    const qint32 termPid = wayland_desktop::nativePidBase;
    const qint32 otherPid = wayland_desktop::nativePidBase + 1;
    snapshot.windows = {
        {0x80000001, termPid, QStringLiteral("org.example.Term"), QStringLiteral("one"), {}, {}},
        {0x80000002, otherPid, QStringLiteral("unknown.App"), QStringLiteral("window"), {false, true, false, false}, {}},
        {0x80000003, termPid, QStringLiteral("org.example.Term"), QStringLiteral("two"), {false, true, false, false}, {}},
    };
    snapshot.activeToplevel = 0x80000003;
    const QList<RunningApplication> applications = WaylandWorkspace::nativeApplications(snapshot, entries);
    ASSERT_EQ(applications.size(), 2);
    EXPECT_EQ(applications[0].pid, termPid);
    EXPECT_EQ(applications[0].name, QStringLiteral("Example Terminal"));
    EXPECT_EQ(applications[0].bundleIdentifier, QStringLiteral("org.example.Term"));
    EXPECT_EQ(applications[0].bundlePath, terminal.path);
    EXPECT_TRUE(applications[0].isActive);
    EXPECT_FALSE(applications[0].isHidden) << "one of its two windows shows";
    EXPECT_EQ(applications[1].name, QStringLiteral("unknown.App")) << "no entry: the app id";
    EXPECT_FALSE(applications[1].isActive);
    EXPECT_TRUE(applications[1].isHidden) << "its only window is minimised";
}

} // namespace
