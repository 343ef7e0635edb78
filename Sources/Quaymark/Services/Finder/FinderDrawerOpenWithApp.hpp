#pragma once

#include "Platform/Accessibility/AppBindings.hpp"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// One application that can open a file: its display name and the URL of its entry.
struct FinderDrawerOpenWithApp {
    QString name;
    QUrl appURL;

    bool operator==(const FinderDrawerOpenWithApp&) const = default;

    // The entry's display name, else its plain name, else its file name without ".desktop" (or
    // ".app"). Never fails. Reads the disk.
    static QString appName(const platform::AppBindings& bindings, const QUrl& appURL);
    // The applications the desktop lists for the file: links resolved, the first of each resolved
    // path kept, this program left out (its identifier `ownIdentifier`; two missing identifiers
    // count as equal), sorted by name as a file browser sorts. Reads the disk.
    static QList<FinderDrawerOpenWithApp> apps(const platform::AppBindings& bindings, const QUrl& fileURL,
                                               const std::optional<QString>& ownIdentifier);

    // The path with every symbolic link resolved; the clean absolute path when it does not exist.
    static QString resolvedPath(const QString& path);
    static bool sameIdentifier(const std::optional<QString>& a, const std::optional<QString>& b);
};

} // namespace quaymark
