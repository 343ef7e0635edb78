#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quaymark {

// A Finder tag known to the drawer: one the user made, or one of the system's tag list.
struct FinderDrawerCustomTag {
    QString name;        // its identity
    int labelNumber = 0; // colour label number, 0 for none

    // Tags kept from one stored list; the rest are dropped.
    static constexpr qsizetype kMaximumCount = 500;

    const QString& id() const { return name; }
    bool operator==(const FinderDrawerCustomTag&) const = default;

    // {"name":…,"labelNumber":…}, in that order.
    QByteArray encode() const;
    static QByteArray encodeList(const QList<FinderDrawerCustomTag>& tags);
    // A JSON array of such objects. Any element without both keys of the right types makes the
    // whole list empty; a repeated name keeps its first tag.
    static QList<FinderDrawerCustomTag> decodeList(const QByteArray& json);
};

size_t qHash(const FinderDrawerCustomTag& tag, size_t seed = 0);

} // namespace quaymark
