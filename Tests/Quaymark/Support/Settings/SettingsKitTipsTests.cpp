#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Panel/DrawerSearchField.hpp"
#include "Support/Settings/SettingsDesignSlider.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Settings/SettingsWindowTitleBar.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

// The kit's controls carry the program's own hover tip, never Qt's tooltip.
TEST(SettingsKitTipsTest, ControlsCarryTheSharedTip)
{
    SettingsDesignToggle toggle("Flag");
    SettingsDesignSlider slider({.lower = 0, .upper = 10, .step = 1, .defaultValue = 5, .accessibilityLabel = "S"});
    DrawerSearchField field("Search");
    SettingsWindowTitleBar titleBar;
    for (QWidget* widget : std::initializer_list<QWidget*>{&toggle, &slider, field.clearButton(), titleBar.closeButton()}) {
        EXPECT_NE(QuaymarkTipAnchor::of(widget), nullptr) << widget->metaObject()->className();
        EXPECT_TRUE(widget->toolTip().isEmpty());
    }
}

} // namespace
