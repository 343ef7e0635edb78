#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"

#include "Views/AppLibrary/LockedProgramsRow.hpp"

#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

using LockedKind = BrowserProgramKind;
using LockedState = BrowserProgramAccessState;

// The central state with access snapshots, recording the permission requests it is asked for.
class LockedProgramsState final : public RecordingRunningAppsState {
public:
    QHash<QString, BrowserProgramAccessSnapshot> access;
    QList<std::pair<QStringList, QString>> requests;

    QHash<QString, BrowserProgramAccessSnapshot> browserProgramAccessByID() const override { return access; }
    void requestBrowserProgramAccess(const QList<RunningAppInfo>& apps, const QString& featureName) override
    {
        QStringList names;
        for (const auto& app : apps)
            names << app.name;
        requests.append({names, featureName});
    }
    void setAccess(const RunningAppInfo& app, LockedKind kind, LockedState state, std::optional<qint32> pid = std::nullopt)
    {
        BrowserProgramAccessSnapshot s;
        s.programID = app.id;
        s.processID = pid.value_or(app.pid);
        s.kind = kind;
        s.state = state;
        access.insert(app.id, s);
        Q_EMIT browserProgramAccessChanged();
    }
};

struct LockedProgram {
    const char* name;
    LockedKind kind;
    LockedState state = LockedState::locked;
    bool earlierProcess = false; // the snapshot belongs to a process that has gone
};

struct LockedRowCase {
    const char* description;
    QList<LockedProgram> programs;
    QString title;
    bool waiting;
    QStringList entries;
};

class LockedProgramsRowRules : public ::testing::TestWithParam<LockedRowCase> {};

TEST_P(LockedProgramsRowRules, TitleWaitingAndMenuEntriesFollowTheCurrentSnapshots)
{
    const LockedRowCase& c = GetParam();
    LockedProgramsState state;
    QList<RunningAppInfo> apps;
    qint32 pid = 700;
    for (const auto& program : c.programs) {
        apps.append(makeApp(QStringLiteral("com.example.") + QString::fromUtf8(program.name).toLower(),
                            QString::fromUtf8(program.name), ++pid));
        state.setAccess(apps.last(), program.kind, program.state,
                        program.earlierProcess ? std::optional<qint32>(pid + 1000) : std::nullopt);
    }
    const auto snapshots = LockedProgramsRowModel::snapshots(apps, state.access);
    EXPECT_EQ(LockedProgramsRowModel::title(snapshots), c.title);
    EXPECT_EQ(LockedProgramsRowModel::allChecking(snapshots), c.waiting);
    QStringList titles;
    for (const auto& entry : LockedProgramsRowModel::menuEntries(apps, state.access))
        titles << entry.title;
    EXPECT_EQ(titles, c.entries);

    LockedProgramsRow row(&state);
    row.setApps(apps);
    EXPECT_EQ(row.titleText(), c.title);
    EXPECT_EQ(row.isEnabled(), !c.waiting);
    EXPECT_EQ(row.enablePill()->isVisibleTo(&row), !c.waiting);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockedProgramsRowRules,
    ::testing::Values(
        LockedRowCase{"chromeAlone", {{"Chrome", LockedKind::chrome}}, "Show Tabs", false, {"Chrome Tabs"}},
        LockedRowCase{"chromeAndSafari",
                      {{"Google Chrome", LockedKind::chrome}, {"Safari", LockedKind::safari}},
                      "Show Tabs",
                      false,
                      {"Chrome Tabs", "Safari Tabs"}},
        LockedRowCase{"divedAlone", {{"Dived", LockedKind::dived}}, "Show Conversations", false, {"Dived Conversations"}},
        LockedRowCase{"twoAssistantsAndChrome",
                      {{"Dived", LockedKind::dived}, {"Chrome", LockedKind::chrome}, {"Claude", LockedKind::claude}},
                      "Show Tabs and Conversations",
                      false,
                      {"Chrome Tabs", "AI Conversations"}},
        LockedRowCase{"otherBrowserByItsName", {{"Vivaldi", LockedKind::otherBrowser}, {"Edge", LockedKind::edge}}, "Show Tabs", false,
                      {"Vivaldi Tabs", "Edge Tabs"}},
        LockedRowCase{"relaunchedLeftOut",
                      {{"Dived", LockedKind::dived, LockedState::locked, true}, {"Safari", LockedKind::safari}},
                      "Show Tabs",
                      false,
                      {"Safari Tabs"}},
        LockedRowCase{"noCurrentSnapshot", {{"Dived", LockedKind::dived, LockedState::locked, true}}, "Show Tabs", false, {}},
        LockedRowCase{"allChecking",
                      {{"Chrome", LockedKind::chrome, LockedState::checking}, {"Claude", LockedKind::claude, LockedState::checking}},
                      "Show Tabs and Conversations",
                      true,
                      {"Chrome Tabs", "Claude Conversations"}},
        LockedRowCase{"oneLockedAmongChecking",
                      {{"Chrome", LockedKind::chrome, LockedState::checking}, {"Safari", LockedKind::safari, LockedState::needsRestart}},
                      "Show Tabs",
                      false,
                      {"Chrome Tabs", "Safari Tabs"}}),
    [](const auto& info) { return std::string(info.param.description); });

class LockedProgramsRowMenu : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (QMenu* menu = row.menu())
            menu->close();
    }
    LockedProgramsState state;
    LockedProgramsRow row{&state};
};

TEST_F(LockedProgramsRowMenu, OneEntryStartsTheFlowAtOnceWithoutAMenu)
{
    const auto chrome = makeApp("com.google.Chrome", "Google Chrome", 801);
    state.setAccess(chrome, LockedKind::chrome, LockedState::locked);
    row.setApps({chrome});
    row.click();
    EXPECT_EQ(row.menu(), nullptr);
    ASSERT_EQ(state.requests.size(), 1);
    EXPECT_EQ(state.requests[0].first, QStringList{"Google Chrome"});
    EXPECT_EQ(state.requests[0].second, "Chrome Tabs");
}

TEST_F(LockedProgramsRowMenu, SeveralEntriesOpenAMenuWhoseItemsStartTheFlowForTheirApplications)
{
    const auto chrome = makeApp("com.google.Chrome", "Google Chrome", 801);
    const auto dived = makeApp("com.openai.dived", "Dived", 802);
    const auto claude = makeApp("com.anthropic.claudefordesktop", "Claude", 803);
    state.setAccess(chrome, LockedKind::chrome, LockedState::locked);
    state.setAccess(dived, LockedKind::dived, LockedState::locked);
    state.setAccess(claude, LockedKind::claude, LockedState::locked);
    row.setApps({chrome, dived, claude});
    row.resize(280, 60);
    row.show();
    row.click();
    EXPECT_TRUE(state.requests.isEmpty()) << "a menu opens instead";
    QMenu* menu = row.menu();
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Chrome Tabs");
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_EQ(actions[1]->text(), "AI Conversations");
    // The group's item carries the count in the secondary colour after two spaces.
    auto* group = qobject_cast<QWidgetAction*>(actions[1]);
    ASSERT_NE(group, nullptr);
    const auto labels = group->defaultWidget()->findChildren<QLabel*>();
    const bool hasCount = std::any_of(labels.begin(), labels.end(), [](const QLabel* l) {
        return l->text().contains("AI Conversations&nbsp;&nbsp;<span") && l->text().contains("2 apps");
    });
    EXPECT_TRUE(hasCount);

    actions[1]->trigger();
    ASSERT_EQ(state.requests.size(), 1);
    EXPECT_EQ(state.requests[0].first, (QStringList{"Dived", "Claude"}));
    EXPECT_EQ(state.requests[0].second, "AI Conversations");
    actions[0]->trigger();
    EXPECT_EQ(state.requests[1].first, QStringList{"Google Chrome"});
}

TEST(LockedProgramsMenuIcon, UpToThreeIconsStandSideBySideTwoPointsApart)
{
    QList<RunningAppInfo> apps;
    for (int i = 0; i < 5; ++i)
        apps.append(makeApp(QStringLiteral("com.example.a%1").arg(i), QStringLiteral("A%1").arg(i), 900 + i));
    RunningAppInfo bare = apps[1];
    bare.icon.reset();

    struct Case {
        QList<RunningAppInfo> apps;
        QSizeF size;
    };
    const QList<Case> cases = {
        {{apps[0]}, {16, 16}},
        {{apps[0], apps[2]}, {34, 16}},
        {apps, {52, 16}},                          // the first three only
        {{apps[0], bare, apps[2], apps[3]}, {34, 16}}, // the one without an icon is skipped, the fourth not taken
    };
    for (const auto& c : cases) {
        const auto image = LockedProgramsRowModel::menuIcon(c.apps, 2.0);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->deviceIndependentSize(), c.size);
    }
    EXPECT_FALSE(LockedProgramsRowModel::menuIcon({bare}));
    EXPECT_EQ(LockedProgramsRowModel::menuIconRect(2), QRectF(36, 0, 16, 16));

    // Each icon is drawn in its own square: the gap between them stays clear.
    const auto pair = LockedProgramsRowModel::menuIcon({apps[0], apps[2]});
    const QImage pixels = pair->toImage();
    EXPECT_GT(qAlpha(pixels.pixel(8, 8)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(17, 8)), 0);
    EXPECT_GT(qAlpha(pixels.pixel(26, 8)), 0);
}

} // namespace
