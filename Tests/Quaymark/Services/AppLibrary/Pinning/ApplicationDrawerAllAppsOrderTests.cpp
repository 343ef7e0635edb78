#include "Services/AppLibrary/Pinning/ApplicationDrawerAllAppsOrder.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace quaymark;

namespace {

LaunchpadAppInfo orderedApp(const QString& id)
{
    LaunchpadAppInfo info;
    info.id = id;
    info.name = id;
    return info;
}

QStringList orderedIDs(const QList<LaunchpadAppInfo>& apps)
{
    QStringList result;
    for (const LaunchpadAppInfo& info : apps)
        result << info.id;
    return result;
}

} // namespace

TEST(ApplicationDrawerAllAppsOrder, ASavedOrderIsStoredOnceAndReadBackByTheNextDrawer)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("configuration.json"));
    const QStringList order{QStringLiteral("bundle:b"), QStringLiteral("path:/apps/a.desktop")};
    {
        QuaymarkConfigurationStore store(path);
        ApplicationDrawerAllAppsOrder saved(&store);
        EXPECT_FALSE(saved.saved());
        const quint64 revision = store.revision();
        EXPECT_TRUE(saved.save(order));
        EXPECT_FALSE(saved.save(order)) << "the same order again writes nothing";
        EXPECT_EQ(store.revision(), revision + 1);
        EXPECT_EQ(store.configuration().preferences.value(ApplicationDrawerAllAppsOrder::key),
                  QByteArray(R"(["bundle:b","path:/apps/a.desktop"])"));
        // The store's own keyed read gives the same array.
        EXPECT_EQ(store.value(ApplicationDrawerAllAppsOrder::key, QList<QString>{}), order);
        ASSERT_TRUE(store.flush());
    }
    QuaymarkConfigurationStore again(path);
    EXPECT_EQ(ApplicationDrawerAllAppsOrder(&again).saved(), order);
}

TEST(ApplicationDrawerAllAppsOrder, HostileTextsReadAsNoOrder)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<QStringList> expected;
    };
    QByteArray deep(200, '[');
    deep.append(QByteArray(200, ']'));
    QByteArray huge = "[\"" + QByteArray(ApplicationDrawerAllAppsOrderText::kMaximumTextBytes, 'a') + "\"]";
    QByteArray many = "[";
    for (int i = 0; i < ApplicationDrawerAllAppsOrderText::kMaximumEntries + 10; ++i)
        many += (i ? ",\"" : "\"") + QByteArray::number(i) + "\"";
    many += "]";
    const QByteArray longID = "[\"" + QByteArray(ApplicationDrawerAllAppsOrderText::kMaximumIDLength + 1, 'x') + "\",\"ok\"]";
    for (const Case& c : QList<Case>{
             {"empty text", "", std::nullopt},
             {"empty array", "[]", std::nullopt},
             {"an object", R"({"a":1})", std::nullopt},
             {"a bare string", R"("bundle:a")", std::nullopt},
             {"truncated", R"(["bundle:a", "bun)", std::nullopt},
             {"only numbers", "[1,2,3]", std::nullopt},
             {"mixed kinds", R"(["a", 3, null, true, "b", ""])", QStringList{QStringLiteral("a"), QStringLiteral("b")}},
             {"nested arrays", deep, std::nullopt},
             {"an array of objects", R"([{"id":"a"}])", std::nullopt},
             {"over the size bound", huge, std::nullopt},
             {"an id over its bound", longID, QStringList{QStringLiteral("ok")}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplicationDrawerAllAppsOrderText::decode(c.text), c.expected);
    }
    const std::optional<QStringList> bounded = ApplicationDrawerAllAppsOrderText::decode(many);
    ASSERT_TRUE(bounded);
    EXPECT_EQ(bounded->size(), ApplicationDrawerAllAppsOrderText::kMaximumEntries);

    // A stored entry the reader refuses leaves the drawer without a saved order.
    QTemporaryDir folder;
    QuaymarkConfigurationStore store(folder.filePath(QStringLiteral("configuration.json")));
    store.updateConfiguration([](QuaymarkConfiguration& configuration) {
        configuration.preferences.insert(ApplicationDrawerAllAppsOrder::key, QByteArray("{\"not\":\"an array\"}"));
    });
    EXPECT_FALSE(ApplicationDrawerAllAppsOrder(&store).saved());
}

TEST(ApplicationDrawerAllAppsOrder, PatchingReordersOnlyTheAllAppsSectionAndSkipsVanishedNames)
{
    ApplicationDrawerSection recent;
    recent.role = ApplicationDrawerSection::Role::recent;
    recent.apps = {orderedApp(QStringLiteral("c")), orderedApp(QStringLiteral("a"))};
    ApplicationDrawerSection all;
    all.role = ApplicationDrawerSection::Role::all;
    all.apps = {orderedApp(QStringLiteral("a")), orderedApp(QStringLiteral("b")), orderedApp(QStringLiteral("c")), orderedApp(QStringLiteral("d"))};
    all.subsections = {ApplicationDrawerGridSubsectionInfo{QStringLiteral("x"), QStringLiteral("X"), 0, 4, std::nullopt}};

    const QList<ApplicationDrawerSection> patched = ApplicationDrawerAllAppsOrder::patched(
        {recent, all}, {QStringLiteral("gone"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("c")});
    ASSERT_EQ(patched.size(), 2);
    EXPECT_EQ(patched[0], recent);
    EXPECT_EQ(orderedIDs(patched[1].apps), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_TRUE(patched[1].subsections.isEmpty());
    EXPECT_EQ(ApplicationDrawerAllAppsOrder::patched({recent}, {QStringLiteral("a")}), QList<ApplicationDrawerSection>{recent});
}
