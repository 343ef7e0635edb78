// The recents list comes from Notion's Local Storage value for the account and space, in either of
// the two encodings Chromium stores, and is read again only when the folder's files change.
#include "Quaymark/Services/Notes/NotionTestCache.hpp"

#include "Services/Notes/Notion/NotionRecents.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace quaymark;

namespace notion_recents_test {

using namespace quaymark::notion_test;

QJsonObject pointer(const QString& id, const QString& spaceID = space, const QString& table = QStringLiteral("block"))
{
    return QJsonObject{{"metadata", QJsonObject{{"pointer", QJsonObject{{"table", table}, {"spaceId", spaceID}, {"id", id}}}}}};
}

QString valueText(const QJsonArray& elements)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"value", elements}}).toJson(QJsonDocument::Compact));
}

QByteArray utf16Value(const QString& text)
{
    QByteArray bytes(1, '\0');
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray latin1Value(const QString& text)
{
    return QByteArray(1, '\x01') + text.toLatin1();
}

TEST(NotionRecents, BothStoredEncodingsDecodeToTheSpacesPageIDs)
{
    const QJsonArray elements{pointer(pageID(1)), pointer(pageID(2), otherSpace), pointer(pageID(3), space, "collection"),
                              pointer(QStringLiteral("not-a-uuid")), QJsonObject{{"metadata", "none"}}, pointer(pageID(4))};
    const QStringList expected{pageID(1), pageID(4)};
    EXPECT_EQ(NotionRecents::decode(utf16Value(valueText(elements)), space), expected);
    EXPECT_EQ(NotionRecents::decode(latin1Value(valueText(elements)), space), expected);
    // Latin-1 read as UTF-16 would be garbage; the first byte decides.
    EXPECT_TRUE(NotionRecents::decode(QByteArray(1, '\0') + valueText(elements).toLatin1(), space).isEmpty());

    struct Case {
        const char* name;
        QByteArray value;
    };
    const Case empty[] = {
        {"empty", QByteArray()},
        {"only the encoding byte", QByteArray(1, '\x01')},
        {"odd UTF-16", QByteArray("\0{}", 3)},
        {"not an object", latin1Value("[1]")},
        {"value not a list", latin1Value(R"({"value":{}})")},
        {"a list element that is no object", latin1Value(R"({"value":[1]})")},
    };
    for (const Case& c : empty)
        EXPECT_TRUE(NotionRecents::decode(c.value, space).isEmpty()) << c.name;
}

TEST(NotionRecents, AtMostTwentyAreKeptCountedAfterSkipping)
{
    QJsonArray elements;
    QStringList expected;
    for (int i = 0; i < 30; ++i) {
        elements.append(pointer(pageID(100 + i), otherSpace)); // skipped, not counted
        elements.append(pointer(pageID(i)));
        if (i < NotionRecents::maximumIDs)
            expected.append(pageID(i));
    }
    EXPECT_EQ(NotionRecents::decode(latin1Value(valueText(elements)), space), expected);
}

TEST(NotionRecents, TheKeySuffixNamesSpaceThenUser)
{
    EXPECT_EQ(NotionRecents::keySuffix(QStringLiteral("u"), QStringLiteral("s")),
              QByteArray("\x00\x01", 2) + QByteArray("LRU:KeyValueStore2:sidebarSection:recentsPages:s:u"));
}

TEST(NotionRecents, AnUnchangedFolderIsReadOnceForTheSameAccount)
{
    QTemporaryDir dir;
    const QString folder = NotionRecents::folder(dir.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    auto writeFile = [&](const QByteArray& bytes) {
        QFile file(QDir(folder).filePath("000003.log"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    writeFile("one");
    int lookups = 0;
    QByteArray lastSuffix;
    NotionRecents recents([&](QByteArrayView suffix, const QString&) {
        ++lookups;
        lastSuffix = suffix.toByteArray();
        return std::optional<QByteArray>(latin1Value(valueText({pointer(pageID(1))})));
    });
    EXPECT_EQ(recents.ids(folder, user, space), QStringList{pageID(1)});
    EXPECT_EQ(recents.ids(folder, user, space), QStringList{pageID(1)});
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(lastSuffix, NotionRecents::keySuffix(user, space));

    // Another space misses (and its pages are not this value's).
    EXPECT_TRUE(recents.ids(folder, user, otherSpace).isEmpty());
    EXPECT_EQ(lookups, 2);
    EXPECT_EQ(lastSuffix, NotionRecents::keySuffix(user, otherSpace));
    // A file that changed size misses too.
    writeFile("longer");
    EXPECT_EQ(recents.ids(folder, user, otherSpace), QStringList{});
    EXPECT_EQ(lookups, 3);
}

TEST(NotionRecents, AMissingFolderOrKeyGivesNoRecents)
{
    QTemporaryDir dir;
    NotionRecents none([](QByteArrayView, const QString&) { return std::optional<QByteArray>(); });
    EXPECT_TRUE(none.ids(NotionRecents::folder(dir.path()), user, space).isEmpty());
}

} // namespace notion_recents_test
