// The import check alone: it reads only the file and decodes it (the fuzz target builds it so).
#include "Services/Settings/ConfigurationBackup.hpp"

#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Persistence/QuaymarkCheckedImport.hpp"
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
    // Decoded as the import reads it, which takes this decoding when the file stays the same.
    if (auto checked = QuaymarkCheckedImport::check(bytes); !checked)
        return std::unexpected(checked.error().description());
    return {};
}

} // namespace quaymark
