#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark::dived {

// One Dived conversation thread, as read from the app's threads database or our thread cache.
struct ThreadRow {
    QString id;
    QString title;
    QString cwd; // the project folder; empty when the database holds none
    QDateTime updatedAt;
    std::optional<QDateTime> lastAssistantResponseAt;
    QString preview;
    QString firstUserMessage;
    QString rolloutPath; // may be empty
    // Absent only in rows from a cache file that lacked the key; absent counts as false.
    std::optional<bool> isStandaloneConversation;

    bool operator==(const ThreadRow&) const = default;
};

// The date standing for "no time stamp": earlier than any real one, and it survives the cache file.
QDateTime distantPast();

// Cache-file dates are seconds (with fraction) since 2001-01-01 00:00:00 UTC.
double secondsSinceReferenceDate(const QDateTime& date);
std::optional<QDateTime> dateFromReferenceSeconds(double seconds);

// The cache file: one compact JSON array of row objects. Decoding fails as a whole when the
// document is not an array or one element lacks a required key or holds a wrong type.
QByteArray encodeThreadRows(const QList<ThreadRow>& rows);
std::optional<QList<ThreadRow>> decodeThreadRows(const QByteArray& data);

} // namespace quaymark::dived
