#include "Services/AppLibrary/Pinning/ApplicationDrawerAllAppsOrder.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace quaymark;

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
