#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quaymark {

// A tag on a file: its name and its colour label number (0: none).
struct FinderUserTag {
    QString name;
    int labelNumber = 0;

    bool operator==(const FinderUserTag&) const = default;
};

// The tags of a file, kept in the "user.xdg.tags" attribute as a comma list; an entry may carry a
// line feed and its label number in decimal after the name.
namespace FinderUserTags {

// Bounds of one attribute: bytes read and tags kept.
inline constexpr qsizetype kMaximumValueBytes = 64 * 1024;
inline constexpr qsizetype kMaximumTags = 64;

// The tags in attribute order: each entry's first line trimmed (blank ones skipped); the second
// line, read as a decimal integer with an optional sign, is the label number, else 0.
QList<FinderUserTag> parse(const QByteArray& value);

// The tags of the file at path (symbolic links followed); empty when it has none.
QList<FinderUserTag> read(const QString& path);

// The names, in order.
QStringList names(const QList<FinderUserTag>& tags);
// The label of the first tag with a label above 0, else 0.
int labelNumber(const QList<FinderUserTag>& tags);

} // namespace FinderUserTags

} // namespace quaymark
