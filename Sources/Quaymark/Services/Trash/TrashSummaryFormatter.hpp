#pragma once

#include "Models/Trash/TrashInfo.hpp"

#include <QString>

namespace quaymark::TrashSummaryFormatter {

// The one-line Trash summary of tooltips: the permission text when the Trash may not be read,
// else the count with the size (also for an empty Trash when includesEmptySize), else the count.
QString text(const TrashInfo& info, bool isUnavailable, bool includesEmptySize);

} // namespace quaymark::TrashSummaryFormatter
