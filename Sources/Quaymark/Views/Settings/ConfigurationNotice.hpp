#pragma once

#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <QString>

namespace quaymark {

// The words of the panel's notice about the settings file: what start-up reset and where the
// file as it was is kept, that a newer version wrote it, or that a save failed. Localised.
struct ConfigurationNotice {
    QString title;
    QString message;

    // At most this many reset settings are named; the rest are counted.
    static constexpr qsizetype maximumNamedKeys = 5;

    static ConfigurationNotice afterLoad(const QuaymarkConfigurationLoadReport& report, const QString& filePath);
    static ConfigurationNotice saveFailed(const QString& description);
    // The file was written by a newer version: what this one does with it.
    static ConfigurationNotice newerFile(qint64 fileVersion, qint64 supportedVersion);
};

} // namespace quaymark
