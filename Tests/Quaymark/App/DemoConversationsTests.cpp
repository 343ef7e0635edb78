#include "App/DemoConversations.hpp"
#include "Stores/AppState.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

using Assistant = ConversationsSeam::Assistant;

const QDateTime demoAnchor = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);

TEST(DemoConversations, EachAssistantGetsItsOwnProjectsWithThreadsDatedBeforeTheStart)
{
    const QByteArray json = R"({
        "com.openai.dived": [
            {"id": "p1", "name": "One", "path": "/home/demo/One", "isCustomSection": false,
             "threads": [{"id": "t1", "title": "First", "minutesAgo": 90, "isRunning": true},
                         {"title": "no id"},
                         {"id": "t2", "title": "Second", "isMarkedUnreadInApp": true}]},
            {"name": "no id"},
            "not an object",
            {"id": "s1", "name": "Section", "path": 3, "isCustomSection": true}
        ],
        "com.deepseek.dsh": [{"id": "dsh:w", "name": "Work", "threads": [{"id": "d1", "title": "D", "isUnread": true}]}]
    })";
    const QList<DivedSidebarProjectInfo> dived = DemoConversations::parse(json, Assistant::Dived, demoAnchor);
    ASSERT_EQ(dived.size(), 2);
    EXPECT_EQ(dived[0].id, QStringLiteral("p1"));
    EXPECT_EQ(dived[0].path, std::optional<QString>(QStringLiteral("/home/demo/One")));
    ASSERT_EQ(dived[0].threads.size(), 2) << "a thread without an id is left out";
    EXPECT_EQ(dived[0].threads[0].updatedAt, demoAnchor.addSecs(-90 * 60));
    EXPECT_TRUE(dived[0].threads[0].isRunning);
    EXPECT_EQ(dived[0].threads[1].updatedAt, demoAnchor);
    EXPECT_TRUE(dived[0].threads[1].isMarkedUnreadInApp);
    EXPECT_EQ(dived[1].id, QStringLiteral("s1"));
    EXPECT_TRUE(dived[1].isCustomSection);
    EXPECT_FALSE(dived[1].path) << "a path that is not text";

    const QList<DivedSidebarProjectInfo> dsh = DemoConversations::parse(json, Assistant::DSH, demoAnchor);
    ASSERT_EQ(dsh.size(), 1);
    EXPECT_TRUE(dsh[0].threads.value(0).isUnread);
    EXPECT_TRUE(DemoConversations::parse(json, Assistant::Claude, demoAnchor).isEmpty());
    for (const QByteArray& broken : {QByteArray(), QByteArray("[1, 2]"), QByteArray("{\"com.openai.dived\": {}}"), QByteArray("{")})
        EXPECT_TRUE(DemoConversations::parse(broken, Assistant::Dived, demoAnchor).isEmpty()) << broken.constData();
}

} // namespace
