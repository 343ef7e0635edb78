#include "Support/Settings/SettingsCategory.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(SettingsCategoryTest, RawValuesAreThePagesNamesInOrder)
{
    QStringList raws;
    for (SettingsCategory category : allSettingsCategories())
        raws << toRaw(category);
    EXPECT_EQ(raws, (QStringList{"general", "appearance", "permissions", "dock", "browser", "advanced",
                                 "acknowledgements", "about"}));
}

TEST(SettingsCategoryTest, SidebarRowsFollowThePageOrderInFiveGroups)
{
    const auto& rows = settingsSidebarRows();
    ASSERT_EQ(rows.size(), allSettingsCategories().size());
    QList<QList<SettingsCategory>> groups;
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].category, allSettingsCategories()[i]);
        if (i == 0 || rows[i].hasDividerAbove)
            groups.append(QList<SettingsCategory>());
        groups.last().append(rows[i].category);
    }
    using C = SettingsCategory;
    EXPECT_EQ(groups, (QList<QList<C>>{{C::general, C::appearance}, {C::permissions}, {C::dock, C::browser},
                                       {C::advanced}, {C::acknowledgements, C::about}}));
    EXPECT_EQ(rows[3].symbolName, "square.grid.3x2.fill");
    EXPECT_EQ(rows[3].iconPointSize, 11);
}

struct TextCase {
    SettingsCategory category;
    QString title;
    bool hasSubtitle;
    std::optional<QString> featureToggle;
};

TEST(SettingsCategoryTest, TitlesSubtitlesAndFeatureSwitches)
{
    using C = SettingsCategory;
    const TextCase cases[] = {
        {C::general, "General", false, std::nullopt},
        {C::appearance, "Appearance", false, std::nullopt},
        {C::permissions, "Permissions", true, std::nullopt},
        {C::dock, "Dock", true, QString("Enable Dock")},
        {C::browser, "Tabs & AI Chats", true, QString("Enable Tabs & AI Chats")},
        {C::advanced, "Advanced", false, std::nullopt},
        {C::acknowledgements, "Credits", false, std::nullopt},
        {C::about, "About", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toRaw(c.category).toStdString());
        EXPECT_EQ(settingsCategoryTitle(c.category), c.title);
        EXPECT_EQ(settingsCategorySubtitle(c.category).has_value(), c.hasSubtitle);
        EXPECT_EQ(settingsCategoryFeatureToggleTitle(c.category), c.featureToggle);
    }
}

} // namespace
