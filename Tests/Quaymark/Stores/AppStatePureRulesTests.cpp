#include "Stores/Browsers/BrowserTabInteractionFilter.hpp"
#include "Stores/Browsers/BrowserTabLoadingMarks.hpp"
#include "Stores/Volumes/MountedVolumeSignature.hpp"
#include "Stores/NowPlaying/NowPlayingText.hpp"
#include "Stores/Apps/RunningAppProcessList.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace quaymark;

namespace {

using Process = RunningAppProcessList::Process;

Process process(qint32 pid, std::optional<QString> bundleID, std::optional<QString> path, std::optional<QString> name)
{
    return Process{pid, std::move(bundleID), std::move(path), std::move(name)};
}

} // namespace

TEST(AppStateProcessList, KeysFollowTheAppIDRules)
{
    const QList<Process> processes = {
        process(10, QStringLiteral("com.apple.Safari"), QStringLiteral("/Applications/Safari.app"), QStringLiteral("Safari")),
        process(11, std::nullopt, std::nullopt, QStringLiteral("tool")),
        process(12, QString(), QStringLiteral("/opt/Thing.app"), QStringLiteral("Thing")),
        process(13, QStringLiteral("com.example.nameless"), QStringLiteral("/Applications/N.app"), std::nullopt),
        // A nested bundle that shows its host's name is the host itself; another name counts.
        process(14, QStringLiteral("com.example.host.helper"), QStringLiteral("/Applications/Host.app/Contents/Helper.app"), QStringLiteral("Host")),
        process(15, QStringLiteral("com.example.host"), QStringLiteral("/Applications/Host.app"), QStringLiteral("Host")),
        process(16, QStringLiteral("com.example.host.agent"), QStringLiteral("/Applications/Host.app/Contents/Agent.app"), QStringLiteral("Agent")),
    };
    const QSet<QString> expected = {
        QStringLiteral("bundle:com.apple.Safari"), QStringLiteral("pid:11"), QStringLiteral("path:/opt/Thing.app"),
        QStringLiteral("bundle:com.example.host"), QStringLiteral("bundle:com.example.host.agent"),
    };
    EXPECT_EQ(RunningAppProcessList::processKeys(processes), expected);
    EXPECT_FALSE(RunningAppProcessList::changed(expected, processes));

    QSet<QString> withKept = expected;
    withKept.remove(QStringLiteral("pid:11"));
    EXPECT_TRUE(RunningAppProcessList::changed(withKept, processes));
}

TEST(AppStateProcessList, FirstBundleOfAPathNamesTheHost)
{
    // Two processes of one host path: the first one's name decides whether nested bundles hide.
    const QList<Process> processes = {
        process(1, QStringLiteral("a.host"), QStringLiteral("/A.app"), QStringLiteral("First")),
        process(2, QStringLiteral("a.host"), QStringLiteral("/A.app"), QStringLiteral("Second")),
        process(3, QStringLiteral("a.nested"), QStringLiteral("/A.app/Contents/N.app"), QStringLiteral("Second")),
    };
    EXPECT_TRUE(RunningAppProcessList::processKeys(processes).contains(QStringLiteral("bundle:a.nested")));
}

TEST(AppStateLoadingMarks, MarkAppearsAfterContinuousLoading)
{
    const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    const QSet<QString> loading = {QStringLiteral("tab-1")};

    auto first = BrowserTabLoadingMarks::update(loading, {}, t0);
    EXPECT_EQ(first.startedLoading, loading);
    EXPECT_TRUE(first.visible.isEmpty());

    auto half = BrowserTabLoadingMarks::update(loading, first.loadingSince, t0.addMSecs(500));
    EXPECT_TRUE(half.startedLoading.isEmpty());
    EXPECT_TRUE(half.visible.isEmpty());

    auto later = BrowserTabLoadingMarks::update(loading, half.loadingSince, t0.addMSecs(900));
    EXPECT_EQ(later.visible, loading);
    EXPECT_EQ(later.loadingSince.value(QStringLiteral("tab-1")), t0);

    auto stopped = BrowserTabLoadingMarks::update({}, later.loadingSince, t0.addMSecs(1000));
    EXPECT_TRUE(stopped.visible.isEmpty());
    EXPECT_TRUE(stopped.loadingSince.isEmpty());

    // Loading again starts a fresh wait.
    auto again = BrowserTabLoadingMarks::update(loading, stopped.loadingSince, t0.addMSecs(1100));
    EXPECT_EQ(again.startedLoading, loading);
    EXPECT_TRUE(again.visible.isEmpty());
}

TEST(AppStateNowPlayingText, NormalisesForComparison)
{
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("  \uFF33\uFF4F\uFF4E\uFF47\u200B  Caf\u00E9 "), QStringLiteral("song cafe")},
        {QStringLiteral("\u200B\u2060\uFEFF"), QString()},
        // Control characters go before spaces collapse: a tab joins its neighbours.
        {QStringLiteral("A\tB  \u00A0 C"), QStringLiteral("ab c")},
        {QStringLiteral("\u00C5ngstr\u00F6m"), QStringLiteral("angstrom")},
        {QStringLiteral("\u6682\u65E0\u6807\u9898"), QStringLiteral("\u6682\u65E0\u6807\u9898")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NowPlayingText::normalized(c.input), c.expected) << qPrintable(c.input);
}

TEST(AppStateInteractionFilter, OnlyTabShortcutsAndClicksPass)
{
    using platform::GlobalEvent;
    using platform::GlobalEventType;
    namespace Mod = platform::ModifierFlag;
    EXPECT_EQ(BrowserTabInteractionFilter::monitorMask, 33555458u);
    const struct {
        GlobalEvent event;
        bool passes;
    } cases[] = {
        {{GlobalEventType::LeftMouseDown, 0, 0}, true},
        {{GlobalEventType::OtherMouseDown, 0, 0}, true},
        {{GlobalEventType::KeyDown, 13, Mod::Command}, true},            // Command-W
        {{GlobalEventType::KeyDown, 13, Mod::Command | Mod::Shift}, true}, // other modifiers are not looked at
        {{GlobalEventType::KeyDown, 124, Mod::Command}, true},
        {{GlobalEventType::KeyDown, 29, Mod::Command}, true},            // Command-0
        {{GlobalEventType::KeyDown, 0, Mod::Command}, false},            // Command-A
        {{GlobalEventType::KeyDown, 13, 0}, false},                      // plain typing
        {{GlobalEventType::KeyDown, 48, Mod::Control}, true},            // Control-Tab
        {{GlobalEventType::KeyDown, 48, Mod::Command}, false},
        {{GlobalEventType::KeyDown, 17, Mod::Control}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.keyCode);
        EXPECT_EQ(BrowserTabInteractionFilter::passes(c.event), c.passes);
    }
}

TEST(AppStateVolumeSignature, OnlyWhatTheVolumeWidgetShowsCounts)
{
    MountedVolumeInfo base;
    base.id = QStringLiteral("disk4s1");
    base.name = QStringLiteral("USB");
    base.mountURL = QUrl::fromLocalFile(QStringLiteral("/Volumes/USB"));
    base.totalCapacity = 1000;
    base.availableCapacity = 400;
    const MountedVolumeSignature signature(base);
    const struct {
        const char* name;
        std::function<void(MountedVolumeInfo&)> apply;
        bool changes;
    } cases[] = {
        {"mount path", [](MountedVolumeInfo& v) { v.mountURL = QUrl::fromLocalFile(QStringLiteral("/Volumes/USB 1")); }, false},
        {"device", [](MountedVolumeInfo& v) { v.deviceIdentifier = QStringLiteral("disk9"); }, false},
        {"server", [](MountedVolumeInfo& v) { v.serverHost = QStringLiteral("nas.local"); }, false},
        {"unmounted", [](MountedVolumeInfo& v) { v.mountURL.reset(); }, true},
        {"free space", [](MountedVolumeInfo& v) { v.availableCapacity = 300; }, true},
        {"read-only", [](MountedVolumeInfo& v) { v.isReadOnly = true; }, true},
        {"disk image", [](MountedVolumeInfo& v) { v.sourceImageURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.dmg")); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MountedVolumeInfo changed = base;
        c.apply(changed);
        EXPECT_EQ(MountedVolumeSignature(changed) != signature, c.changes);
    }
}
