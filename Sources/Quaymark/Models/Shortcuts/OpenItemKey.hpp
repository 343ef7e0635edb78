#pragma once

#include <QString>
#include <QUrl>

namespace quaymark {

// The text an open file or folder is known by: the URL's path with "." and ".." components
// resolved and trailing "/" removed while more than one character is left ("/" stays "/"). Keys
// compare as exact, case-sensitive texts; an empty path gives the empty text.
QString openItemKey(const QUrl& fileURL);
QString openItemKey(const QString& path);

} // namespace quaymark
