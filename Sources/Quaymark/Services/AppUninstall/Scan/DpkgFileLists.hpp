#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quaymark {

// dpkg's lists of the files each installed package owns (/var/lib/dpkg/info/<package>.list).
namespace DpkgFileLists {

// At most this many lists are read in one search.
inline constexpr int maximumLists = 20000;
// A longer list is skipped.
inline constexpr qint64 maximumListBytes = 16 * 1024 * 1024;

// True when one line of the list is exactly the path.
bool holdsPath(const QByteArray& listContents, const QByteArray& path);
// The package of "<package>[:<arch>].list"; empty for another name.
QString packageOfListName(const QString& fileName);
// The package whose list in the info folder holds the path, if any.
std::optional<QString> owningPackage(const QString& infoFolder, const QString& path);

} // namespace DpkgFileLists

} // namespace quaymark
