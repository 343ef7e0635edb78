#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/Settings/SettingsKitBinding.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

using namespace quaymark;

namespace {

class SettingsKitBindingTest : public ::testing::Test {
protected:
    static QuaymarkConfigurationStoreOptions options(const QTemporaryDir& folder)
    {
        QuaymarkConfigurationStoreOptions o;
        o.coalesceDelay = std::chrono::milliseconds(5);
        o.resourceFolder = folder.path();
        return o;
    }
    ~SettingsKitBindingTest() override { QuaymarkMotion::setPanelAnimationEnabledProvider({}); }

    QTemporaryDir folder;
    QuaymarkConfigurationStore store{folder.filePath("configuration.json"), options(folder)};
    QuaymarkRuntimeStore runtime{folder.filePath("runtime.json")};
};

TEST_F(SettingsKitBindingTest, ToggleShowsWritesAndFollowsTheSetting)
{
    QuaymarkSetting<bool> setting("test.kit.flag", true, &store, &runtime);
    SettingsDesignToggle toggle("Flag");
    toggle.show();
    SettingsKitBinding::bind(&toggle, setting);
    EXPECT_TRUE(toggle.isOn()) << "the default until something is stored";
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(setting.value());
    setting.setValue(true);
    EXPECT_TRUE(toggle.isOn()) << "a change made elsewhere shows";
}

TEST_F(SettingsKitBindingTest, SliderWritesWholeNumbersForIntegerSettings)
{
    QuaymarkSetting<int> setting("test.kit.width", 400, &store, &runtime);
    SettingsDesignSlider slider({.lower = 240, .upper = 620, .step = 10, .defaultValue = 400,
                                 .accessibilityLabel = "Width"});
    slider.show();
    SettingsKitBinding::bind(&slider, setting);
    EXPECT_EQ(slider.value(), 400);
    slider.accessibilityIncrement();
    EXPECT_EQ(setting.value(), 410);
    setting.setValue(250);
    EXPECT_EQ(slider.value(), 250);
}

TEST_F(SettingsKitBindingTest, PickerMapsOptionsToValues)
{
    QuaymarkSetting<QString> setting("test.kit.theme", "system", &store, &runtime);
    const QList<SettingsMenuOption> options{{"system", "System", std::nullopt}, {"dark", "Dark", std::nullopt}};
    SettingsDesignMenuPicker picker("Theme", options, options[0], 120, 100);
    auto option = [options](const QString& value) {
        for (const auto& o : options)
            if (o.id == value)
                return o;
        return SettingsMenuOption{value, value, std::nullopt};
    };
    SettingsKitBinding::bind<QString>(&picker, setting, option, [](const SettingsMenuOption& o) { return o.id; });
    EXPECT_EQ(picker.selection().id, "system");
    picker.list()->chooseRow(1);
    EXPECT_EQ(setting.value(), "dark");
    setting.setValue("system");
    EXPECT_EQ(picker.selection().id, "system");
}

} // namespace
