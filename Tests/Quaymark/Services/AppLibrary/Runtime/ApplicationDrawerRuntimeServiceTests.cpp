#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeService.hpp"

#include "Services/AppLibrary/Runtime/ApplicationDrawerOwnerAppPolicy.hpp"

#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quaymark {
namespace runtime_service_tests {

using namespace runtime_fakes;
using Service = ApplicationDrawerRuntimeService;
using Kind = ApplicationDrawerRuntimeKind;

struct Row {
    QString id;
    Kind kind;
    QList<qint32> pids;
    std::optional<QString> ownerPath;
    QString name;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.id.toStdString() << " kind " << int(row.kind) << " owner " << row.ownerPath.value_or("-").toStdString() << " name "
         << row.name.toStdString() << " pids";
    for (const qint32 pid : row.pids)
        *out << ' ' << pid;
}

class RuntimeSnapshot : public ::testing::Test {
protected:
    FakeRuntimeWorkspace workspace;
    platform::SimulatedProcessRecords records;
    ApplicationDrawerRuntimeEnvironment env = environment(workspace, records);
    QList<LaunchpadAppInfo> library;

    QList<ApplicationDrawerRuntimeItem> items()
    {
        return Service::snapshot(library, library, std::nullopt, workspace.applications, std::nullopt, env);
    }
    QList<Row> rows()
    {
        QList<Row> result;
        for (const ApplicationDrawerRuntimeItem& item : items()) {
            Row row{item.app.id, item.kind, {}, std::nullopt, item.app.name};
            for (const RunningApplication& process : item.runningApplications)
                row.pids.append(process.pid);
            if (item.ownerAppURL)
                row.ownerPath = item.ownerAppURL->toLocalFile();
            EXPECT_EQ(item.ownerName.has_value(), item.ownerAppURL.has_value());
            result.append(row);
        }
        return result;
    }
};

TEST_F(RuntimeSnapshot, ALibraryAppIsAProgramWithAnyRegularProcessElseMenuBar)
{
    library = {libraryApp("Maps", "/usr/share/applications/org.gnome.Maps.desktop", "org.gnome.Maps"),
               libraryApp("Clipboard", "/usr/share/applications/clipboard.desktop", "clipboard")};
    workspace.applications = {process(10, "org.gnome.Maps", library[0].appURL.toLocalFile()),
                              process(11, "org.gnome.Maps", library[0].appURL.toLocalFile(), ActivationPolicy::Accessory),
                              process(12, "clipboard", library[1].appURL.toLocalFile(), ActivationPolicy::Accessory)};
    EXPECT_EQ(rows(), (QList<Row>{{"bundle:org.gnome.Maps", Kind::program, {10, 11}, std::nullopt, "Maps"},
                                  {"bundle:clipboard", Kind::menuBar, {12}, std::nullopt, "Clipboard"}}));
}

TEST_F(RuntimeSnapshot, TwoCopiesOfOneBundleGiveTheFirstOnly)
{
    LaunchpadAppInfo second = libraryApp("Notes 2", "/home/ada/Applications/Notes.app", "com.example.notes");
    second.id = QStringLiteral("path:/home/ada/Applications/Notes.app");
    library = {libraryApp("Notes", "/Applications/Notes.app", "com.example.notes"), second};
    workspace.applications = {process(20, "com.example.notes", "/Applications/Notes.app")};
    EXPECT_EQ(rows(), (QList<Row>{{"bundle:com.example.notes", Kind::program, {20}, std::nullopt, "Notes"}}));
}

TEST_F(RuntimeSnapshot, RunningProgramsOutsideTheLibraryAreGroupedByAppID)
{
    workspace.applications = {process(31, "org.example.Term", "/opt/term/term.desktop", ActivationPolicy::Regular, "Term"),
                              process(30, "org.example.Edit", "/opt/edit/edit.desktop", ActivationPolicy::Regular, " Edit.app "),
                              process(32, "org.example.Term", "/opt/term/term.desktop", ActivationPolicy::Regular, "Term (2)")};
    EXPECT_EQ(rows(), (QList<Row>{{"runtime:bundle:org.example.Edit", Kind::program, {30}, std::nullopt, "Edit"},
                                  {"runtime:bundle:org.example.Term", Kind::program, {31, 32}, std::nullopt, "Term"}}));
}

TEST_F(RuntimeSnapshot, BackgroundProcessesShowOnlyFromUserPlacesAndWithoutNoise)
{
    workspace.applications = {
        process(40, "com.system.agent", "/System/Library/Agent.app", ActivationPolicy::Accessory, "Agent"),
        process(41, "org.example.sync", "/home/ada/tools/Sync.app", ActivationPolicy::Accessory, "Sync"),
        process(42, "org.example.sync.helper", "/home/ada/tools/SyncHelp.app", ActivationPolicy::Accessory, "Sync Helper"),
        process(43, "org.example.mysync", "/home/ada/tools/MySync.app", ActivationPolicy::Accessory, "SyncHelper"),
        process(44, "org.example.gpu", "/home/ada/tools/Render.app", ActivationPolicy::Accessory, "gpu process"),
        process(45, "org.example.daemon", "/usr/libexec/daemon.app", ActivationPolicy::Accessory, "Daemon"),
        process(46, "org.example.tray", "/usr/share/applications/tray.desktop", ActivationPolicy::Accessory, "Tray")};
    EXPECT_EQ(rows(), (QList<Row>{{"runtime:bundle:org.example.mysync", Kind::helper, {43}, std::nullopt, "SyncHelper"},
                                  {"runtime:bundle:org.example.sync", Kind::helper, {41}, std::nullopt, "Sync"},
                                  {"runtime:bundle:org.example.tray", Kind::menuBar, {46}, std::nullopt, "Tray"}}));
}

TEST_F(RuntimeSnapshot, OnlyApplicationBundlesOfLiveProcessesBecomeItems)
{
    workspace.applications = {process(50, "org.example.caps", "/Applications/CAPS.APP"),
                              process(51, "org.example.ext", "/Applications/Notes.app/Contents/PlugIns/Share.appex"),
                              process(52, "org.example.xpc", "/Applications/Notes.app/Contents/XPCServices/Fetch.xpc"),
                              process(53, "", "")};
    const RunningApplication ended = process(54, "org.example.gone", "/Applications/Gone.app");
    const auto extra = Service::extraItems({}, workspace.applications + QList<RunningApplication>{ended}, env);
    ASSERT_EQ(extra.size(), 1);
    EXPECT_EQ(extra[0].app.id, "runtime:bundle:org.example.caps");
}

TEST_F(RuntimeSnapshot, ThisProgramIsAMenuBarExtraUnlessTheLibraryHasIt)
{
    workspace.applications = {process(1000, "org.quaymark.Quaymark", "/home/ada/.local/share/applications/quaymark.desktop",
                                      ActivationPolicy::Accessory, "Quaymark")};
    auto listed = items();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].kind, Kind::menuBar);
    EXPECT_TRUE(Service::isQuaymark(listed[0], env));

    library = {libraryApp("Quaymark", "/home/ada/.local/share/applications/quaymark.desktop", "org.quaymark.Quaymark")};
    EXPECT_TRUE(items().isEmpty());
}

TEST_F(RuntimeSnapshot, ANestedHelperBelongsToTheOutermostApplication)
{
    workspace.applications = {
        process(60, "org.example.agent", "/Applications/Outer.app/Contents/Inner.app/Contents/Library/LoginItems/Agent.app",
                ActivationPolicy::Accessory, "Agent"),
        process(61, "org.example.bar", "/Applications/Bar.app", ActivationPolicy::Accessory, "Bar")};
    EXPECT_EQ(rows(), (QList<Row>{{"runtime:bundle:org.example.agent", Kind::helper, {60}, "/Applications/Outer.app", "Agent"},
                                  {"runtime:bundle:org.example.bar", Kind::menuBar, {61}, std::nullopt, "Bar"}}));
}

TEST_F(RuntimeSnapshot, AHelperStartedByARegularApplicationIsOwnedByIt)
{
    workspace.applications = {process(70, "org.example.editor", "/opt/editor/editor.desktop"),
                              process(71, "org.example.indexer", "/home/ada/tools/Indexer.app", ActivationPolicy::Accessory, "Indexer")};
    records.set(70, {1, 501, std::nullopt});
    records.set(71, {70, 501, std::nullopt});
    env.displayNameAtPath = [](const QString& path) { return path.endsWith("editor.desktop") ? QStringLiteral(" Editor ") : QString(); };
    const auto listed = items();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[1].kind, Kind::helper);
    EXPECT_EQ(listed[1].ownerAppURL, std::optional(QUrl::fromLocalFile("/opt/editor/editor.desktop")));
    EXPECT_EQ(listed[1].ownerName, std::optional<QString>("Editor"));
}

TEST_F(RuntimeSnapshot, AnUpdaterHelperIsNamedAfterTheApplicationItServes)
{
    const QString helperPath = QStringLiteral("/home/ada/.cache/org.example.notes/%1/Updater.app")
                                   .arg(ApplicationDrawerOwnerAppPolicy::updateFrameworkBundleIdentifier);
    workspace.applications = {process(80, ApplicationDrawerOwnerAppPolicy::updaterHelperBundleIdentifier, helperPath,
                                      ActivationPolicy::Accessory, "Updater")};
    workspace.installed.insert("org.example.notes", "/usr/share/applications/org.example.notes.desktop");
    env.displayNameAtPath = [](const QString& path) { return path.endsWith("notes.desktop") ? QStringLiteral("Notes") : QString(); };
    const auto listed = items();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].kind, Kind::helper);
    EXPECT_EQ(listed[0].app.name, "Notes Update Helper");
}

TEST_F(RuntimeSnapshot, ANameOfSpacesFallsBackToTheBundleName)
{
    workspace.applications = {process(90, "org.example.blank", "/opt/Blank Tool.app", ActivationPolicy::Regular, "   ")};
    const auto listed = items();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].app.name, "Blank Tool");
    EXPECT_EQ(listed[0].app.category.id, "other");
    EXPECT_EQ(Service::appIDs(listed[0]), (QSet<QString>{"bundle:org.example.blank", "path:/opt/Blank Tool.app", "pid:90"}));
}

struct KindCase {
    const char* name;
    platform::ActivationPolicy policy;
    const char* bundleIdentifier;
    const char* path;
    std::optional<bool> nested;
    Kind expected;
};

class RuntimeKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(RuntimeKinds, FollowTheFirstRuleThatApplies)
{
    FakeRuntimeWorkspace workspace;
    platform::SimulatedProcessRecords records;
    const auto env = environment(workspace, records);
    const KindCase& row = GetParam();
    EXPECT_EQ(Service::runtimeKind(row.policy, QString::fromUtf8(row.bundleIdentifier), QUrl::fromLocalFile(row.path), row.nested, env),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeKinds,
    ::testing::Values(KindCase{"ownBundle", ActivationPolicy::Prohibited, "org.quaymark.Quaymark", "/opt/x.app", true, Kind::menuBar},
                    KindCase{"regular", ActivationPolicy::Regular, "a", "/Applications/A.app/Contents/B.app", std::nullopt, Kind::program},
                    KindCase{"forced", ActivationPolicy::Accessory, "com.tencent.LemonMonitor", "/opt/x.app", true, Kind::menuBar},
                    KindCase{"nestedFound", ActivationPolicy::Accessory, "a", "/Applications/A.app/Contents/B.app", std::nullopt, Kind::helper},
                    KindCase{"nestedGiven", ActivationPolicy::Accessory, "a", "/Applications/B.app", true, Kind::helper},
                    KindCase{"applications", ActivationPolicy::Accessory, "a", "/Applications/B.app", false, Kind::menuBar},
                    KindCase{"inputMethod", ActivationPolicy::Accessory, "a", "/Library/Input Methods/Pinyin.app", false, Kind::menuBar},
                    KindCase{"homeApplications", ActivationPolicy::Accessory, "a", "/home/ada/Applications/B.app", false, Kind::menuBar},
                    KindCase{"xdg", ActivationPolicy::Accessory, "a", "/usr/share/applications/b.desktop", false, Kind::menuBar},
                    KindCase{"elsewhere", ActivationPolicy::Accessory, "a", "/home/ada/bin/B.app", false, Kind::helper},
                    KindCase{"noIdentifierIsOwn", ActivationPolicy::Accessory, "", "/home/ada/bin/B.app", false, Kind::helper}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

ApplicationDrawerRuntimeItem named(const QString& name, std::optional<QDateTime> launched)
{
    ApplicationDrawerRuntimeItem item;
    item.app.name = name;
    item.launchDate = launched;
    return item;
}

TEST(RuntimeOrder, LatestLaunchFirstThenUndatedByNumericName)
{
    const QDateTime noon(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);
    QList<ApplicationDrawerRuntimeItem> list{named("Tool 10", std::nullopt), named("Old", noon.addSecs(-60)),
                                             named("tool 2", std::nullopt), named("New", noon), named("Same b", noon.addSecs(-60))};
    std::stable_sort(list.begin(), list.end(), Service::sortByRunningTimeThenName);
    QStringList names;
    for (const auto& item : list)
        names.append(item.app.name);
    EXPECT_EQ(names, (QStringList{"New", "Old", "Same b", "tool 2", "Tool 10"}));
}

} // namespace runtime_service_tests
} // namespace quaymark
