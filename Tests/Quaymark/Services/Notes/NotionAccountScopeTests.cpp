// The account and space Notion shows come from the active tab of its most recently focused saved
// window, else from the one signed-in user of the cache.
#include "Quaymark/Services/Notes/NotionTestCache.hpp"

#include "Services/Notes/Notion/NotionAccountScope.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace quaymark;

namespace notion_account_scope_test {

using namespace quaymark::notion_test;

using ScopeResultKind = NotionSidebarReadResult::Kind;
using Answer = NotionAccountScope::StateAnswer;

const QString userA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString spaceA = QStringLiteral("aaaaaaaa-0000-4000-8000-0000000000f1");
const QString userB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");
const QString spaceB = QStringLiteral("bbbbbbbb-0000-4000-8000-0000000000f2");

QJsonObject tab(const QString& id, const QString& userID, const QString& spaceID)
{
    return QJsonObject{{"tabId", id},
                       {"appStoreState", QJsonObject{{"currentUserId", userID}, {"currentSpaceId", spaceID}}}};
}

QJsonObject window(QJsonArray tabs, QJsonValue focus = QJsonValue::Undefined, QJsonValue active = QJsonValue::Undefined)
{
    QJsonObject object{{"tabs", tabs}};
    if (!focus.isUndefined())
        object.insert("focusOrder", focus);
    if (!active.isUndefined())
        object.insert("activeTabIdMap", QJsonObject{{"ungrouped", active}});
    return object;
}

QByteArray state(QJsonArray windows)
{
    return QJsonDocument(QJsonObject{{"history", QJsonObject{{"appRestorationState", QJsonObject{{"windows", windows}}}}}})
        .toJson(QJsonDocument::Compact);
}

Answer scope(const QString& userID, const QString& spaceID)
{
    return NotionAccountScope{userID, spaceID};
}

Answer unavailable()
{
    return NotionCacheFailure{ScopeResultKind::AccountUnavailable};
}

TEST(NotionAccountScope, TheSavedStateDecidesByFocusAndActiveTab)
{
    QJsonObject noStore{{"tabId", "bare"}};
    struct Case {
        const char* name;
        QByteArray json;
        Answer expected;
    };
    const Case cases[] = {
        {"not json", "{", unavailable()},
        {"no history", "{}", unavailable()},
        {"windows not a list", R"({"history":{"appRestorationState":{"windows":{}}}})", unavailable()},
        {"no windows: the cache decides", state({}), NotionAccountScope::UseCache{}},
        {"highest focus decides", state({window({tab("1", userA, spaceA)}, 3), window({tab("2", userB, spaceB)}, 7)}),
         scope(userB, spaceB)},
        {"equal focus: first listed", state({window({tab("1", userA, spaceA)}, 4), window({tab("2", userB, spaceB)}, 4)}),
         scope(userA, spaceA)},
        {"active tab of the section", state({window({tab("1", userA, spaceA), tab("2", userB, spaceB)}, 1, "2")}),
         scope(userB, spaceB)},
        {"unknown active tab: the first", state({window({tab("1", userA, spaceA), tab("2", userB, spaceB)}, 1, "9")}),
         scope(userA, spaceA)},
        {"active tab without a store: next window",
         state({window({noStore, tab("2", userB, spaceB)}, 9, "bare"), window({tab("3", userA, spaceA)}, 1)}),
         scope(userA, spaceA)},
        {"a window without tabs is passed over", state({window({}, 9), window({tab("1", userA, spaceA)}, 1)}),
         scope(userA, spaceA)},
        {"a bad id in the deciding tab fails", state({window({tab("1", "me", spaceA)}, 9), window({tab("2", userB, spaceB)}, 1)}),
         unavailable()},
        {"only tabs without stores: the cache decides", state({window({noStore})}), NotionAccountScope::UseCache{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotionAccountScope::fromState(c.json), c.expected) << c.name;
}

TEST(NotionAccountScope, WithoutAStateFileTheOneSignedInUserDecides)
{
    NotionTestFolder folder;
    folder.write();
    auto database = folder.open();
    ASSERT_TRUE(database);
    auto answer = NotionAccountScope::read(folder.path(), *database);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, (NotionAccountScope{user, space}));
}

TEST(NotionAccountScope, TheCacheAnswersOnlyForExactlyOneUserWithALiveSpaceView)
{
    struct Case {
        const char* name;
        std::function<void(NotionCacheBuilder&)> change;
    };
    const Case cases[] = {
        {"two users", [](NotionCacheBuilder& c) { c.userRoots.append({otherUser, NotionCacheBuilder::idList({spaceView})}); }},
        {"nobody", [](NotionCacheBuilder& c) { c.userRoots.clear(); }},
        {"no user id", [](NotionCacheBuilder& c) { c.userRoots[0].id = std::nullopt; }},
        {"no space views", [](NotionCacheBuilder& c) { c.userRoots[0].spaceViews = NotionCacheBuilder::idList({}); }},
        {"space view gone", [](NotionCacheBuilder& c) { c.spaceViews[0].alive = 0; }},
    };
    for (const Case& c : cases) {
        NotionTestFolder folder;
        c.change(folder.cache);
        folder.write();
        auto database = folder.open();
        ASSERT_TRUE(database);
        auto answer = NotionAccountScope::read(folder.path(), *database);
        ASSERT_FALSE(answer.has_value()) << c.name;
        EXPECT_EQ(answer.error().result, ScopeResultKind::AccountUnavailable) << c.name;
    }
}

TEST(NotionAccountScope, AStateFileOverTheLimitFailsThoughTheCacheCouldAnswer)
{
    NotionTestFolder folder;
    folder.write();
    QByteArray big = state({window({tab("1", userA, spaceA)}, 1)});
    big.chop(1);
    big += ",\"pad\":\"" + QByteArray(2'000'000, 'x') + "\"}";
    folder.writeState(big.left(2'000'000 - 2) + "\"}");
    auto database = folder.open();
    ASSERT_TRUE(database);
    auto answer = NotionAccountScope::read(folder.path(), *database);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().result, ScopeResultKind::AccountUnavailable);

    // At the limit it is read.
    QByteArray fits = state({window({tab("1", userA, spaceA)}, 1)});
    fits.chop(1);
    fits += ",\"pad\":\"";
    fits += QByteArray(NotionAccountScope::maximumStateBytes - fits.size() - 2, 'x') + "\"}";
    ASSERT_EQ(fits.size(), NotionAccountScope::maximumStateBytes);
    folder.writeState(fits);
    auto read = NotionAccountScope::read(folder.path(), *database);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, (NotionAccountScope{userA, spaceA}));
}

} // namespace notion_account_scope_test
