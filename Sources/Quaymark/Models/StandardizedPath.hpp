#pragma once

#include <QString>
#include <QUrl>

namespace quaymark {

// A file path with "." and ".." resolved, repeated and trailing slashes removed; a relative path
// is taken relative to the current folder.
QString standardizedPath(const QString& path);
// The standardised path of a URL (its local file path, else its path).
QString standardizedPath(const QUrl& url);
QUrl standardizedFileURL(const QUrl& url);

} // namespace quaymark
