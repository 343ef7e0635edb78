#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Trash/TrashInfo.hpp"

#include <QStringList>

#include <optional>

namespace quaymark {

// Reads the Trash straight from its folders: the summary (item count and total bytes) the
// Trash tile shows. Bounded by a deadline so that a Trash holding huge folders cannot stall its
// caller; blocking, so callers run it off the main thread. No state.
namespace TrashFileSystemSnapshotReader {

// Names skipped at the top level of every Trash folder.
inline const QStringList ignoredTopLevelNames{QStringLiteral(".DS_Store"), QStringLiteral(".localized")};

// The items directly in the folders and the logical size of everything below them (a symbolic
// link counts with its own size and is never followed). None when a folder cannot be listed,
// any item cannot be read, or the deadline (now plus the time-out, on the clock) passes.
std::optional<TrashInfo> info(const QStringList& folders, Duration timeout, const Clock& clock);

} // namespace TrashFileSystemSnapshotReader
} // namespace quaymark
