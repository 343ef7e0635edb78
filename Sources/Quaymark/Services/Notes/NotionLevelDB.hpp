#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quaymark {

// Read-only lookup in another application's LevelDB folder, without its lock or manifest.
class NotionLevelDB {
public:
    NotionLevelDB() = delete;

    static constexpr qint64 maximumFileBytes = 8LL * 1024 * 1024;
    static constexpr qint64 maximumSnappyOutputBytes = 32LL * 1024 * 1024;

    // The value of the record with the highest sequence number whose key ends with `keySuffix`,
    // over the folder's ".log" and ".ldb" files of at most `maximumFileBytes`; none when nothing
    // matches, the newest match is a deletion, or the folder cannot be listed. Blocks on reads.
    static std::optional<QByteArray> value(QByteArrayView keySuffix, const QString& folder);
};

} // namespace quaymark
