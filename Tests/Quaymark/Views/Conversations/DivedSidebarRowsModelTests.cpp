#include "Views/Conversations/DivedSidebarRowsModel.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

// The conversation sections' rules: which groups get a header, which are expanded, how many
// threads show, the more and empty rows, the expansion sets and the rows' marks and texts.

namespace quaymark {
namespace {

using Kind = DivedSidebarRow::Kind;

DivedSidebarThreadInfo makeThread(const QString& id, bool unread = false, bool running = false)
{
    DivedSidebarThreadInfo thread;
    thread.id = id;
    thread.title = QStringLiteral("Title ") + id;
    thread.updatedAt = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    thread.isUnread = unread;
    thread.isRunning = running;
    return thread;
}

QList<DivedSidebarThreadInfo> makeThreads(const QString& prefix, int count)
{
    QList<DivedSidebarThreadInfo> threads;
    for (int i = 0; i < count; ++i)
        threads << makeThread(prefix + QString::number(i));
    return threads;
}

DivedSidebarProjectInfo folderProject(const QString& id, int threads, std::optional<QString> section = std::nullopt)
{
    DivedSidebarProjectInfo project;
    project.id = id;
    project.name = QStringLiteral("Project ") + id;
    project.path = QStringLiteral("/home/u/") + id;
    project.threads = makeThreads(id + QStringLiteral("-t"), threads);
    project.sectionID = std::move(section);
    return project;
}

DivedSidebarProjectInfo projectless(const QString& id, int threads)
{
    DivedSidebarProjectInfo project = folderProject(id, threads);
    project.path.reset();
    return project;
}

// A short description of each row: kind, id and indent.
QStringList describe(const QList<DivedSidebarRow>& rows)
{
    QStringList out;
    for (const auto& row : rows) {
        QString text;
        switch (row.kind) {
        case Kind::sectionHeader: text = QStringLiteral("S ") + row.project.id; break;
        case Kind::projectHeader: text = QStringLiteral("P ") + row.project.id; break;
        case Kind::thread: text = (row.isPinned ? QStringLiteral("pin ") : QStringLiteral("T ")) + row.thread.id; break;
        case Kind::empty: text = QStringLiteral("empty ") + row.project.id; break;
        case Kind::more: text = QStringLiteral("more ") + row.project.id; break;
        }
        if (row.indent > 0)
            text += QStringLiteral(" >") + QString::number(row.indent);
        out << text;
    }
    return out;
}

class DivedSidebarRowsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        openStore();
    }
    void openStore()
    {
        expansion.reset();
        store = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        expansion = std::make_unique<DivedSidebarExpansion>(store.get());
    }
    QString stored(const QString& key) const { return store->value(key, QString()); }

    QTemporaryDir dir;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    std::unique_ptr<DivedSidebarExpansion> expansion;
    QHash<QString, int> counts;
};

TEST_F(DivedSidebarRowsFixture, EntriesByKindPinnedSectionMembersAndTopLevelInListOrder)
{
    DivedSidebarProjectInfo pinned = DivedSidebarProjectInfo::pinnedThreads(QStringLiteral("pinned"), makeThreads("p", 7));
    DivedSidebarProjectInfo section;
    section.id = QStringLiteral("travel");
    section.name = QStringLiteral("Travel");
    section.isCustomSection = true;
    section.threads = {makeThread("own1"), makeThread("own2")};
    // "ghost" names nothing, "own2" is left out of the order and is not shown.
    section.sectionItemOrder = {QStringLiteral("own1"), QStringLiteral("ghost"), QStringLiteral("m1")};
    const auto member = folderProject(QStringLiteral("m1"), 1, QStringLiteral("travel"));
    const auto orphan = folderProject(QStringLiteral("orphan"), 1, QStringLiteral("missing-section"));
    const auto top = projectless(QStringLiteral("chat"), 0);

    const auto rows = DivedSidebarRules::rows({pinned, member, section, orphan, top}, *expansion, counts);
    EXPECT_EQ(describe(rows), QStringList({"pin p0", "pin p1", "pin p2", "pin p3", "pin p4", "pin p5", "pin p6",
                                           "S travel", "T own1", "P m1 >24", "T m1-t0 >24", "P chat"}))
        << "all pinned threads without header; members indented inside their section only; a project-less "
           "group without threads and without showsEmptyState shows only its header";
    // Keys stay unique even where thread ids repeat across groups.
    QSet<QString> keys;
    for (const auto& row : rows)
        keys.insert(row.key);
    EXPECT_EQ(keys.size(), rows.size());
}

struct EmptyCase {
    const char* name;
    bool isSection;
    int threads;
    bool showsEmptyState;
    bool memberNamed; // a section with a member project, named (or not) in the item order
    QStringList expected;
};

class DivedSidebarEmptyRows : public DivedSidebarRowsFixture, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(DivedSidebarEmptyRows, EmptyRowRules)
{
    const EmptyCase& c = GetParam();
    QList<DivedSidebarProjectInfo> projects;
    if (c.isSection) {
        DivedSidebarProjectInfo section;
        section.id = QStringLiteral("s");
        section.isCustomSection = true;
        section.showsEmptyState = c.showsEmptyState;
        projects << section;
        if (c.memberNamed || c.threads > 0) {
            projects << folderProject(QStringLiteral("m"), 0, QStringLiteral("s"));
            if (c.memberNamed)
                projects[0].sectionItemOrder = {QStringLiteral("m")};
        }
    } else {
        auto project = folderProject(QStringLiteral("p"), c.threads);
        project.showsEmptyState = c.showsEmptyState;
        projects << project;
    }
    EXPECT_EQ(describe(DivedSidebarRules::rows(projects, *expansion, counts)), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DivedSidebarEmptyRows,
    ::testing::Values(EmptyCase{"project without threads, empty state", false, 0, true, false, {"P p", "empty p"}},
                      EmptyCase{"project without threads, no empty state", false, 0, false, false, {"P p"}},
                      EmptyCase{"section with nothing", true, 0, false, false, {"S s", "empty s"}},
                      EmptyCase{"section whose member is not in the order", true, 1, false, false, {"S s"}},
                      EmptyCase{"section with a named empty member", true, 0, false, true, {"S s", "P m >24"}}),
    [](const ::testing::TestParamInfo<EmptyCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

TEST_F(DivedSidebarRowsFixture, MoreRowRevealsFiveMorePerClickAndCollapsingStartsAgainAtFive)
{
    const auto project = folderProject(QStringLiteral("big"), 12);
    auto threadCount = [&] {
        int n = 0;
        bool more = false;
        for (const auto& row : DivedSidebarRules::rows({project}, *expansion, counts)) {
            n += row.kind == Kind::thread;
            more = more || row.kind == Kind::more;
        }
        return std::pair(n, more);
    };
    EXPECT_EQ(threadCount(), std::pair(5, true));
    DivedSidebarRules::showMore(project, counts);
    EXPECT_EQ(counts.value(project.id), 10);
    EXPECT_EQ(threadCount(), std::pair(10, true));
    DivedSidebarRules::showMore(project, counts);
    EXPECT_EQ(counts.value(project.id), 15);
    EXPECT_EQ(threadCount(), std::pair(12, false));

    EXPECT_FALSE(DivedSidebarRules::showsMoreRow(folderProject(QStringLiteral("five"), 5), {}));
    EXPECT_TRUE(DivedSidebarRules::showsMoreRow(folderProject(QStringLiteral("six"), 6), {}));
}

TEST_F(DivedSidebarRowsFixture, FolderProjectTogglesMoveItsIdBetweenTheTwoSetsAndSurviveARestart)
{
    const auto later = folderProject(QStringLiteral("zeta"), 1);
    const auto earlier = folderProject(QStringLiteral("alpha"), 1);
    EXPECT_TRUE(expansion->isGroupExpanded(later));

    expansion->toggleGroup(later);
    expansion->toggleGroup(earlier);
    EXPECT_FALSE(expansion->isGroupExpanded(later));
    EXPECT_EQ(stored(DivedSidebarExpansion::collapsedProjectIDsKey), QStringLiteral("alpha\nzeta")) << "sorted";
    EXPECT_EQ(stored(DivedSidebarExpansion::expandedProjectIDsKey), QString());

    expansion->toggleGroup(later);
    EXPECT_TRUE(expansion->isGroupExpanded(later));
    EXPECT_EQ(stored(DivedSidebarExpansion::collapsedProjectIDsKey), QStringLiteral("alpha"));
    EXPECT_EQ(stored(DivedSidebarExpansion::expandedProjectIDsKey), QStringLiteral("zeta"));

    ASSERT_TRUE(store->flush());
    openStore();
    EXPECT_FALSE(expansion->isGroupExpanded(earlier));
    EXPECT_TRUE(expansion->isGroupExpanded(later));
    EXPECT_EQ(describe(DivedSidebarRules::rows({earlier, later}, *expansion, counts)),
              QStringList({"P alpha", "P zeta", "T zeta-t0"}));
}

TEST_F(DivedSidebarRowsFixture, AnIdInBothSetsCountsAsExpandedAndTheNextToggleLeavesItCollapsedOnly)
{
    const auto project = folderProject(QStringLiteral("both"), 1);
    expansion->setCollapsedProjectIDs({project.id});
    expansion->setExpandedProjectIDs({project.id});
    EXPECT_TRUE(expansion->isGroupExpanded(project));
    expansion->toggleProject(project);
    EXPECT_EQ(expansion->collapsedProjectIDs(), QSet<QString>{project.id});
    EXPECT_TRUE(expansion->expandedProjectIDs().isEmpty());
}

TEST_F(DivedSidebarRowsFixture, ProjectlessGroupAndCustomSectionWithOneIdAreKeptApart)
{
    const auto group = projectless(QStringLiteral("same"), 1);
    DivedSidebarProjectInfo section;
    section.id = QStringLiteral("same");
    section.isCustomSection = true;
    expansion->toggleGroup(group);
    EXPECT_EQ(expansion->collapsedSectionIDs(), QSet<QString>{QStringLiteral("projectless:same")});
    EXPECT_FALSE(expansion->isSectionCollapsed(section));
    expansion->toggleSection(section);
    EXPECT_EQ(stored(DivedSidebarExpansion::collapsedSectionIDsKey), QStringLiteral("custom:same\nprojectless:same"));
    expansion->toggleGroup(group);
    EXPECT_TRUE(expansion->isSectionCollapsed(section));
    EXPECT_TRUE(expansion->isGroupExpanded(group));
}

TEST(DivedSidebarExpansionText, ReadDropsEmptyPiecesAndWriteSortsAndJoins)
{
    EXPECT_EQ(DivedSidebarExpansion::readSet(QStringLiteral("\nb\n\na\n")), (QSet<QString>{"a", "b"}));
    EXPECT_TRUE(DivedSidebarExpansion::readSet(QString()).isEmpty());
    EXPECT_EQ(DivedSidebarExpansion::writeSet({"b", "a", "c"}), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(DivedSidebarExpansion::writeSet({}), QString());
}

TEST(DivedSidebarRulesTable, ConversationKindByIdPrefixAndWorkBuddyOrderAndButtons)
{
    const std::pair<const char*, ConversationPreviewKind> kinds[] = {
        {"workbuddy:tasks", ConversationPreviewKind::workBuddy}, {"claude:/x", ConversationPreviewKind::claude},
        {"dsh:/x", ConversationPreviewKind::dsh},                {"path:/x", ConversationPreviewKind::dived},
        {"Claude:/x", ConversationPreviewKind::dived},
    };
    for (const auto& [id, kind] : kinds)
        EXPECT_EQ(DivedSidebarRules::conversationKind(QString::fromLatin1(id)), kind) << id;

    auto wb = [](const char* id, bool path, bool pinned) {
        DivedSidebarProjectInfo p;
        p.id = QString::fromLatin1(id);
        if (path)
            p.path = QStringLiteral("/p");
        p.isPinnedThreads = pinned;
        return p;
    };
    QStringList ids;
    for (const auto& p : DivedSidebarRules::displayOrder(
             {wb("workbuddy:a", true, false), wb("workbuddy:b", false, false), wb("workbuddy:c", false, true),
              wb("workbuddy:d", true, false), wb("workbuddy:e", false, false)}))
        ids << p.id;
    EXPECT_EQ(ids, QStringList({"workbuddy:c", "workbuddy:b", "workbuddy:e", "workbuddy:a", "workbuddy:d"}));
    // Other assistants keep their order.
    const QList<DivedSidebarProjectInfo> dived = {wb("x", true, false), wb("y", false, true)};
    EXPECT_EQ(DivedSidebarRules::displayOrder(dived), dived);

    EXPECT_TRUE(DivedSidebarRules::hasNewThreadButton(wb("workbuddy:tasks", false, false)));
    EXPECT_FALSE(DivedSidebarRules::hasNewThreadButton(wb("workbuddy:/home/p", true, false)));
    EXPECT_TRUE(DivedSidebarRules::hasNewThreadButton(wb("claude:/x", true, false)));
    EXPECT_TRUE(DivedSidebarRules::hasNewThreadButton(wb("dsh:/x", true, false)));
}

TEST(DivedSidebarRulesTable, RelativeTimeAtTheBoundaries)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const std::pair<qint64, const char*> cases[] = {{59, "Now"},       {60, "1 min"},  {3599, "59 min"}, {3600, "1 hr"},
                                                   {86399, "23 hr"}, {86400, "1 d"}, {-120, "Now"},    {0, "Now"}};
    for (const auto& [age, text] : cases)
        EXPECT_EQ(DivedSidebarRules::relativeTimeText(now.addSecs(-age), now), QString::fromLatin1(text)) << age;
    // Truncated, not rounded: 59.9 s is still now.
    EXPECT_EQ(DivedSidebarRules::relativeTimeText(now.addMSecs(-59'900), now), QStringLiteral("Now"));
}

TEST(DivedSidebarRulesTable, TrailingMarkFirstRuleThatApplies)
{
    using Mark = DivedSidebarRules::TrailingMark;
    struct Case {
        bool unread, running, remove, timeline, showsTime;
        Mark expected;
    };
    const Case cases[] = {
        {true, true, false, false, false, Mark::unreadDot}, // unread wins over running
        {false, true, false, true, false, Mark::running},   // running shows where the timeline hides times
        {false, false, false, true, false, Mark::none},
        {false, false, false, true, true, Mark::time},
        {false, false, false, false, false, Mark::time},    // the sections always show the age
        {true, false, true, true, true, Mark::removeSpace},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DivedSidebarRules::trailingMark(makeThread("t", c.unread, c.running), c.remove, c.timeline, c.showsTime),
                  c.expected);
}

TEST(DivedSidebarRulesTable, CurrentConversationNeedsTheSelectionAndAnActiveWindowOfThatAssistant)
{
    RunningAppInfo dived;
    dived.bundleIdentifier = QStringLiteral("com.openai.dived");
    WindowInfo window;
    window.id = 42;
    dived.windows = {window};
    RunningAppInfo other;
    other.bundleIdentifier = QStringLiteral("com.deepseek.dsh");
    WindowInfo otherWindow;
    otherWindow.id = 7;
    other.windows = {otherWindow};
    const auto thread = makeThread("t1");
    const QList<RunningAppInfo> apps = {other, dived};
    using K = ConversationPreviewKind;
    EXPECT_TRUE(DivedSidebarRules::isCurrentConversation(thread, K::dived, QStringLiteral("t1"), 42u, apps));
    EXPECT_FALSE(DivedSidebarRules::isCurrentConversation(thread, K::dived, QStringLiteral("t2"), 42u, apps));
    EXPECT_FALSE(DivedSidebarRules::isCurrentConversation(thread, K::dived, std::nullopt, 42u, apps));
    EXPECT_FALSE(DivedSidebarRules::isCurrentConversation(thread, K::dived, QStringLiteral("t1"), std::nullopt, apps));
    EXPECT_FALSE(DivedSidebarRules::isCurrentConversation(thread, K::dived, QStringLiteral("t1"), 7u, apps))
        << "the active window belongs to another assistant";
}

TEST(DivedSidebarRulesTable, PreviewNamesTheFirstFolderProjectListingTheThreadAndFallsBackToTheInstalledIcon)
{
    const auto thread = makeThread("shared");
    DivedSidebarProjectInfo pinned = DivedSidebarProjectInfo::pinnedThreads(QStringLiteral("pinned"), {thread});
    pinned.path = QStringLiteral("/pinned");
    DivedSidebarProjectInfo chat = projectless(QStringLiteral("chat"), 0);
    chat.threads = {thread};
    DivedSidebarProjectInfo folder = folderProject(QStringLiteral("folder"), 0);
    folder.threads = {thread};
    QString askedFor;
    QPixmap installed(4, 4);
    installed.fill(Qt::red);
    const auto preview = DivedSidebarRules::conversationPreview(
        thread, ConversationPreviewKind::claude, {pinned, chat, folder}, {}, [&](const QString& bundle) {
            askedFor = bundle;
            return std::optional<QIcon>(QIcon(installed));
        });
    EXPECT_EQ(preview.projectName, std::optional<QString>(QStringLiteral("Project folder")));
    EXPECT_EQ(askedFor, QStringLiteral("com.anthropic.claudefordesktop"));
    EXPECT_TRUE(preview.icon.has_value());
    EXPECT_EQ(std::get<ConversationPreview::Thread>(preview.source).thread, thread);

    const auto none = DivedSidebarRules::conversationPreview(makeThread("elsewhere"), ConversationPreviewKind::dived,
                                                             {chat, folder}, {}, {});
    EXPECT_FALSE(none.projectName.has_value());
    EXPECT_FALSE(none.icon.has_value());
}

} // namespace
} // namespace quaymark
