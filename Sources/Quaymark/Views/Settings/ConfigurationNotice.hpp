#pragma once

#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <QString>

namespace quaymark {

// The words of the panel's notice about the settings file: what start-up reset and where the
// file as it was is kept, or that a save failed. Localised.
struct ConfigurationNotice {
    QString title;
    QString message;

    // At most this many reset settings are named; the rest are counted.
    static constexpr qsizetype maximumNamedKeys = 5;

    static ConfigurationNotice afterLoad(const QuaymarkConfigurationLoadReport& report, const QString& filePath);
    static ConfigurationNotice saveFailed(const QString& description);
};

} // namespace quaymark
