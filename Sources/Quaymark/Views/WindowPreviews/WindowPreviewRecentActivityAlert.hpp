#pragma once

#include <QString>

namespace quaymark {

// The recent-activity list's two messages: informational, one "Got It" button, shown where the
// user sees them (through the History menu's alert).
namespace WindowPreviewRecentActivityAlert {

void show(const QString& title, const QString& message);
// "Recent Item Unavailable": the item could not be opened.
void showUnavailable();
// "Recent Items Changed": the menu changed, the list was read again.
void showMenuChanged();

} // namespace WindowPreviewRecentActivityAlert

} // namespace quaymark
