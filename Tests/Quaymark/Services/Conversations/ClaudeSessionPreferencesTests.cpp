#include "ClaudeSessionTestSupport.hpp"

#include <QJsonArray>

namespace quaymark {
namespace {

using claudetest::ClaudeHome;
using CustomGroup = ClaudeSessionService::CustomGroup;

QJsonObject claudePrefsJson(const char* json) { return QJsonDocument::fromJson(json).object(); }

using ClaudePreferences = ClaudeHome;

TEST_F(ClaudePreferences, PreferencesMapComesOnlyFromTheNestedObject)
{
    EXPECT_TRUE(service.readEpitaxyPrefs().isEmpty()); // no document
    writePrefs(QJsonArray{"starred-local-code-sessions"});
    EXPECT_TRUE(service.readEpitaxyPrefs().isEmpty());
    EXPECT_TRUE(service.readPinnedSessionIDs().isEmpty());
    EXPECT_TRUE(service.readProjectOrder().isEmpty());
    EXPECT_TRUE(service.readCustomGroups().isEmpty());
    write(support() + "/claude_desktop_config.json", "{\"preferences\": [1]}");
    EXPECT_TRUE(service.readEpitaxyPrefs().isEmpty());
    writePrefs(claudePrefsJson(R"({"starred-local-code-sessions":["a","b","a"],"code-projects-order.user":["/p","kind::local"]})"));
    EXPECT_EQ(service.readPinnedSessionIDs(), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(service.readProjectOrder(), (QStringList{"/p", "kind::local"}));
}

TEST(ClaudePreferenceValues, StarsAndOrderMustBeArraysOfStrings)
{
    EXPECT_TRUE(ClaudeSessionService::pinnedSessionIDs(claudePrefsJson(R"({"starred-local-code-sessions":["a",3]})")).isEmpty());
    EXPECT_TRUE(ClaudeSessionService::pinnedSessionIDs(claudePrefsJson(R"({"starred-local-code-sessions":"a"})")).isEmpty());
    EXPECT_TRUE(ClaudeSessionService::projectOrder(claudePrefsJson(R"({"code-projects-order.x":["/a",null]})")).isEmpty());
    EXPECT_TRUE(ClaudeSessionService::projectOrder(claudePrefsJson(R"({"code-projects-orderx":["/a"]})")).isEmpty());
}

TEST(ClaudePreferenceValues, CustomGroups)
{
    const struct {
        const char* name;
        const char* prefs;
        QList<CustomGroup> expected;
    } cases[] = {
        {"ModeCodeOrAbsentOnly",
         R"({"dframe-group-scopes":{"s":{"groups":[{"id":"g1","name":"One","mode":"chat"},{"id":"g2","name":"Two"},
             {"id":"g3","name":"Three","mode":"code"}]}}})",
         {{"g2", "Two", {}}, {"g3", "Three", {}}}},
        {"SectionOrderThenPlaceInGroups",
         R"({"dframe-group-scopes":{"s":{"groups":[{"id":"a","name":"A"},{"id":"b","name":"B"},{"id":"c","name":"C"},
             {"id":"d","name":"D"}]}},
             "dframe-code-sections":{"s":{"sections":[{"id":"c","order":1},{"id":"a","order":2},{"id":"c","order":9},
             {"id":"b","order":1.5}]}}})",
         {{"c", "C", {}}, {"a", "A", {}}, {"b", "B", {}}, {"d", "D", {}}}},
        {"OrderedKeysThenAssignedOnesSorted",
         R"({"dframe-group-scopes":{"s":{"groups":[{"id":"g","name":"G"}],
             "order":{"g":["code:z","code:x","chat:y","code:z"]},
             "assignments":{"code:x":"g","code:m":"g","code:b":"g","code:q":"other","chat:n":"g"}}}})",
         {{"g", "G", {"z", "x", "z", "b", "m"}}}},
        {"WrongTypedAssignmentsCountAsNone",
         R"({"dframe-group-scopes":{"s":{"groups":[{"id":"g","name":"G"}],"order":{"g":["code:a"]},
             "assignments":{"code:x":"g","code:y":5}}}})",
         {{"g", "G", {"a"}}}},
        {"GroupWithoutNameSkipped",
         R"({"dframe-group-scopes":{"s":{"groups":[{"id":"g"},{"id":"h","name":"H"}],"assignments":{"code:x":"g"}}}})",
         {{"h", "H", {}}}},
        {"GroupsWithANonObjectAreAllDropped",
         R"({"dframe-group-scopes":{"s":{"groups":[{"id":"g","name":"G"},"x"]}}})", {}},
        {"ScopesConcatenated",
         R"({"dframe-group-scopes":{"a":{"groups":[{"id":"1","name":"One"}]},"b":7,"c":{"groups":[{"id":"2","name":"Two"}]}}})",
         {{"1", "One", {}}, {"2", "Two", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClaudeSessionService::customGroups(claudePrefsJson(c.prefs)), c.expected);
    }
}

// `groups` groups "g0"... and a group "big" of `sessions` sessions, half ordered, half only assigned.
QJsonObject claudeBulkGroups(qsizetype groups, qsizetype sessions)
{
    QJsonArray groupArray{QJsonObject{{"id", "big"}, {"name", "Big"}}};
    for (qsizetype i = 1; i < groups; ++i)
        groupArray.append(QJsonObject{{"id", QStringLiteral("g%1").arg(i)}, {"name", QStringLiteral("G%1").arg(i)}});
    QJsonArray ordered;
    QJsonObject assignments;
    for (qsizetype i = 0; i < sessions; ++i) {
        const QString key = QStringLiteral("code:s%1").arg(i, 5, 10, QLatin1Char('0'));
        if (i % 2 == 0)
            ordered.append(key);
        else
            assignments.insert(key, "big");
    }
    const QJsonObject scope{{"groups", groupArray}, {"order", QJsonObject{{"big", ordered}}}, {"assignments", assignments}};
    return QJsonObject{{"dframe-group-scopes", QJsonObject{{"s", scope}}}};
}

TEST(ClaudePreferenceValues, CustomGroupsAndTheirSessionsStopAtTheirBounds)
{
    constexpr qsizetype maxGroups = ClaudeSessionService::maximumCustomGroups;
    constexpr qsizetype maxSessions = ClaudeSessionService::maximumGroupSessions;
    const struct {
        qsizetype groups;
        qsizetype sessions;
    } cases[] = {{maxGroups, maxSessions}, {maxGroups + 1, maxSessions + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups);
        const QList<CustomGroup> groups = ClaudeSessionService::customGroups(claudeBulkGroups(c.groups, c.sessions));
        ASSERT_EQ(groups.size(), maxGroups);
        EXPECT_EQ(groups.last().id, QStringLiteral("g%1").arg(maxGroups - 1));
        // The ordered sessions first, then the assigned ones sorted; cut at the bound.
        QStringList expected;
        for (const int parity : {0, 1}) {
            for (qsizetype i = parity; i < c.sessions; i += 2)
                expected.append(QStringLiteral("s%1").arg(i, 5, 10, QLatin1Char('0')));
        }
        EXPECT_EQ(groups.first().sessionIDs, expected.first(maxSessions));
    }
}

TEST_F(ClaudePreferences, UnreadListFromLocalStorage)
{
    EXPECT_FALSE(service.readUnreadList()); // no Local Storage
    const QDateTime logDate(QDate(2026, 2, 1), QTime(8, 30), QTimeZone::utc());
    writeUnread({"s1", "s2"}, logDate);
    auto list = service.readUnreadList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->ids, (QSet<QString>{"s1", "s2"}));
    EXPECT_EQ(list->storedAt, static_cast<double>(logDate.toMSecsSinceEpoch()));

    // The newest log dates the list; other files do not.
    write(leveldb() + "/000009.log", QByteArray());
    QFile newer(leveldb() + "/000009.log");
    ASSERT_TRUE(newer.open(QIODevice::ReadWrite));
    ASSERT_TRUE(newer.setFileTime(logDate.addDays(3), QFileDevice::FileModificationTime));
    newer.close();
    write(leveldb() + "/MANIFEST-000001", "m");
    list = service.readUnreadList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->storedAt, static_cast<double>(logDate.addDays(3).toMSecsSinceEpoch()));
}

TEST_F(ClaudePreferences, UnreadListWithoutIdsIsNoList)
{
    writeUnreadRaw(R"({"state":{"other":[]}})", clock.now());
    EXPECT_FALSE(service.readUnreadList());
    writeUnreadRaw(R"({"state":{"unreadIds":["a",1]}})", clock.now());
    EXPECT_FALSE(service.readUnreadList());
    writeUnreadRaw("not json", clock.now());
    EXPECT_FALSE(service.readUnreadList());
}

TEST_F(ClaudePreferences, UnreadListInATableOnlyIsDatedFarInThePast)
{
    leveldbtest::TableWriter table;
    table.add(leveldbtest::storageKey(ClaudeSessionService::webOrigin, ClaudeSessionService::unreadStorageKey), 4,
              leveldbtest::latin1Value(R"({"state":{"unreadIds":["x"]}})"));
    write(leveldb() + "/000005.ldb", table.finish());
    const auto list = service.readUnreadList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->ids, (QSet<QString>{"x"}));
    EXPECT_EQ(list->storedAt, static_cast<double>(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch()));
}

} // namespace
} // namespace quaymark
