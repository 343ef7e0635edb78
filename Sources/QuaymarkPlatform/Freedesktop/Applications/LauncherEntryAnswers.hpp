#pragma once

#include "Freedesktop/Accessibility/AtspiAnswers.hpp"

#include <QString>

#include <optional>

namespace quaymark::platform {

// What one launcher entry update says of an application's badge; a property it leaves out keeps
// its earlier value.
struct LauncherEntryUpdate {
    QString identifier; // the desktop entry's id less ".desktop"
    std::optional<qint64> count;
    std::optional<bool> countVisible;
};

// Reader of the launcher entry updates applications send on the session bus: the application's
// URI ("application://<desktop id>") and its properties (a{sv}, read within bounds).
namespace LauncherEntryAnswers {

inline constexpr qsizetype maximumUriLength = 512;
inline constexpr qsizetype maximumIdentifierLength = 255; // a file name
inline constexpr qsizetype maximumProperties = 64;

// The desktop entry's id the URI names, less ".desktop"; nullopt for anything else.
std::optional<QString> identifier(const QString& applicationUri);
// The update, or nullopt when the URI names no desktop entry or the properties are no map of
// texts to values; unknown properties and ones of another type are passed over.
std::optional<LauncherEntryUpdate> update(const QString& applicationUri, const AtspiWireValue& properties);

} // namespace LauncherEntryAnswers

} // namespace quaymark::platform
