#pragma once

#include "Platform/System/FileRecycler.hpp"

#include <QDateTime>

#include <functional>
#include <sys/types.h>

namespace quaymark::platform {

// The freedesktop.org Trash. An item on the file system of the user's Trash
// ($XDG_DATA_HOME/Trash) goes there; an item on another file system goes to "$topdir/.Trash-$uid"
// of its volume, made 0700 when missing and refused when it is a link or another user's. For each
// item its "info/<name>.trashinfo" is created exclusively first, then the item is renamed into
// "files/<name>" without replacing anything; a taken name takes the next one and a failed rename
// removes the information file again.
class FreedesktopTrash final : public FileRecycler {
public:
    struct Locations {
        QString homeTrash; // $XDG_DATA_HOME/Trash, else ~/.local/share/Trash
        uid_t uid = 0;
        static Locations fromEnvironment();
    };

    // Names tried per item: "<name>", then "<stem>.2<.ext>" up to this number.
    static constexpr int maximumNameAttempts = 1000;

    explicit FreedesktopTrash(Locations locations = Locations::fromEnvironment(),
                              std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); });

    RecycleOutcome recycle(const QStringList& paths) override;

    // The Trash folder (holding "files" and "info") for an item, and the volume top folder when it
    // is a volume Trash; none when no Trash can take it.
    struct Target {
        QString trash;
        QString topDirectory; // empty for the home Trash
    };
    std::optional<Target> targetFor(const QString& path) const;

private:
    std::optional<QString> recycleOne(const QString& path, QString& trashedPath, int& errorCode);

    Locations m_locations;
    std::function<QDateTime()> m_now;
};

} // namespace quaymark::platform
