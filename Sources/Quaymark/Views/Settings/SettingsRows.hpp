#pragma once

#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// The rows the pages share. Each row shows its binding when built and again on every changed()
// of the view, and writes the user's edits through it at once.

// A switch row: the symbol, the title, the description as detail and a toggle.
SettingsChromeRow* chromeToggleRow(SettingsView& view, const QString& icon, const QString& title,
                                   const std::optional<QString>& description, SettingsBinding<bool> isOn,
                                   bool showsDivider);

// A slider row: the slider and its value as "%lld px" in a 46-point label.
SettingsChromeRow* chromeSliderRow(SettingsView& view, const QString& icon, const QString& title,
                                   const std::optional<QString>& description, SettingsBinding<double> value,
                                   double lower, double upper, double step, double defaultValue, bool showsDivider);

// A picker row over options given by id; the typed form below maps them.
SettingsChromeRow* chromePickerRowOfOptions(SettingsView& view, const QString& icon, const QString& title,
                                            const std::optional<QString>& description,
                                            SettingsBinding<QString> selectionID, QList<SettingsMenuOption> options,
                                            bool showsDivider);

// The bound picker alone, for a row that puts more beside it (the picker a picker row shows).
SettingsDesignMenuPicker* chromeMenuPicker(SettingsView& view, const QString& title, SettingsBinding<QString> selectionID,
                                           QList<SettingsMenuOption> options);

// Typed options as the pickers show them, and the typed binding as one over their ids.
template <class T>
struct ChromePickerOptions {
    QList<SettingsMenuOption> rows;
    SettingsBinding<QString> byID;

    ChromePickerOptions(SettingsBinding<T> selection, const QList<T>& options, std::function<QString(const T&)> optionID,
                        std::function<QString(const T&)> optionTitle,
                        std::function<std::optional<QString>(const T&)> optionSubtitle)
    {
        for (const T& option : options)
            rows.append(SettingsMenuOption{optionID(option), optionTitle(option),
                                           optionSubtitle ? optionSubtitle(option) : std::nullopt});
        byID = {[selection, optionID] { return optionID(selection.get()); },
                [selection, options, optionID](const QString& id) {
                    for (const T& option : options)
                        if (optionID(option) == id) {
                            selection.set(option);
                            return;
                        }
                }};
    }
};

template <class T>
SettingsChromeRow* chromePickerRow(SettingsView& view, const QString& icon, const QString& title,
                                   const std::optional<QString>& description, SettingsBinding<T> selection,
                                   const QList<T>& options, std::function<QString(const T&)> optionID,
                                   std::function<QString(const T&)> optionTitle,
                                   std::function<std::optional<QString>(const T&)> optionSubtitle, bool showsDivider)
{
    ChromePickerOptions<T> typed(std::move(selection), options, std::move(optionID), std::move(optionTitle),
                                 std::move(optionSubtitle));
    return chromePickerRowOfOptions(view, icon, title, description, std::move(typed.byID), std::move(typed.rows), showsDivider);
}

template <class T>
SettingsDesignMenuPicker* chromeMenuPickerOf(SettingsView& view, const QString& title, SettingsBinding<T> selection,
                                             const QList<T>& options, std::function<QString(const T&)> optionID,
                                             std::function<QString(const T&)> optionTitle)
{
    ChromePickerOptions<T> typed(std::move(selection), options, std::move(optionID), std::move(optionTitle), {});
    return chromeMenuPicker(view, title, std::move(typed.byID), std::move(typed.rows));
}

} // namespace quaymark
