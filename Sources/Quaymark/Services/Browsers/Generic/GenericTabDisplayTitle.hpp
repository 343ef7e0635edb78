#pragma once

#include <QString>
#include <QStringList>

namespace quaymark {

// The title a user expects to see for a tab whose accessible name carries state after the page
// title ("Inbox - Memory usage - 120 MB", "Docs - Sleeping", a tab group name).
namespace GenericTabDisplayTitle {

// " - ", " — ", " – ", " | ", "｜", tried in this order.
const QStringList& separators();

// Removes a trailing memory-usage tail (and then tab-group and sleep states before it).
// A title without such a tail comes back trimmed and otherwise untouched.
QString cleaned(const QString& title);
QString removingTrailingTabGroupState(const QString& title);
QString removingTrailingSleepState(const QString& title);

} // namespace GenericTabDisplayTitle
} // namespace quaymark
