#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// How the system Dock shows, as the settings offer it. `unknown` while the Dock's own auto-hide
// is being read or cannot be.
enum class SystemDockMode { show, autoHide, alwaysHide, unknown };

namespace SystemDockModes {

// All four, in order.
QList<SystemDockMode> all();
// The three the user can choose.
QList<SystemDockMode> options();
QString rawValue(SystemDockMode mode);
std::optional<SystemDockMode> fromRawValue(const QString& rawValue);
// The title shown for a mode; `unknown` reads "Unavailable" when the Dock's state cannot be read
// and "Loading…" otherwise.
QString title(SystemDockMode mode, bool unavailable = false);

} // namespace SystemDockModes

} // namespace quaymark
