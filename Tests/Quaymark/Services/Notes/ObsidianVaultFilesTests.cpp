#include "Services/Notes/Obsidian/ObsidianVaultFiles.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace obsidian_vault_files_test {

TEST(ObsidianVaultList, ChoosesTheOpenThenTheNewestVault)
{
    struct Case {
        const char* what;
        QByteArray json;
        std::optional<QString> vault;
    };
    const std::vector<Case> cases{
        {"neither open: the larger ts", R"({"vaults":{"a":{"path":"/v/five","ts":5},"b":{"path":"/v/nine","ts":9}}})", "/v/nine"},
        {"open beats a newer closed one", R"({"vaults":{"a":{"path":"/v/open","ts":1,"open":true},"b":{"path":"/v/closed","ts":100}}})",
         "/v/open"},
        {"open that is not a boolean counts as closed",
         R"({"vaults":{"a":{"path":"/v/text","ts":50,"open":"true"},"b":{"path":"/v/real","ts":1,"open":true}}})", "/v/real"},
        {"ts that is not a number counts as 0", R"({"vaults":{"a":{"path":"/v/text","ts":"99"},"b":{"path":"/v/one","ts":1}}})",
         "/v/one"},
        {"equal ranks: the first met stays", R"({"vaults":{"a":{"path":"/v/first","ts":3},"b":{"path":"/v/second","ts":3}}})",
         "/v/first"},
        {"a vault that is not an object spoils the list", R"({"vaults":{"a":{"path":"/v/good","ts":3},"b":7}})", std::nullopt},
        {"vaults without a text path are skipped", R"({"vaults":{"a":{"ts":9},"b":{"path":4,"ts":8},"c":{},"d":{"path":"/v/d"}}})",
         "/v/d"},
        {"no candidate", R"({"vaults":{"a":{"ts":9},"c":{}}})", std::nullopt},
        {"no vaults key", R"({"other":{}})", std::nullopt},
        {"vaults is a list", R"({"vaults":[{"path":"/v/a"}]})", std::nullopt},
        {"top level is a list", R"([1,2])", std::nullopt},
        {"not JSON", "{\"vaults\":", std::nullopt},
        {"empty file", "", std::nullopt},
        {"a trailing slash is dropped", R"({"vaults":{"a":{"path":"/v/slash/"}}})", "/v/slash"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObsidianVaultFiles::chosenVault(c.json), c.vault) << c.what;
}

TEST(ObsidianVaultSettings, ReadsTheSortOrderAndBookmarkItemsOrFallsBack)
{
    EXPECT_EQ(ObsidianVaultFiles::fileSortOrder(R"({"fileSortOrder":"byModifiedTime"})"), "byModifiedTime");
    for (const QByteArray& fallback : {QByteArray(R"({"fileSortOrder":3})"), QByteArray("[]"), QByteArray("{"), QByteArray()})
        EXPECT_EQ(ObsidianVaultFiles::fileSortOrder(fallback), "alphabetical") << fallback.constData();

    EXPECT_EQ(ObsidianVaultFiles::bookmarkItems(R"({"items":[{"type":"file"},{"type":"group"}]})").size(), 2);
    for (const QByteArray& none : {QByteArray(R"({"items":[{"type":"file"},3]})"), QByteArray(R"({"items":{}})"),
                                   QByteArray(R"([{"type":"file"}])"), QByteArray("nope")})
        EXPECT_TRUE(ObsidianVaultFiles::bookmarkItems(none).isEmpty()) << none.constData();
}

TEST(ObsidianExcerpt, DropsFrontMatterHeadingMarksAndTheTitle)
{
    struct Case {
        const char* what;
        QByteArray text;
        std::optional<QString> excerpt;
    };
    const std::vector<Case> cases{
        {"closed front matter is skipped", "---\ntags: [a]\n---\nFirst line\nSecond", "First line\nSecond"},
        {"front matter opener with spaces", "  ---\t\nkey: v\n --- \nBody", "Body"},
        {"an unclosed block stays", "---\nkey: v\nBody", "---\nkey: v\nBody"},
        {"a lone rule is no front matter", "---", "---"},
        {"the title heading goes, other headings lose their marks", "# Ideas\n## Next steps\nDo it", "Next steps\nDo it"},
        {"every line equal to the title goes", "Ideas\ntext\nIdeas", "text"},
        {"marks inside a line stay", "Tag #one and **bold**", "Tag #one and **bold**"},
        {"carriage returns split lines too", "one\r\ntwo\rthree", "one\ntwo\nthree"},
        {"unicode line separators split", QString::fromUtf8("a\u2028b").toUtf8(), "a\nb"},
        {"only blank lines", "\n  \n\t\n", std::nullopt},
        {"only the title", "# Ideas\n\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObsidianVaultFiles::excerpt(c.text, QStringLiteral("Ideas")), c.excerpt) << c.what;
}

TEST(ObsidianExcerpt, ReadsOnlyTheFirstBytesAndKeepsTwoHundredCharacters)
{
    // 4 KiB of one line, then a line past the boundary that must never show.
    QByteArray text(4096, 'a');
    text += "\nLATE";
    const std::optional<QString> excerpt = ObsidianVaultFiles::excerpt(text, QStringLiteral("t"));
    ASSERT_TRUE(excerpt);
    EXPECT_EQ(excerpt->size(), 200);
    EXPECT_FALSE(excerpt->contains(QLatin1String("LATE")));

    // A character cut at the boundary becomes one replacement character; emoji count as one.
    const QByteArray emoji = QString::fromUtf8("\U0001F600").toUtf8();
    QByteArray cut = emoji.repeated(1023) + emoji.left(2) + QByteArray("tail");
    const std::optional<QString> shortened = ObsidianVaultFiles::excerpt(cut, QStringLiteral("t"));
    ASSERT_TRUE(shortened);
    EXPECT_EQ(*shortened, QString::fromUtf8("\U0001F600").repeated(200));
    const std::optional<QString> boundary = ObsidianVaultFiles::excerpt(emoji.repeated(10) + emoji.left(2), QStringLiteral("t"));
    ASSERT_TRUE(boundary);
    EXPECT_TRUE(boundary->endsWith(QChar(QChar::ReplacementCharacter)));
}

} // namespace obsidian_vault_files_test
