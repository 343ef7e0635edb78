#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quaymark {

// The keys auto-quit files an application under. A rule, a candidate and a countdown use the
// application key: "bundle:" and the bundle identifier when it has a non-empty one, else
// "path:" and its standardised path. The notice alone falls back to "name:" and the name.
namespace AutoQuitApplicationKey {

QString bundleKey(const QString& bundleIdentifier);
QString pathKey(const QUrl& bundleURL);
QString pathKey(const QString& bundlePath);
QString nameKey(const QString& name);

// The application key; none without a non-empty identifier and without a location.
std::optional<QString> key(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL);
// Both keys an application may be stored under, the bundle key first.
QStringList keys(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL);

// The bundle identifier of a bundle key, the path of a path key; none for another key.
std::optional<QString> bundleIdentifier(const QString& key);
std::optional<QString> path(const QString& key);

} // namespace AutoQuitApplicationKey

} // namespace quaymark
