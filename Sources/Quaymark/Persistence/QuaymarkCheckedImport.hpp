#pragma once

#include "Persistence/QuaymarkConfigurationRecovery.hpp"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

#include <expected>
#include <optional>
#include <utility>

namespace quaymark {

// An import is checked when the user picks the file and made once the user confirms it: the
// decoding of the last file a check accepted is kept for the import that follows, which takes it
// when it reads the same bytes instead of decoding them again. One file at most is kept, until an
// import takes it or another check replaces it. Safe from any thread.
class QuaymarkCheckedImport {
public:
    // Decodes the bytes as an import reads them (QuaymarkConfigurationRecovering::decode) and keeps
    // a file that decodes whole; a file with values that do not read is refused as invalid, one of
    // a newer version as unsupported.
    static std::expected<void, QuaymarkConfigurationError> check(const QByteArray& bytes)
    {
        auto decoded = QuaymarkConfigurationRecovering::decode(bytes);
        if (!decoded)
            return std::unexpected(decoded.error());
        if (!decoded->resetKeys.isEmpty())
            return std::unexpected(QuaymarkConfigurationError::invalidFile());
        // An import replaces the settings whole: a newer build's file is for that build.
        if (decoded->document.version > QuaymarkConfigurationCodec::supportedVersion)
            return std::unexpected(QuaymarkConfigurationError::unsupportedVersion(decoded->document.version));
        const QMutexLocker locker(&s_lock);
        s_kept = Kept{bytes, std::move(*decoded)};
        return {};
    }

    // The decoding of the bytes: the one a check kept for the same bytes (no longer kept then),
    // else decoded now.
    static std::expected<QuaymarkConfigurationRecovery, QuaymarkConfigurationError> take(const QByteArray& bytes)
    {
        {
            const QMutexLocker locker(&s_lock);
            if (s_kept && s_kept->bytes == bytes) {
                QuaymarkConfigurationRecovery recovery = std::move(s_kept->recovery);
                s_kept.reset();
                return recovery;
            }
        }
        return QuaymarkConfigurationRecovering::decode(bytes);
    }

private:
    struct Kept {
        QByteArray bytes;
        QuaymarkConfigurationRecovery recovery;
    };
    static inline QMutex s_lock;
    static inline std::optional<Kept> s_kept;
};

} // namespace quaymark
