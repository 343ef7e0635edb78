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

} // namespace quaymark
