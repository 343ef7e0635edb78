#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace quaymark {

// One item directly inside a Trash folder ("files/<name>" of a freedesktop Trash). Identified by
// its URL; an item whose dates or size changed since it was listed is not equal to its record.
struct TrashItem {
    QUrl url;
    QString name;
    std::optional<qint64> bytes;
    bool isDirectory = false;
    std::optional<QDateTime> modificationDate;
    // When the item entered its Trash (the information file's deletion date).
    std::optional<QDateTime> deletedAt;

    QString id() const { return url.toString(QUrl::FullyEncoded); }
    bool operator==(const TrashItem&) const = default;
};

// The outcome of one listing of the Trash.
struct TrashItemsReadResult {
    struct Unavailable {
        bool operator==(const Unavailable&) const = default;
    };
    struct Failed {
        bool operator==(const Failed&) const = default;
    };
    std::variant<QList<TrashItem>, Unavailable, Failed> value;

    static TrashItemsReadResult items(QList<TrashItem> list) { return {std::move(list)}; }
    static TrashItemsReadResult unavailable() { return {Unavailable{}}; }
    static TrashItemsReadResult failed() { return {Failed{}}; }
    const QList<TrashItem>* list() const { return std::get_if<QList<TrashItem>>(&value); }
    bool isUnavailable() const { return std::holds_alternative<Unavailable>(value); }
    bool isFailed() const { return std::holds_alternative<Failed>(value); }
    bool operator==(const TrashItemsReadResult&) const = default;
};

// The outcome of Put Back or a permanent delete of one item.
enum class TrashItemActionResult {
    succeeded,
    finderPermissionDenied,
    fileAccessDenied,
    accessibilityPermissionDenied,
    failed,
};

// Why Put Back left an item in the Trash, as the user is told.
struct TrashPutBackRefusal {
    enum class Reason {
        unknown,
        originalFolderGone,    // the folder it came from is gone and could not be made again
        otherFileSystem,       // its original place is on another file system than the Trash
        informationNotTrusted, // its information file is a link or no plain file
        informationUnreadable, // no information file, or one that names no place
        nameTaken,             // another item has its name in the original folder
        placeInTrash,          // the recorded place lies in the Trash's own folders
        accessDenied,          // the file system refused the move
    };
    Reason reason = Reason::unknown;
    QString originalPath; // where the item came from, when its information was read
    bool operator==(const TrashPutBackRefusal&) const = default;
};

// What one Put Back did: its result and, when the file system's Trash kept the item, why.
struct TrashRestoreOutcome {
    TrashItemActionResult result = TrashItemActionResult::failed;
    std::optional<TrashPutBackRefusal> refusal;

    TrashRestoreOutcome() = default;
    TrashRestoreOutcome(TrashItemActionResult result, std::optional<TrashPutBackRefusal> refusal = std::nullopt)
        : result(result), refusal(std::move(refusal))
    {
    }
    bool operator==(TrashItemActionResult other) const { return result == other; }
};

} // namespace quaymark
