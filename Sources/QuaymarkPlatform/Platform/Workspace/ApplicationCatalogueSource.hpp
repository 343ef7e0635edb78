#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark::platform {

// One installed application's entry as found, before it is read: where it is and its dates.
struct ApplicationCatalogueEntry {
    QString path;    // the entry (on Linux the desktop file), standardised
    QString entryID; // the source's own id of the entry (the desktop file id)
    std::optional<QDateTime> createdAt;  // the file system's creation date of the entry, when it has a separate one
    std::optional<QDateTime> modifiedAt; // its content modification date
    std::optional<QDateTime> addedAt;    // when it was put in place (the file's birth time)
    std::optional<QDateTime> lastUsedAt; // the desktop's own record of the application's last use

    bool operator==(const ApplicationCatalogueEntry& other) const = default;
};

// What one entry says about its application.
struct ApplicationCatalogueFacts {
    std::optional<QString> identifier; // the bundle identifier's stand-in (the desktop file id without ".desktop")
    QString displayName;               // in the best matching locale
    QString untranslatedName;
    QString genericName;
    QStringList keywords;
    QStringList categories; // as the entry declares them
    QString executableName; // the program's file name
    QString icon;           // the entry's icon name or path, for the icon loader

    bool operator==(const ApplicationCatalogueFacts& other) const = default;
};

// The installed applications: entries found cheaply (file dates only), facts read per entry.
// Both are called off the main thread and may run at once on several threads.
class ApplicationCatalogueSource {
public:
    virtual ~ApplicationCatalogueSource() = default;
    // The folders the entries are found in, in the order that decides which of two entries with one
    // id stays; existing or not (the library watches those that exist).
    virtual QStringList roots() const = 0;
    // Every entry found under the roots, root after root; the first entry of an id wins.
    virtual QList<ApplicationCatalogueEntry> entries() const = 0;
    // The entries after the files at `changedPaths` (each directly in a root) were written, made or
    // removed, given what a walk found `before` (in its order): as entries() would find them. A
    // source that cannot follow single files walks again.
    virtual QList<ApplicationCatalogueEntry> entriesAfterChanges(const QList<ApplicationCatalogueEntry>& /*before*/,
                                                                 const QStringList& /*changedPaths*/) const
    {
        return entries();
    }
    // The entry's facts; none when the entry is no application to list (not an application, hidden,
    // not for this desktop, its program missing, unreadable).
    virtual std::optional<ApplicationCatalogueFacts> facts(const ApplicationCatalogueEntry& entry) const = 0;
};

} // namespace quaymark::platform
