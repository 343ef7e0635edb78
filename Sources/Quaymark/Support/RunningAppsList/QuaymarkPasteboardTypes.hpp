#pragma once

#include <QString>

namespace quaymark {

// The program's own drag types: "application/x-" and the type's identifier. Each entry holds
// UTF-8 text; a drag may carry the plain-text form ("text/plain") beside it.
namespace QuaymarkPasteboardTypes {

inline QString mimeType(const char* identifier)
{
    return QStringLiteral("application/x-") + QLatin1String(identifier);
}

// "quaymark-app:" and the JSON of the dragged application.
inline const QString launchpadApp = mimeType("com.quaymark.launchpad-app");
// The shortcut's id, upper-case, without braces.
inline const QString shortcut = mimeType("com.quaymark.shortcut");
inline const QString settingsItem = mimeType("com.quaymark.settings-item");
inline const QString settingsCategory = mimeType("com.quaymark.settings-category");
// The running application's id.
inline const QString runningApp = mimeType("com.quaymark.running-app");
// The running-apps list group chip's id.
inline const QString window = mimeType("com.quaymark.window");
inline const QString finderFolder = mimeType("com.quaymark.finder-folder");

inline const QString plainText = QStringLiteral("text/plain");

} // namespace QuaymarkPasteboardTypes

} // namespace quaymark
