#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// The identity schemes of applications and their processes. Catalogue ids are "bundle:" + the
// bundle identifier, else "path:" + the standardised path; running processes add "pid:" + the
// process id; running programs outside the catalogue carry "runtime:" + their app ID.
namespace application_identity_keys {

inline const QString bundlePrefix = QStringLiteral("bundle:");
inline const QString pathPrefix = QStringLiteral("path:");
inline const QString pidPrefix = QStringLiteral("pid:");
inline const QString runtimePrefix = QStringLiteral("runtime:");

QString bundleKey(const QString& bundleIdentifier);
// "path:" + the standardised path of a file URL or path.
QString pathKey(const QUrl& url);
QString pathKey(const QString& path);
QString runtimeKey(const QString& appID);

// A catalogue id: the bundle key when the identifier is non-empty, else the path key.
QString catalogueID(const std::optional<QString>& bundleIdentifier, const QUrl& appURL);

// The bundle identifier of a "bundle:" key; nullopt for any other key.
std::optional<QString> bundleIdentifier(const QString& key);

} // namespace application_identity_keys

} // namespace quaymark
