// The import check alone: it reads only the file and the codec (the fuzz target builds it so).
#include "Services/Settings/ConfigurationBackup.hpp"

#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Persistence/QuaymarkConfigurationCodec.hpp"

#include <cerrno>

namespace quaymark {

namespace {

static_assert(ConfigurationBackup::maximumImportBytes == QuaymarkConfigurationCodec::maximumInputBytes);

QString tooLargeText()
{
    return QuaymarkConfigurationError::tooLarge().description();
}

} // namespace

ConfigurationBackup::Outcome ConfigurationBackup::checkImport(const QString& path)
{
    // A size that cannot be told is no refusal: the capped read below still stops a long file.
    if (const auto size = QuaymarkAtomicFile::size(path); size && *size > maximumImportBytes)
        return std::unexpected(tooLargeText());
    const auto bytes = QuaymarkAtomicFile::read(path, maximumImportBytes);
    if (!bytes)
        return std::unexpected(bytes.error().code == EFBIG ? tooLargeText() : bytes.error().description());
    return checkImportBytes(*bytes);
}

ConfigurationBackup::Outcome ConfigurationBackup::checkImportBytes(const QByteArray& bytes)
{
    if (bytes.size() > maximumImportBytes)
        return std::unexpected(tooLargeText());
    if (auto decoded = QuaymarkConfigurationCodec::decode(bytes); !decoded)
        return std::unexpected(decoded.error().description());
    return {};
}

} // namespace quaymark
