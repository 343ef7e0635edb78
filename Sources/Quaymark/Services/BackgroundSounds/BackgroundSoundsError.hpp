#pragma once

#include <QString>

namespace quaymark {

enum class BackgroundSoundsError { notDownloaded, systemClassUnavailable, selectionFailed };

// The error's text in the interface language, as the picker shows it.
QString localizedDescription(BackgroundSoundsError error);

} // namespace quaymark
