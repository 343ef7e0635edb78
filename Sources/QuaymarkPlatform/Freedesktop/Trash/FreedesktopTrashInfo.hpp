#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quaymark::platform {

// One ".trashinfo" file of the freedesktop.org Trash: where the item was and when it was trashed.
struct FreedesktopTrashInfo {
    // Absolute, or relative to the volume's top folder for a volume Trash; the recorded bytes as
    // NativePath keeps them.
    QString path;
    QDateTime deletionDate; // local time; invalid when the file gave none or a malformed one

    // Files larger than this are not trash information.
    static constexpr qsizetype maximumBytes = 64 * 1024;

    // The [Trash Info] group's Path (percent-decoded, no NUL) and DeletionDate; none without a
    // usable Path in that group.
    static std::optional<FreedesktopTrashInfo> parse(const QByteArray& bytes);
    // parse() without the date, which asks the time zone.
    static std::optional<QString> parsePath(const QByteArray& bytes);
    // parse()'s deletion date alone, as its moment in UTC (invalid when parse() gives an invalid
    // one), with the Path checked but not decoded; none where parse() gives none. A listing of
    // many items reads this: on a day the zone keeps one offset it needs no look-up in the zone.
    static std::optional<QDateTime> parseDeletionInstant(QByteArrayView bytes);
    // The file's text: the path's bytes percent-encoded except "/", the date as yyyy-MM-ddThh:mm:ss.
    QByteArray format() const;
    // The date as format() writes it, and the text with a date written once for many paths.
    static QByteArray formatDate(const QDateTime& date);
    static QByteArray format(const QString& path, const QByteArray& formattedDate);
};

} // namespace quaymark::platform
