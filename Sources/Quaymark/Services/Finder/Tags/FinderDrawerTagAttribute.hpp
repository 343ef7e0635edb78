#pragma once

#include "Files/ExtendedAttributes.hpp"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <functional>

namespace quaymark {

// Where a file's tag attribute lives: the real extended attributes, or a fake in tests. Each call
// returns 0 or an errno; a read without the attribute fails with ENODATA.
struct FinderDrawerTagStore {
    std::function<platform::ExtendedAttributes::ReadOutcome(const QString& path)> read;
    std::function<int(const QString& path, const QByteArray& value)> write;
    std::function<int(const QString& path)> remove;

    // "user.xdg.tags" of the file, symbolic links followed.
    static FinderDrawerTagStore real();
};

// The raw values of a file's tag attribute: each a tag name, optionally followed by a line feed
// and its label number, the values joined by commas. Blocking: callers run these off the main
// thread.
namespace FinderDrawerTagAttribute {

// Bytes of one attribute read at most; a longer value is refused (nothing is written over it).
inline constexpr qsizetype kMaximumValueBytes = 64 * 1024;
// Values kept from one attribute.
inline constexpr qsizetype kMaximumValues = 64;

// The values in order, blank ones skipped, at most kMaximumValues.
QStringList decode(const QByteArray& value);
// The values joined; a comma inside a value would split it, so it is dropped; blank values go.
QByteArray encode(const QStringList& values);

// The file's values; none (empty) without the attribute; an unreadable or oversized attribute is
// its errno (EIO when none is known, EFBIG when oversized).
std::expected<QStringList, int> finderTagValues(const QString& path, const FinderDrawerTagStore& store);
// Writes the values; an empty list removes the attribute (one already gone is no error). 0 or errno.
int writeFinderTagValues(const QStringList& values, const QString& path, const FinderDrawerTagStore& store);

struct WriteOutcome {
    int error = 0;      // 0 or the errno of the read or the write
    bool wrote = false; // the attribute was changed

    bool operator==(const WriteOutcome&) const = default;
};
// Reads the values afresh, hands them to `edit` and writes its answer only when it differs from
// what the file holds (compared as written). A read error writes nothing.
using Edit = std::function<QStringList(const QStringList& current)>;
WriteOutcome editFinderTagValues(const QString& path, const FinderDrawerTagStore& store, const Edit& edit);
// Drops the values whose clean name equals `name` exactly (case-sensitive); writes only when one was
// dropped. A read error writes nothing.
WriteOutcome removeFinderTag(const QString& name, const QString& path, const FinderDrawerTagStore& store);

// Each path made absolute and clean, the first of each kept, in input order.
QStringList uniquePaths(const QStringList& paths);
// A local file's path, or the address's path.
QString localPath(const QUrl& url);

} // namespace FinderDrawerTagAttribute

} // namespace quaymark
