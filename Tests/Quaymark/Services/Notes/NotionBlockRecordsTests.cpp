// Notion's id lists, rich-text titles and edit times decode as the sidebar shows them, and the
// saved windows order by focus.
#include "Quaymark/Services/Notes/NotionTestCache.hpp"

#include "Services/Notes/Notion/NotionBlockRecords.hpp"

#include <QJsonObject>
#include <QTimeZone>

using namespace quaymark;

namespace notion_block_records_test {

using namespace quaymark::notion_test;

struct IdsCase {
    const char* name;
    std::optional<QString> json;
    QStringList expected;
};

TEST(NotionBlockRecords, IdsKeepOnlyHyphenatedUuidsOfAnAllStringArray)
{
    const QString lower = QStringLiteral("3f2a1b0c-9d8e-4f7a-8b6c-5d4e3f2a1b0c");
    const QString upper = QStringLiteral("3F2A1B0C-9D8E-4F7A-8B6C-5D4E3F2A1B0C");
    const IdsCase cases[] = {
        {"absent", std::nullopt, {}},
        {"not json", QStringLiteral("[\"a\""), {}},
        {"object", QStringLiteral("{\"a\":1}"), {}},
        {"one not a uuid", QStringLiteral("[\"page\",\"%1\"]").arg(lower), {lower}},
        {"a number rejects all", QStringLiteral("[\"%1\",7]").arg(lower), {}},
        {"case and duplicates kept", QStringLiteral("[\"%1\",\"%2\",\"%1\"]").arg(upper, lower), {upper, lower, upper}},
        {"braces are not the form", QStringLiteral("[\"{%1}\"]").arg(lower), {}},
        {"no hyphens is not the form", QStringLiteral("[\"3f2a1b0c9d8e4f7a8b6c5d4e3f2a1b0c\"]"), {}},
    };
    for (const IdsCase& c : cases)
        EXPECT_EQ(NotionBlockRecords::ids(c.json), c.expected) << c.name;
}

struct TextCase {
    const char* name;
    std::optional<QString> json;
    QString title;                  // "Untitled" when nothing is left
    std::optional<QString> plain;
};

TEST(NotionBlockRecords, TitlesAndPlainTextFlattenSegments)
{
    const QString untitled = QStringLiteral("Untitled");
    const TextCase cases[] = {
        {"absent", std::nullopt, untitled, std::nullopt},
        {"two segments", QStringLiteral("[[\"Quarterly \"],[\"plan\",[[\"b\"]]]]"), QStringLiteral("Quarterly plan"),
         QStringLiteral("Quarterly plan")},
        {"spaces only", QStringLiteral("[[\"  \"]]"), untitled, std::nullopt},
        {"empty and non-text segments skipped", QStringLiteral("[[\"A\"],[],[7],[\"B\",[[\"i\"]]]]"), QStringLiteral("AB"),
         QStringLiteral("AB")},
        {"a segment that is no array", QStringLiteral("[[\"A\"],\"B\"]"), untitled, std::nullopt},
        {"line breaks", QStringLiteral("[[\"one\\ntwo\"]]"), QStringLiteral("one\ntwo"), QStringLiteral("one two")},
        {"invisible separators", QStringLiteral("[[\"\\u2063 \\u2063\"]]"), QStringLiteral("\u2063 \u2063"), std::nullopt},
        {"bare string", QStringLiteral("\"text\""), untitled, std::nullopt},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(NotionBlockRecords::title(c.json), c.title) << c.name;
        EXPECT_EQ(NotionBlockRecords::plainText(c.json), c.plain) << c.name;
    }
}

TEST(NotionBlockRecords, WindowsSortByFocusStably)
{
    QList<QJsonObject> windows{
        QJsonObject{{"name", "a"}},
        QJsonObject{{"name", "two"}, {"focusOrder", 2}},
        QJsonObject{{"name", "b"}, {"focusOrder", "9"}},
        QJsonObject{{"name", "five"}, {"focusOrder", 5}},
        QJsonObject{{"name", "c"}},
    };
    NotionBlockRecords::sortWindowsByFocus(windows);
    QStringList names;
    for (const QJsonObject& window : windows)
        names.append(window.value("name").toString());
    EXPECT_EQ(names, (QStringList{"five", "two", "a", "b", "c"}));
}

TEST(NotionBlockRecords, EditTimesAndParentTitlesComeFromTheCacheAndStaleOnesAreCleared)
{
    NotionTestFolder folder;
    NotionCacheBuilder::Block parent = page(1, QStringLiteral("Projects"));
    NotionCacheBuilder::Block child = page(2, QStringLiteral("Launch"), 1);
    child.editedAt = 999;
    NotionCacheBuilder::Block inCollection = page(3, QStringLiteral("Row"));
    inCollection.parentID = QStringLiteral("dddddddd-dddd-4ddd-8ddd-dddddddddddd");
    inCollection.editedAt = 1'700'000'000'000;
    NotionCacheBuilder::Block otherUsers = page(4, QStringLiteral("Theirs"), 1);
    otherUsers.userID = otherUser;
    otherUsers.editedAt = 5;
    folder.cache.blocks << parent << child << inCollection << otherUsers;
    folder.cache.collections.append({QStringLiteral("dddddddd-dddd-4ddd-8ddd-dddddddddddd"),
                                     NotionCacheBuilder::richText(QStringLiteral("Tasks DB")), std::nullopt, user, 1});
    folder.write();
    auto database = folder.open();
    ASSERT_TRUE(database);

    const NotionSidebarSource source{1, QDateTime::currentDateTimeUtc(), user, space};
    QList<NotionSidebarEntry> entries;
    for (int n : {2, 3, 4}) {
        NotionSidebarEntry entry;
        entry.id = QUuid::fromString(pageID(n));
        entry.editedAt = QDateTime::fromSecsSinceEpoch(42, QTimeZone::utc());
        entry.parentTitle = QStringLiteral("stale");
        entries.append(entry);
    }
    NotionBlockRecords::stampEditedTimes(entries, *database, source);

    EXPECT_EQ(entries[0].editedAt, QDateTime::fromMSecsSinceEpoch(999, QTimeZone::utc()));
    EXPECT_EQ(entries[0].parentTitle, QStringLiteral("Projects"));
    EXPECT_EQ(entries[1].editedAt, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc()));
    EXPECT_EQ(entries[1].parentTitle, QStringLiteral("Tasks DB"));
    // Another user's block does not answer for this account: both fields go.
    EXPECT_EQ(entries[2].editedAt, std::nullopt);
    EXPECT_EQ(entries[2].parentTitle, std::nullopt);
}

TEST(NotionBlockRecords, AFailedStampLeavesTheEntriesAsTheyWere)
{
    NotionTestFolder folder;
    folder.write();
    auto cancellation = std::make_shared<NotionSidebarCancellation>();
    auto database = folder.open(cancellation);
    ASSERT_TRUE(database);
    NotionSidebarEntry entry;
    entry.id = QUuid::fromString(pageID(1));
    entry.editedAt = QDateTime::fromSecsSinceEpoch(42, QTimeZone::utc());
    entry.parentTitle = QStringLiteral("kept");
    QList<NotionSidebarEntry> entries{entry};
    cancellation->cancel();
    NotionBlockRecords::stampEditedTimes(entries, *database, NotionSidebarSource{1, std::nullopt, user, space});
    EXPECT_EQ(entries.first(), entry);
}

} // namespace notion_block_records_test
