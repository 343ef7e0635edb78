// The menu-bar card: its hint's link opens the desktop's menu-bar settings and hands every other
// link on; its switch asks for fresh badge counts only when turned on; its preview follows the
// switch; and it picks the layout that fits its width.
#include "Quaymark/Views/Settings/SettingsPageFixture.hpp"

#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Views/Settings/Appearance/MenuBarSettingsCard.hpp"

#include <QLabel>
#include <QTextDocument>
#include <QTest>

namespace menu_bar_settings_card_test {

using namespace settingspagetest;

class MenuBarSettingsCardTest : public SettingsPageTest {
protected:
    MenuBarSettingsCardTest()
    {
        registry.attachments.push_back([this](SettingsView& v) {
            MenuBarSettingsActions::Services services;
            services.openMenuBarSettings = [this] { ++paneOpens; };
            services.openOtherLink = [this](const QUrl& url) { passedOn.append(url); };
            new MenuBarSettingsActions(v, std::move(services));
        });
    }
    MenuBarSettingsCard* makeCard(int width)
    {
        makeView(SettingsCategory::advanced);
        card = new MenuBarSettingsCard(*view);
        card->resize(width, card->heightForWidth(width));
        card->show();
        QCoreApplication::processEvents();
        return card;
    }

    int paneOpens = 0;
    QList<QUrl> passedOn;
    MenuBarSettingsCard* card = nullptr;
    ~MenuBarSettingsCardTest() override { delete card; }
};

TEST_F(MenuBarSettingsCardTest, OnlyTheMenuBarLinkOpensTheSettingsPage)
{
    const struct {
        QString link;
        bool opensPane;
    } cases[] = {
        {"quaymark-menubar-settings://open", true},
        {"quaymark-menubar-settings://elsewhere", true}, // only the scheme counts
        {"quaymark-permission-details://open", false},
        {"https://example.com/menubar", false},
        {"menubar-settings", false}, // no scheme
    };
    makeCard(900);
    QLabel* hint = card->shownRow()->hint();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().contains(QStringLiteral("href=\"quaymark-menubar-settings://open\"")));
    EXPECT_EQ(hint->openExternalLinks(), false);
    for (const auto& c : cases) {
        const int opens = paneOpens;
        const qsizetype passed = passedOn.size();
        Q_EMIT hint->linkActivated(c.link);
        EXPECT_EQ(paneOpens - opens, c.opensPane ? 1 : 0) << qPrintable(c.link);
        EXPECT_EQ(passedOn.size() - passed, c.opensPane ? 0 : 1) << qPrintable(c.link);
        if (!c.opensPane && !passedOn.isEmpty()) {
            EXPECT_EQ(passedOn.last(), QUrl(c.link));
        }
    }
}

TEST_F(MenuBarSettingsCardTest, TheHintReadsAsOneSentenceWithItsSpacesKept)
{
    makeCard(900);
    QTextDocument document;
    document.setHtml(card->shownRow()->hint()->text());
    EXPECT_EQ(document.toPlainText().replace(QChar::Nbsp, QLatin1Char(' ')),
              QStringLiteral("Use Hide Other App Icons to save menu bar space"));
}

TEST_F(MenuBarSettingsCardTest, SwitchingOnReadsTheBadgesOnceAndOffReadsNone)
{
    QuaymarkSetting<bool>(QStringLiteral("Quaymark.menuBarBadgesEnabled"), true).setValue(false);
    makeCard(900);
    NotificationBadgeService* badges = h.state->badgeService();
    ASSERT_NE(badges, nullptr);
    ASSERT_EQ(h.app(QStringLiteral("com.apple.mail"))->notificationBadgeCount, 0) << "nothing read yet";
    SettingsDesignToggle* toggle = card->shownRow()->toggle();
    ASSERT_FALSE(toggle->isOn());
    EXPECT_FALSE(card->shownRow()->preview()->showsAppBadges());

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(view->settings().menuBarBadgesEnabled.value());
    EXPECT_TRUE(badges->isRefreshing()) << "a read starts at once";
    h.deliver();
    EXPECT_EQ(h.app(QStringLiteral("com.apple.mail"))->notificationBadgeCount, 3) << "and its counts are applied";
    EXPECT_EQ(h.app(QStringLiteral("com.tinyspeck.slackmacgap"))->notificationBadgeCount, 12);
    EXPECT_TRUE(toggle->isOn());
    SettingsMenuBarBadgePreview* preview = card->shownRow()->preview();
    EXPECT_TRUE(preview->showsAppBadges());
    QStringList counts;
    for (const auto& item : preview->items())
        if (!item.id.isEmpty())
            counts << item.countText;
    EXPECT_EQ(counts, (QStringList{"3", "12"})) << "the preview follows the running applications";

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(view->settings().menuBarBadgesEnabled.value());
    EXPECT_FALSE(badges->isRefreshing()) << "switching off reads nothing";
    EXPECT_FALSE(preview->showsAppBadges());
}

TEST_F(MenuBarSettingsCardTest, TheLayoutFollowsTheWidth)
{
    makeCard(1200);
    EXPECT_EQ(card->shownRow(), card->besideRow());
    EXPECT_FALSE(card->belowRow()->isVisible());
    const int wide = card->besideRow()->sizeHint().width();
    const int narrowest = card->minimumSizeHint().width();
    ASSERT_LT(narrowest, wide) << "the card never asks for the wide layout's width";
    const struct {
        int width;
        bool below;
    } cases[] = {{wide, false}, {wide - 1, true}, {narrowest, true}, {wide + 40, false}};
    for (const auto& c : cases) {
        card->resize(c.width, card->heightForWidth(c.width));
        QCoreApplication::processEvents();
        EXPECT_EQ(card->shownRow() == card->belowRow(), c.below) << c.width;
        EXPECT_TRUE(card->shownRow()->isVisible()) << c.width;
        EXPECT_EQ(card->shownRow()->preview()->parentWidget() != card->shownRow()->toggle()->parentWidget(), c.below)
            << c.width << ": the preview sits beside the switch only in the wide layout";
    }
}

} // namespace menu_bar_settings_card_test
