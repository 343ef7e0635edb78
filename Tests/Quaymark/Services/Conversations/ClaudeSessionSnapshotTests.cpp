#include "ClaudeSessionTestSupport.hpp"

namespace quaymark {
namespace {

using claudetest::ClaudeHome;

constexpr double claudeHour = 3'600'000;
constexpr double claudeDay = 86'400'000;

QStringList threadIDs(const DivedSidebarProjectInfo& project)
{
    QStringList ids;
    for (const auto& thread : project.threads)
        ids.append(thread.id);
    return ids;
}

QStringList projectIDs(const QList<DivedSidebarProjectInfo>& projects)
{
    QStringList ids;
    for (const auto& project : projects)
        ids.append(project.id);
    return ids;
}

class ClaudeSnapshot : public ClaudeHome {
protected:
    void add(const QString& id, QJsonObject fields = {}) const
    {
        fields.insert("sessionId", id);
        writeSession(fields);
    }
    QList<DivedSidebarProjectInfo> snapshot() const { return service.snapshot(clock.now()); }
};

TEST_F(ClaudeSnapshot, NothingWithoutSessionsOrPreferences)
{
    EXPECT_TRUE(snapshot().isEmpty());
}

TEST_F(ClaudeSnapshot, ConfiguredGroupsShowEmptyWithoutSessions)
{
    writePrefs(QJsonDocument::fromJson(R"({"dframe-group-scopes":{"s":{"groups":[{"id":"g1","name":"Work"},{"id":"g2","name":"Home"}]}}})")
                   .object());
    const auto projects = snapshot();
    ASSERT_EQ(projectIDs(projects), (QStringList{"claude:section:g1", "claude:section:g2"}));
    for (const auto& section : projects) {
        EXPECT_TRUE(section.isCustomSection);
        EXPECT_TRUE(section.showsEmptyState);
        EXPECT_TRUE(section.threads.isEmpty());
        EXPECT_FALSE(section.path);
    }
    EXPECT_EQ(projects[0].name, QStringLiteral("Work"));
}

TEST_F(ClaudeSnapshot, EachSessionLandsInPinnedSectionsOrItsFolder)
{
    const QString scratch = home.filePath(".config/Claude/scratch-workspaces/abc");
    add("a-starred-and-grouped", {{"cwd", "/p"}, {"lastActivityAt", 10}});
    add("b-in-two-groups", {{"cwd", "/p"}, {"lastActivityAt", 20}});
    add("c-plain", {{"cwd", "/p/"}, {"lastActivityAt", 30}});
    add("d-scratch", {{"cwd", scratch}, {"lastActivityAt", 40}});
    add("e-no-folder", {{"lastActivityAt", 50}});
    add("f-archived", {{"cwd", "/p"}, {"isArchived", true}});
    add("g-starred", {{"cwd", "/q"}, {"lastActivityAt", 10}});
    writePrefs(QJsonDocument::fromJson(R"({
        "starred-local-code-sessions":["a-starred-and-grouped","g-starred","f-archived","missing"],
        "dframe-group-scopes":{"s":{"groups":[{"id":"one","name":"One"},{"id":"two","name":"Two"}],
          "order":{"one":["code:b-in-two-groups","code:a-starred-and-grouped","code:missing","code:b-in-two-groups"],
                   "two":["code:b-in-two-groups"]}}}})")
                   .object());
    const auto projects = snapshot();
    ASSERT_EQ(projectIDs(projects), (QStringList{"claude:pinned", "claude:section:one", "claude:section:two", "claude:/p/",
                                                 "claude:tasks"}));
    // Pinned: newest first, equal times in walk order.
    EXPECT_TRUE(projects[0].isPinnedThreads);
    EXPECT_EQ(projects[0].name, QStringLiteral("Pinned"));
    EXPECT_EQ(threadIDs(projects[0]), (QStringList{"a-starred-and-grouped", "g-starred"}));
    EXPECT_EQ(threadIDs(projects[1]), (QStringList{"b-in-two-groups", "b-in-two-groups"}));
    EXPECT_EQ(projects[1].sectionItemOrder, threadIDs(projects[1]));
    EXPECT_EQ(threadIDs(projects[2]), (QStringList{"b-in-two-groups"}));
    EXPECT_EQ(projects[3].name, QStringLiteral("p"));
    EXPECT_EQ(projects[3].path, QStringLiteral("/p/"));
    EXPECT_EQ(threadIDs(projects[3]), (QStringList{"c-plain"}));
    // Scratch workspaces and folder-less sessions share the task project, after the folders
    // although its threads are newer.
    EXPECT_EQ(projects[4].name, QStringLiteral("Task"));
    EXPECT_FALSE(projects[4].path);
    EXPECT_EQ(threadIDs(projects[4]), (QStringList{"e-no-folder", "d-scratch"}));
}

TEST_F(ClaudeSnapshot, TitlesAndDates)
{
    add("a", {{"title", ""}, {"cwd", "/p"}, {"lastActivityAt", 1700000000123.0}});
    add("b", {{"cwd", "/p"}});
    add("c", {{"title", " "}, {"cwd", "/p"}, {"lastActivityAt", 5}});
    const auto projects = snapshot();
    ASSERT_EQ(projects.size(), 1);
    const auto& threads = projects[0].threads;
    ASSERT_EQ(threads.size(), 3);
    EXPECT_EQ(threads[0].title, QStringLiteral("Untitled Task"));
    EXPECT_EQ(threads[0].updatedAt.toMSecsSinceEpoch(), 1700000000123);
    EXPECT_EQ(threads[1].title, QStringLiteral(" "));
    EXPECT_EQ(threads[2].title, QStringLiteral("Untitled Task"));
    EXPECT_EQ(threads[2].updatedAt, QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
    for (const auto& thread : threads) {
        EXPECT_FALSE(thread.isMarkedUnreadInApp);
        EXPECT_FALSE(thread.isChild);
    }
}

struct MarkCase {
    const char* name;
    std::optional<double> edgeAgo;    // lastTurnEdgeAt, milliseconds before now
    std::optional<double> focusedAgo; // lastFocusedAt
    bool summary;                     // postTurnSummaryFor present
    bool focused;                     // the session is the focused one
    std::optional<double> listAgo;    // the unread list's log date; none: no list
    bool listed;
    double viewedAgo; // viewedUntil
    bool running;
    bool unread;
};

const MarkCase markCases[] = {
    {"RecentTurnRuns", claudeHour, std::nullopt, false, false, std::nullopt, false, 0, true, false},
    {"TurnADayAgoStillRuns", claudeDay, std::nullopt, false, false, std::nullopt, false, 0, true, false},
    {"OlderTurnStops", claudeDay + 1, std::nullopt, false, false, std::nullopt, false, 0, false, true},
    {"SummaryStops", claudeHour, std::nullopt, true, false, std::nullopt, false, 0, false, true},
    {"FreshListNotListed", 2 * claudeHour, 3 * claudeHour, true, false, claudeHour, false, 0, false, false},
    {"FreshListListed", 3 * claudeHour, 2 * claudeHour, true, false, claudeHour, true, 0, false, true},
    {"StaleListNewerTurn", claudeHour, 2 * claudeHour, true, false, 3 * claudeHour, false, 0, false, true},
    {"StaleListOlderTurn", claudeHour, 0.5 * claudeHour, true, false, 3 * claudeHour, true, 0, false, false},
    {"FocusedViewedAfterTurn", 2 * claudeHour, 3 * claudeHour, true, true, std::nullopt, false, claudeHour, false, false},
    {"FocusedTurnAfterViewed", 2 * claudeHour, 3 * claudeHour, true, true, std::nullopt, false, 2.5 * claudeHour, false, true},
    {"FocusedIgnoresTheList", 3 * claudeHour, 2 * claudeHour, true, true, claudeHour, true, claudeHour, false, false},
    {"NoTurnNeverUnread", std::nullopt, std::nullopt, true, false, std::nullopt, false, 0, false, false},
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class ClaudeThreadMarks : public ClaudeSnapshot, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(ClaudeThreadMarks, RunningAndUnread)
{
    const MarkCase& c = GetParam();
    QJsonObject fields{{"cwd", "/p"}, {"lastActivityAt", nowMs() - claudeHour}};
    if (c.edgeAgo)
        fields.insert("lastTurnEdgeAt", nowMs() - *c.edgeAgo);
    if (c.focusedAgo)
        fields.insert("lastFocusedAt", nowMs() - *c.focusedAgo);
    if (c.summary)
        fields.insert("postTurnSummaryFor", "turn-1");
    add("b-subject", fields);
    // Another session with the latest focus takes the focus away from the subject.
    if (!c.focused)
        add("a-focus", {{"cwd", "/other"}, {"lastFocusedAt", nowMs()}, {"postTurnSummaryFor", "x"}});
    if (c.listAgo)
        writeUnread(c.listed ? QStringList{"b-subject"} : QStringList{"someone-else"},
                    clock.now().addMSecs(-static_cast<qint64>(*c.listAgo)));
    const auto projects = service.snapshot(clock.now().addMSecs(-static_cast<qint64>(c.viewedAgo)));
    const DivedSidebarThreadInfo* subject = nullptr;
    for (const auto& project : projects) {
        for (const auto& thread : project.threads) {
            if (thread.id == QLatin1String("b-subject"))
                subject = &thread;
        }
    }
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->isRunning, c.running);
    EXPECT_EQ(subject->isUnread, c.unread);
}

INSTANTIATE_TEST_SUITE_P(ClaudeSnapshot, ClaudeThreadMarks, ::testing::ValuesIn(markCases),
                         [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

TEST_F(ClaudeSnapshot, WithoutFocusTimesTheFirstSessionIsFocused)
{
    for (const char* id : {"a", "b"})
        add(id, {{"cwd", "/p"}, {"lastTurnEdgeAt", nowMs() - 2 * claudeHour}, {"postTurnSummaryFor", "x"}});
    const auto projects = service.snapshot(clock.now().addSecs(-3600));
    ASSERT_EQ(projects.size(), 1);
    EXPECT_FALSE(projects[0].threads[0].isUnread); // "a": focused, viewed after its turn
    EXPECT_TRUE(projects[0].threads[1].isUnread);
}

TEST_F(ClaudeSnapshot, FamiliesInsideAProject)
{
    add("r", {{"cwd", "/p"}, {"lastActivityAt", 100}});
    add("c1", {{"cwd", "/p"}, {"lastActivityAt", 300}, {"spawnedFrom", QJsonObject{{"sessionId", "r"}}}});
    add("c2", {{"cwd", "/p"}, {"lastActivityAt", 200}, {"forkedFromSessionId", "r"}});
    add("g", {{"cwd", "/p"}, {"lastActivityAt", 50}, {"forkedFromSessionId", "c1"}});
    add("o", {{"cwd", "/p"}, {"lastActivityAt", 250}});
    add("x-elsewhere", {{"cwd", "/q"}, {"lastActivityAt", 400}, {"forkedFromSessionId", "r"}});
    add("y-of-starred", {{"cwd", "/p"}, {"lastActivityAt", 10}, {"forkedFromSessionId", "z-starred"}});
    add("z-starred", {{"cwd", "/p"}, {"lastActivityAt", 20}});
    writePrefs(QJsonObject{{"starred-local-code-sessions", QJsonArray{"z-starred"}}});
    const auto projects = snapshot();
    ASSERT_EQ(projectIDs(projects), (QStringList{"claude:pinned", "claude:/q", "claude:/p"}));
    const auto& p = projects[2];
    EXPECT_EQ(threadIDs(p), (QStringList{"r", "c1", "c2", "g", "o", "y-of-starred"}));
    QList<bool> children;
    for (const auto& thread : p.threads)
        children.append(thread.isChild);
    EXPECT_EQ(children, (QList<bool>{false, true, true, true, false, false}));
    EXPECT_FALSE(projects[1].threads[0].isChild);
}

TEST(ClaudeSessionFamilies, ParentCyclesEndTheWalk)
{
    ClaudeSessionService::Session a;
    a.sessionId = "a";
    a.parentSessionId = "b";
    a.lastActivityAt = 1;
    ClaudeSessionService::Session b = a;
    b.sessionId = "b";
    b.parentSessionId = "a";
    b.lastActivityAt = 2;
    const auto ordered = ClaudeSessionService::orderedWithChildren({a, b});
    ASSERT_EQ(ordered.size(), 4);
    EXPECT_FALSE(ordered[0].second);
    EXPECT_TRUE(ordered[1].second);
}

TEST_F(ClaudeSnapshot, ProjectsFollowTheStoredOrderByPathSlugOrKind)
{
    const auto folder = [&](const char* name, const char* remote) {
        const QString path = home.filePath(name);
        QDir().mkpath(path);
        if (remote)
            write(path + "/.git/config", QByteArray("[remote \"origin\"]\n\turl = ") + remote + "\n");
        return path;
    };
    const QString a = folder("a", "git@github.com:Owner/Repo.git");
    const QString b = folder("b", nullptr);
    const QString c = folder("c", "https://github.com/else/where");
    const QString d = folder("d", "https://github.com/owner/repo");
    add("s1", {{"cwd", a}, {"lastActivityAt", 1}});
    add("s2", {{"cwd", b}, {"lastActivityAt", 2}});
    add("s3", {{"cwd", c}, {"lastActivityAt", 3}});
    add("s4", {{"cwd", d}, {"lastActivityAt", 4}});
    add("s5", {{"lastActivityAt", 5}});
    writePrefs(QJsonObject{{"code-projects-order.user", QJsonArray{"kind::local", "owner/repo", b}}});
    EXPECT_EQ(projectIDs(snapshot()), (QStringList{"claude:tasks", "claude:" + a, "claude:" + d, "claude:" + b, "claude:" + c}));
}

TEST_F(ClaudeSnapshot, UnorderedProjectsFolderFirstThenNewestFirstThread)
{
    add("a", {{"cwd", "/x"}, {"lastActivityAt", 100}});
    add("b", {{"cwd", "/x"}, {"lastActivityAt", 900}, {"forkedFromSessionId", "a"}});
    add("c", {{"cwd", "/y"}, {"lastActivityAt", 200}});
    add("d", {{"lastActivityAt", 999}});
    // /x's newest member is a child: the family comes first, but the project sorts by its root.
    EXPECT_EQ(projectIDs(snapshot()), (QStringList{"claude:/y", "claude:/x", "claude:tasks"}));
}

} // namespace
} // namespace quaymark
