#pragma once

#include "Persistence/QuaymarkSetting.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Settings/SettingsDesignSlider.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"

#include <functional>

namespace quaymark {

// Ties the settings kit's controls to stored settings: the control shows the stored value, writes
// the user's edits back, and follows every accepted change of the store while it lives.
namespace SettingsKitBinding {

inline void bind(SettingsDesignToggle* toggle, QuaymarkSetting<bool> setting)
{
    setting.setOwner(toggle);
    toggle->setOn(setting.value());
    QObject::connect(toggle, &SettingsDesignToggle::toggled, toggle, [setting](bool on) { setting.setValue(on); });
    setting.observe(toggle, [toggle, setting] { toggle->setOn(setting.value()); });
}

inline void bind(SettingsFeatureToggle* toggle, QuaymarkSetting<bool> setting)
{
    setting.setOwner(toggle);
    toggle->setOn(setting.value());
    QObject::connect(toggle, &SettingsFeatureToggle::toggled, toggle, [setting](bool on) { setting.setValue(on); });
    setting.observe(toggle, [toggle, setting] { toggle->setOn(setting.value()); });
}

// Numeric settings (sizes in whole points or fractional values) through the slider's doubles.
template <class T>
void bind(SettingsDesignSlider* slider, QuaymarkSetting<T> setting)
{
    setting.setOwner(slider);
    slider->setValue(static_cast<double>(setting.value()));
    QObject::connect(slider, &SettingsDesignSlider::valueEdited, slider, [setting](double value) {
        if constexpr (std::is_integral_v<T>)
            setting.setValue(static_cast<T>(std::llround(value)));
        else
            setting.setValue(static_cast<T>(value));
    });
    setting.observe(slider, [slider, setting] { slider->setValue(static_cast<double>(setting.value())); });
}

// A choice setting: `option` gives the row for a value (its id, title and subtitle); `valueFor`
// gives the value of a chosen row.
template <class T>
void bind(SettingsDesignMenuPicker* picker, QuaymarkSetting<T> setting, std::function<SettingsMenuOption(const T&)> option,
          std::function<T(const SettingsMenuOption&)> valueFor)
{
    setting.setOwner(picker);
    picker->setSelection(option(setting.value()));
    QObject::connect(picker, &SettingsDesignMenuPicker::selectionChosen, picker,
                     [setting, valueFor](const SettingsMenuOption& chosen) { setting.setValue(valueFor(chosen)); });
    setting.observe(picker, [picker, setting, option] { picker->setSelection(option(setting.value())); });
}

} // namespace SettingsKitBinding

} // namespace quaymark
