#pragma once

#include "Models/AppLibrary/ApplicationDrawerGridDensity.hpp"
#include "Models/AppLibrary/ApplicationSearchAliasCodec.hpp"
#include "Persistence/QuaymarkSetting.hpp"

namespace quaymark {

// The settings the application drawer's view binds, with their keys and defaults.
struct ApplicationDrawerSettings {
    // Null stores: the shared ones (or the widget tree's, once an owner is set).
    explicit ApplicationDrawerSettings(QuaymarkConfigurationStore* store = nullptr, QuaymarkRuntimeStore* runtimeStore = nullptr);

    QuaymarkSetting<double> panelFontSize;
    QuaymarkSetting<bool> launchpadAppShowsTitle;
    QuaymarkSetting<double> launchpadAppIconSize;
    QuaymarkSetting<ApplicationDrawerGridDensity> launchpadAppGridDensity;
    QuaymarkSetting<QString> appSearchAliasesData; // JSON text, see ApplicationSearchAliasCodec

    // The decoded aliases (empty when the stored text is unreadable).
    ApplicationSearchAliases searchAliases() const;
};

} // namespace quaymark
