#pragma once

#include "Platform/Accessibility/AppBindings.hpp"

#include <QByteArray>
#include <QHash>
#include <QMimeType>

#include <mutex>

namespace quaymark::platform {

// The freedesktop associations: application entries (".desktop" files with "MimeType=") in the
// "applications" folders of the data directories, and the "mimeapps.list" files of the config
// and data directories (desktop-specific ones first). A new default is written to the user's own
// "mimeapps.list" under [Default Applications]; the file's other lines are kept as they were.
class XdgAppBindings final : public AppBindings {
public:
    struct Directories {
        QString configHome;       // $XDG_CONFIG_HOME, else ~/.config
        QStringList configDirs;   // $XDG_CONFIG_DIRS, else /etc/xdg
        QString dataHome;         // $XDG_DATA_HOME, else ~/.local/share
        QStringList dataDirs;     // $XDG_DATA_DIRS, else /usr/local/share and /usr/share
        QStringList desktopNames; // $XDG_CURRENT_DESKTOP, lower-cased

        static Directories fromEnvironment();
    };

    explicit XdgAppBindings(Directories directories = Directories::fromEnvironment());

    QStringList applicationsForContentType(const QString& mimeType) const override;
    std::optional<QString> defaultApplicationForContentType(const QString& mimeType) const override;
    QStringList applicationsForFile(const QString& filePath) const override;
    std::optional<QString> defaultApplicationForFile(const QString& filePath) const override;
    std::expected<void, QString> setDefaultApplicationForContentTypeOfFile(const QString& applicationPath,
                                                                           const QString& filePath) override;
    std::optional<BundleMetadata> application(const QString& applicationPath) const override;
    // The application that opens URLs of a scheme (lower case, as "mailto"): the default of
    // "x-scheme-handler/<scheme>", else the first entry able to; none for a malformed scheme.
    std::optional<QString> defaultApplicationForScheme(const QString& scheme) const;

    // The folders holding application entries, the first winning for an id.
    QStringList applicationDirectories() const;
    // The association lists in the order they are consulted.
    QStringList associationFiles() const;
    // The file a new default is written to.
    QString userAssociationFile() const;
    // The id of the entry at the path: its path below an applications folder with "/" turned into
    // "-"; none outside them.
    std::optional<QString> desktopID(const QString& entryPath) const;

    // One association list: type to desktop ids per section, types by their canonical names.
    struct AssociationList {
        QHash<QString, QStringList> defaults; // [Default Applications]
        QHash<QString, QStringList> added;    // [Added Associations]
        QHash<QString, QStringList> removed;  // [Removed Associations]
    };
    static AssociationList parseAssociations(const QByteArray& text);

    // What an entry file says, when it is an application entry the desktop would use.
    struct DesktopEntry {
        QString name;
        QHash<QString, QString> localizedNames;
        QStringList mimeTypes;
        QString exec;
    };
    static std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& bytes);
    // The text with `desktopID` first in the type's [Default Applications] line (its other ids kept
    // after it); every other line, comment and section unchanged.
    static QByteArray settingDefault(const QByteArray& text, const QString& mimeType, const QString& desktopID);

    // Association lists and entries are small; anything larger is not read.
    static constexpr qint64 maximumFileBytes = 1 << 20;

private:
    struct Entry {
        QString path;
        QStringList mimeTypes; // canonical names
    };
    struct Index;
    Index index() const;
    static QStringList typeChain(const QMimeType& type);
    // The type and its ancestors for a look-up; a scheme handler type, or one the MIME database
    // lacks, alone; none for the generic type or a text that is no type name.
    static QStringList typeNames(const QString& mimeType);
    static QStringList applicationsFor(const Index& made, const QStringList& chain);
    static std::optional<QString> defaultFor(const Index& made, const QStringList& chain);

    Directories m_directories;
    std::mutex m_writeMutex;
};

} // namespace quaymark::platform
