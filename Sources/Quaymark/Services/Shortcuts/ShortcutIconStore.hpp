#pragma once

#include "Settings/AppSettings.hpp"

#include <QString>
#include <QUuid>

#include <optional>

namespace quaymark {

// The folder of icon files the shortcuts show ("ShortcutIcons" beside the configuration) and
// the imports into it: a picked or supplied image is copied in byte for byte under the
// shortcut's identifier, so the configuration never points at files the program does not keep.
// Loading and drawing the icons come with the shortcuts widget.
class ShortcutIconStore {
public:
    // An empty folder: no path is managed and nothing can be imported.
    explicit ShortcutIconStore(QString iconDirectory);

    const QString& iconDirectory() const { return m_iconDirectory; }
    // The path, standardised, lies inside the folder.
    bool isManagedPath(const QString& path) const;

    // Copies an image file into the folder as "<UUID>-custom.<ext>" or "<UUID>-default.<ext>"
    // ("png" without an extension), after removing every earlier file of that base name. None
    // when the source is no readable image file or the copy fails.
    std::optional<QString> importIcon(const QString& sourcePath, const QUuid& shortcutID, bool custom) const;
    // A managed path is returned as it is (trimmed); any other path is imported.
    std::optional<QString> importIconIfNeeded(const QString& path, const QUuid& shortcutID, bool custom) const;
    // Moves every shortcut icon kept outside the folder into it (as a default icon); a shortcut
    // whose file cannot be imported stays as it was.
    AppSettings migrateExternalIconPaths(AppSettings settings) const;

private:
    QString m_iconDirectory;
};

} // namespace quaymark
