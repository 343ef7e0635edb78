// The Tabs & AI Chats page: its header's switch turns the spacing card on and off without losing
// the stored spacing, and the spacing picker offers the three densities and writes the key.
#include "Quaymark/Views/Settings/SettingsPageFixture.hpp"

#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Views/Settings/Browser/BrowserPage.hpp"

#include <QLabel>
#include <QTest>

namespace browser_page_test {

using namespace settingspagetest;

class BrowserPageTest : public SettingsPageTest {
protected:
    BrowserPageTest()
    {
        registry.pages[SettingsCategory::browser] = [](SettingsView& v) -> QWidget* { return new BrowserPage(v); };
        registry.headers[SettingsCategory::browser] = [](SettingsView& v) -> QWidget* { return new BrowserPageHeader(v); };
    }
    BrowserPage* page() const { return view->findChild<BrowserPage*>(); }
    BrowserPageHeader* header() const { return view->findChild<BrowserPageHeader*>(); }
    SettingsDesignMenuPicker* picker() const
    {
        return page() && page()->spacingRow() ? qobject_cast<SettingsDesignMenuPicker*>(page()->spacingRow()->accessory()) : nullptr;
    }
    QString storedDensity() const
    {
        return toRaw(QuaymarkConfigurationStore::shared().configuration().appearance.runningChildListDensity);
    }
};

TEST_F(BrowserPageTest, AFreshConfigurationShowsTheModuleOnAndThreeDensities)
{
    QuaymarkConfigurationStore::shared().updateConfiguration([](QuaymarkConfiguration& c) { c = QuaymarkConfiguration(); });
    makeView(SettingsCategory::browser);
    ASSERT_NE(header(), nullptr) << "the page's own header replaces the standard one";
    EXPECT_EQ(header()->titleLabel()->text(), QStringLiteral("Tabs & AI Chats"));
    EXPECT_TRUE(header()->moduleToggle()->isOn());
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(picker()->selection().title, QStringLiteral("Comfortable"));
    const QList<SettingsMenuOption> expected{{QStringLiteral("compact"), QStringLiteral("Compact"), std::nullopt},
                                             {QStringLiteral("comfortable"), QStringLiteral("Comfortable"), std::nullopt},
                                             {QStringLiteral("spacious"), QStringLiteral("Spacious"), std::nullopt}};
    EXPECT_EQ(picker()->options(), expected);
}

TEST_F(BrowserPageTest, ThePickerWritesTheDensityKey)
{
    makeView(SettingsCategory::browser);
    ASSERT_NE(picker(), nullptr);
    for (const QString& id : {QStringLiteral("spacious"), QStringLiteral("compact"), QStringLiteral("comfortable")}) {
        QTest::mouseClick(picker(), Qt::LeftButton);
        ASSERT_TRUE(picker()->isPresented());
        SettingsMenuList* list = picker()->list();
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (int i = 0; i < list->rowCount(); ++i)
            if (picker()->options().at(i).id == id)
                row = i;
        ASSERT_GE(row, 0) << qPrintable(id);
        list->chooseRow(row);
        EXPECT_EQ(storedDensity(), id);
        EXPECT_EQ(settings().runningChildListDensity.value(), fromRaw<RunningChildListDensity>(id).value());
        EXPECT_EQ(picker()->selection().id, id) << "the picker shows what was stored";
    }
}

TEST_F(BrowserPageTest, TheHeaderSwitchRemovesTheCardAndKeepsTheStoredDensity)
{
    makeView(SettingsCategory::browser);
    settings().runningChildListDensity.setValue(RunningChildListDensity::spacious);
    ASSERT_NE(page()->spacingRow(), nullptr);

    QTest::mouseClick(header()->moduleToggle(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(settings().browserModuleEnabled.value());
    EXPECT_FALSE(header()->moduleToggle()->isOn());
    ASSERT_NE(page(), nullptr) << "the page still shows with the module off";
    EXPECT_EQ(page()->spacingRow(), nullptr);
    EXPECT_TRUE(page()->findChildren<SettingsChromeSection*>().isEmpty());
    EXPECT_EQ(storedDensity(), QStringLiteral("spacious"));

    QTest::mouseClick(header()->moduleToggle(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(settings().browserModuleEnabled.value());
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(picker()->selection().id, QStringLiteral("spacious")) << "the density comes back with the card";
}

TEST_F(BrowserPageTest, AModuleTurnedOffElsewhereShowsInTheHeaderAndPage)
{
    makeView(SettingsCategory::browser);
    ASSERT_TRUE(header()->moduleToggle()->isOn());
    QuaymarkConfigurationStore::shared().set(false, QStringLiteral("Quaymark.browserModuleEnabled"));
    settle();
    EXPECT_FALSE(header()->moduleToggle()->isOn());
    EXPECT_EQ(page()->spacingRow(), nullptr);
}

} // namespace browser_page_test
