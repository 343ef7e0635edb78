#include "Services/Finder/Tags/FinderDrawerColorTags.hpp"
#include "Services/Finder/FinderDrawerSortMode.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Localization/QuaymarkResources.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace sort_and_color_tests {

TEST(FinderDrawerSortMode, IdentifiersTitlesAndOrder)
{
    struct Row {
        FinderDrawerSortMode mode;
        const char* identifier;
        const char* english;
    };
    const Row rows[] = {{FinderDrawerSortMode::none, "none", "None"},
                        {FinderDrawerSortMode::name, "name", "Name"},
                        {FinderDrawerSortMode::kind, "kind", "Kind"},
                        {FinderDrawerSortMode::application, "application", "Application"},
                        {FinderDrawerSortMode::lastOpened, "lastOpened", "Date Last Opened"},
                        {FinderDrawerSortMode::added, "added", "Date Added"},
                        {FinderDrawerSortMode::modified, "modified", "Date Modified"},
                        {FinderDrawerSortMode::created, "created", "Date Created"},
                        {FinderDrawerSortMode::size, "size", "Size"},
                        {FinderDrawerSortMode::tags, "tags", "Tags"}};
    ASSERT_EQ(std::size(rows), FinderDrawerSortModes::allCases.size());
    const QuaymarkL10nTable english = QuaymarkL10nTable::load(QuaymarkLanguage::english, QuaymarkResources::directory());
    for (size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        EXPECT_EQ(FinderDrawerSortModes::allCases[index], row.mode) << index;
        EXPECT_EQ(FinderDrawerSortModes::identifier(row.mode), row.identifier);
        EXPECT_EQ(FinderDrawerSortModes::fromIdentifier(row.identifier), row.mode);
        EXPECT_EQ(FinderDrawerSortModes::titleKey(row.mode), QStringLiteral("finder.sort.") + row.identifier);
        EXPECT_EQ(english.string(FinderDrawerSortModes::titleKey(row.mode), QString()), row.english) << row.identifier;
    }
}

TEST(FinderDrawerSortMode, OtherTextsGiveNoMode)
{
    for (const char* text : {"Name", "LASTOPENED", "", " name", "name ", "dateAdded"})
        EXPECT_FALSE(FinderDrawerSortModes::fromIdentifier(QString::fromUtf8(text))) << text;
}

TEST(FinderDrawerColorTags, BothSpellingsAreOneTag)
{
    struct Row {
        const char* stored;
        std::optional<int> label;
    };
    const Row rows[] = {{"红色", 6}, {"Red", 6}, {"red", 6}, {" Orange\n7", 7}, {"黄色", 5}, {"Green", 2}, {"蓝色", 4},
                        {"Purple", 3}, {"灰色\n1", 1}, {"Grey", std::nullopt}, {"Work", std::nullopt}, {"", std::nullopt}};
    for (const Row& row : rows)
        EXPECT_EQ(FinderDrawerColorTags::labelNumber(QString::fromUtf8(row.stored)), row.label) << row.stored;
    EXPECT_TRUE(FinderDrawerColorTags::sameTag("Red", "红色"));
    EXPECT_FALSE(FinderDrawerColorTags::sameTag("Red", "Orange"));
    EXPECT_FALSE(FinderDrawerColorTags::sameTag("Red", "Work"));
    EXPECT_TRUE(FinderDrawerColorTags::sameTag("Work\n4", " Work"));
}

TEST(FinderDrawerColorTags, TogglingKeepsTheFilesSpelling)
{
    struct Row {
        QStringList tags;
        QString toggled;
        QStringList expected;
    };
    const QString red = FinderDrawerColorTags::localizedName(6);
    const Row rows[] = {
        {{"Red", "Work"}, "红色", {"Work"}},               // the English spelling goes when the Chinese one is chosen
        {{"红色", "Work"}, "Red", {"Work"}},
        {{"Work"}, "红色", {"Work", red}},                  // added under the interface language's name
        {{"Red\n6", "红色"}, "red", {}},                    // every spelling goes
        {{"Work", "Later"}, "Work", {"Later"}},
        {{"Later"}, " Work ", {"Later", "Work"}},
        {{"Blue"}, "Red", {"Blue", red}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FinderDrawerColorTags::toggled(row.tags, row.toggled), row.expected) << row.tags.join(",").toStdString();
}

TEST(FinderDrawerColorTags, ColoursAreNamedInTheInterfaceLanguage)
{
    const QString resources = QuaymarkResources::directory();
    const QuaymarkL10nTable english = QuaymarkL10nTable::load(QuaymarkLanguage::english, resources);
    const QuaymarkL10nTable chinese = QuaymarkL10nTable::load(QuaymarkLanguage::simplifiedChinese, resources);
    for (const auto& color : FinderDrawerColorTags::all()) {
        EXPECT_EQ(english.string(color.titleKey, QString()), color.englishName);
        EXPECT_EQ(chinese.string(color.titleKey, QString()), color.chineseName);
    }
    EXPECT_EQ(FinderDrawerColorTags::localizedName(0), QString());
}

} // namespace sort_and_color_tests
} // namespace quaymark
