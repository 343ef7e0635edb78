#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

using namespace quaymark;

namespace {

struct SectionCase {
    const char* name;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<bool> isOn;
    bool header;
    bool toggle;
};

class SettingsChromeSectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SettingsChromeSectionTest, HeaderAndSwitchFollowTheTexts)
{
    const SectionCase& c = GetParam();
    auto* content = new QLabel("content");
    SettingsChromeSection section(c.title, c.description, c.isOn, content);
    section.resize(600, 300);
    section.show();
    EXPECT_EQ(section.header() != nullptr, c.header);
    EXPECT_EQ(section.featureToggle() != nullptr, c.toggle);
    EXPECT_EQ(section.titleLabel() != nullptr, c.title.has_value() && c.header);
    if (!c.header)
        EXPECT_EQ(content->geometry().top(), 0) << "content alone, from the top";
    else
        EXPECT_EQ(content->geometry().top(), section.header()->geometry().bottom() + 1 + 16);
    if (c.toggle) {
        // At the trailing end of the header.
        const QRect toggle = section.featureToggle()->geometry();
        EXPECT_EQ(toggle.right(), section.header()->width() - 1);
        EXPECT_EQ(section.featureToggle()->toggle()->accessibleName(), c.title.value_or(QString()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsChromeSectionTest,
    ::testing::Values(SectionCase{"Nothing", std::nullopt, std::nullopt, std::nullopt, false, false},
                      SectionCase{"SwitchWithoutTextsIsNotShown", std::nullopt, std::nullopt, true, false, false},
                      SectionCase{"TitleOnly", QString("Player"), std::nullopt, std::nullopt, true, false},
                      SectionCase{"DescriptionWithSwitch", std::nullopt, QString("Quit idle apps"), false, true, true},
                      SectionCase{"Both", QString("Auto-quit"), QString("Quit idle apps"), true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsChromeSectionTest2, LongDescriptionWrapsAndPushesTheContentDown)
{
    auto* content = new QLabel("content");
    const QString longText = QString("word ").repeated(80);
    SettingsChromeSection section(QString("Title"), longText, std::nullopt, content);
    section.resize(300, 600);
    section.show();
    EXPECT_TRUE(section.descriptionLabel()->wordWrap());
    EXPECT_GT(section.descriptionLabel()->height(), 3 * section.descriptionLabel()->fontMetrics().height());
    EXPECT_GT(content->geometry().top(), section.descriptionLabel()->mapTo(&section, QPoint(0, 0)).y() +
                                             section.descriptionLabel()->height());
}

TEST(SettingsChromeSectionTest2, SectionSwitchReportsEdits)
{
    SettingsChromeSection section(QString("Auto-quit"), std::nullopt, false, new QLabel("x"));
    section.show();
    QSignalSpy edited(&section, &SettingsChromeSection::isOnEdited);
    QTest::mouseClick(section.featureToggle()->toggle(), Qt::LeftButton);
    ASSERT_EQ(edited.count(), 1);
    EXPECT_TRUE(edited.at(0).at(0).toBool());
}

TEST(SettingsChromeRowTest, MinimumHeightDividerAndTopAlignment)
{
    auto* accessory = new SettingsDesignToggle("Switch");
    SettingsChromeRow row(SettingsChromeIcon::system("gearshape"), "Launch at login", true,
                          SettingsChromeRowAlignment::center, nullptr, accessory);
    row.resize(600, row.sizeHint().height());
    row.show();
    EXPECT_GE(row.height(), 64);
    EXPECT_EQ(row.dividerRect().left(), 64);
    EXPECT_EQ(row.dividerRect().right(), 600);

    auto* tallDetail = new QLabel("one\ntwo\nthree\nfour\nfive\nsix");
    auto* topAccessory = new SettingsDesignToggle("Switch");
    SettingsChromeRow top(SettingsChromeIcon::system("gearshape"), "Title", false, SettingsChromeRowAlignment::top,
                          tallDetail, topAccessory);
    top.resize(600, top.sizeHint().height());
    top.show();
    const int titleTop = top.titleLabel()->mapTo(&top, QPoint(0, 0)).y();
    EXPECT_EQ(top.iconView()->mapTo(&top, QPoint(0, 0)).y(), titleTop + 1);
    EXPECT_EQ(topAccessory->mapTo(&top, QPoint(0, 0)).y(), titleTop + 1);
    EXPECT_FALSE(top.showsDivider());
}

TEST(SettingsChromeIconTest, MissingImagesShowTheAppSymbolAndOnlyImageTilesHaveBorders)
{
    QPixmap red(64, 32);
    red.fill(Qt::red);
    struct Case {
        SettingsChromeIcon icon;
        bool placeholder;
        bool border;
    };
    const Case cases[] = {
        {SettingsChromeIcon::system("bell"), false, false},
        {SettingsChromeIcon::image(std::nullopt), true, false},
        {SettingsChromeIcon::plainImage(std::nullopt), true, false},
        {SettingsChromeIcon::image(QIcon(red)), false, true},
        {SettingsChromeIcon::plainImage(QIcon(red)), false, false},
    };
    for (const auto& c : cases) {
        SettingsChromeIconView view(c.icon);
        EXPECT_EQ(view.showsPlaceholder(), c.placeholder);
        EXPECT_EQ(view.showsBorder(), c.border);
        EXPECT_EQ(view.size(), QSize(32, 32));
        view.grab(); // paints without a window
    }
}

TEST(SettingsChromeCardTest, RowsStackWithoutGapsAndAreClippedToTheCorners)
{
    SettingsChromeCard card;
    auto* first = new SettingsChromeRow(SettingsChromeIcon::system("bell"), "One", true,
                                        SettingsChromeRowAlignment::center, nullptr, nullptr);
    auto* second = new SettingsChromeRow(SettingsChromeIcon::system("bell"), "Two", false,
                                         SettingsChromeRowAlignment::center, nullptr, nullptr);
    card.addRow(first);
    card.addRow(second);
    card.resize(500, card.sizeHint().height());
    card.show();
    EXPECT_EQ(first->geometry().top(), 0);
    EXPECT_EQ(second->geometry().top(), first->geometry().bottom() + 1);
    EXPECT_FALSE(card.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(card.mask().contains(QPoint(250, 10)));
}

} // namespace
