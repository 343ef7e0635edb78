#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Notes/NotionSidebarModels.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

TEST(NotionSidebarIconTests, ParsesTheStoredTexts)
{
    struct Case {
        std::optional<QString> text;
        std::optional<NotionSidebarIcon> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("/icons/star_blue.svg"),
         NotionSidebarIcon::makeImage(QUrl(QStringLiteral("https://www.notion.so/icons/star_blue.svg")))},
        {QStringLiteral("/images/page-cover/x.png"),
         NotionSidebarIcon::makeImage(QUrl(QStringLiteral("https://www.notion.so/images/page-cover/x.png")))},
        {QStringLiteral("/images/../secret"), std::nullopt},
        {QStringLiteral("https://example.com/a.png"),
         NotionSidebarIcon::makeImage(QUrl(QStringLiteral("https://example.com/a.png")))},
        {QStringLiteral("http://example.com/a.png"), std::nullopt},
        {QStringLiteral("https://user@example.com/a.png"), std::nullopt},
        {QStringLiteral("https://user:pw@example.com/a.png"), std::nullopt},
        {QStringLiteral("file:///etc/passwd"), std::nullopt},
        {QString::fromUtf8("📘"), NotionSidebarIcon::makeEmoji(QString::fromUtf8("📘"))},
        {QString::fromUtf8("🇫🇷"), NotionSidebarIcon::makeEmoji(QString::fromUtf8("🇫🇷"))},
        {QString::fromUtf8("👨‍👩‍👧‍👦"), NotionSidebarIcon::makeEmoji(QString::fromUtf8("👨‍👩‍👧‍👦"))},
        {QString::fromUtf8("📘📘📘📘📘"), std::nullopt},
        {QStringLiteral("ab"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotionSidebarIcon::parse(c.text), c.expected) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(NotionSidebarEntryTests, DerivesRowIdLinkAndFolder)
{
    const QUuid a = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    const QUuid b = QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"));
    const QUuid c = QUuid::fromString(QStringLiteral("0f0f0f0f-0000-1111-2222-333333333333"));

    NotionSidebarEntry page;
    page.id = b;
    EXPECT_EQ(page.rowID(), QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
    EXPECT_EQ(page.url().toString(), QStringLiteral("notion://www.notion.so/aaaaaaaabbbbccccddddeeeeeeeeeeee"));
    EXPECT_EQ(page.folderName(), std::nullopt);
    page.parentTitle = QStringLiteral("Projects");
    EXPECT_EQ(page.folderName(), QStringLiteral("Projects"));
    page.ancestors = {a, c};
    EXPECT_EQ(page.rowID().count(QLatin1Char('/')), 2);
    EXPECT_TRUE(page.rowID().startsWith(QStringLiteral("11111111-2222-3333-4444-555555555555/0F0F0F0F")));

    NotionSidebarEntry note;
    note.id = a;
    note.source.spaceID = QStringLiteral("/home/u/Vault");
    note.filePath = QStringLiteral("/home/u/Vault/My Notes/a&b #1.md");
    const QUrl link = note.url();
    EXPECT_EQ(link.scheme(), QStringLiteral("obsidian"));
    EXPECT_EQ(link.host(), QStringLiteral("open"));
    EXPECT_TRUE(link.toString(QUrl::FullyEncoded).contains(QStringLiteral("My%20Notes/a%26b%20%231.md")));
    EXPECT_EQ(note.folderName(), QStringLiteral("My Notes"));
    note.filePath = QStringLiteral("/home/u/Vault/Top.md");
    EXPECT_EQ(note.folderName(), std::nullopt);

    NotionSidebarEntry other = note;
    EXPECT_EQ(other, note);
    other.editedAt = QDateTime::fromSecsSinceEpoch(5);
    EXPECT_NE(other, note);
    other = note;
    other.source.pid = 7;
    EXPECT_NE(other, note);
}

TEST(NotionSidebarFeatureTests, AllowsOnlyRunningNotesApplications)
{
    RunningAppInfo app;
    app.bundleIdentifier = QStringLiteral("md.obsidian");
    EXPECT_TRUE(NotionSidebarFeature::allows(app));
    app.bundleIdentifier = QStringLiteral("notion.id");
    app.isRunning = false;
    EXPECT_FALSE(NotionSidebarFeature::allows(app));
    app.isRunning = true;
    app.bundleIdentifier = QStringLiteral("Notion.id");
    EXPECT_FALSE(NotionSidebarFeature::allows(app));
    app.bundleIdentifier.reset();
    EXPECT_FALSE(NotionSidebarFeature::allows(app));
}

TEST(NotionSidebarGroupKindTests, RawValuesAndACancellationThatStays)
{
    QStringList raws;
    for (const NotionSidebarGroupKind kind : {NotionSidebarGroupKind::Recents, NotionSidebarGroupKind::Favorites,
                                              NotionSidebarGroupKind::PrivatePages, NotionSidebarGroupKind::Files})
        raws.append(rawValue(kind));
    EXPECT_EQ(raws, (QStringList{"recents", "favorites", "privatePages", "files"}));

    NotionSidebarCancellation token;
    token.cancel();
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
}

} // namespace
} // namespace quaymark
