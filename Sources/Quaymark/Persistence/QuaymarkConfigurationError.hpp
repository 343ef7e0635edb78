#pragma once

#include "Json/JsonCodingError.hpp"
#include "Persistence/QuaymarkAtomicFile.hpp"

#include <QString>

#include <variant>

namespace quaymark {

// The configuration file's four errors. description() is the localised text shown to the user.
struct QuaymarkConfigurationError {
    enum class Kind { unsupportedVersion, invalidFile, tooLarge, unreadableConfiguration };

    Kind kind = Kind::invalidFile;
    qint64 version = 0; // the file's version, for unsupportedVersion

    static QuaymarkConfigurationError unsupportedVersion(qint64 version) { return {Kind::unsupportedVersion, version}; }
    static QuaymarkConfigurationError invalidFile() { return {Kind::invalidFile, 0}; }
    static QuaymarkConfigurationError tooLarge() { return {Kind::tooLarge, 0}; }
    static QuaymarkConfigurationError unreadableConfiguration() { return {Kind::unreadableConfiguration, 0}; }

    QString localizationKey() const;
    QString englishDefault() const;
    QString description() const;

    bool operator==(const QuaymarkConfigurationError&) const = default;
};

// Why a store operation (flush, import, a save) failed: a configuration error, a file error or an
// encoding error.
struct QuaymarkConfigurationStoreError {
    std::variant<QuaymarkConfigurationError, FileOperationError, JsonCodingError> reason;

    const QuaymarkConfigurationError* configurationError() const { return std::get_if<QuaymarkConfigurationError>(&reason); }
    QString description() const;
};

} // namespace quaymark
