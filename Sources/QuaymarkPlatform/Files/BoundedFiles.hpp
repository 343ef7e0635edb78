#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quaymark::platform {

// The bytes of a regular file no larger than `limit`, read whole; none for anything else: a pipe or
// a device (never waited on: opened without blocking and looked at through its descriptor), a
// folder, a file past the limit or one that grows past it while read, or a read that fails.
std::optional<QByteArray> regularFileBytes(const QString& path, qint64 limit);

} // namespace quaymark::platform
