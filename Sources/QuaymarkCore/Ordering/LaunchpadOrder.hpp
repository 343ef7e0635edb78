#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The application drawer's order when the user has not arranged it: a fixed list of the system's
// own applications first, then the other system applications, then utilities, then everything
// else, the last three groups by name. Pure functions.
namespace LaunchpadOrder {

struct Entry {
    QString id; // the application library's identifier: the unit of a saved order
    std::optional<QString> bundleIdentifier;
    QString path;
    QString name;

    bool operator==(const Entry&) const = default;
};

// The entries' ids in default order (a stable sort: entries that compare equal keep their order).
QStringList defaultOrder(const QList<Entry>& entries);

// A saved order with the ids of removed applications and repeats dropped, followed by every
// installed application it lacks, in default order. Without a saved order, the default order.
QStringList resolve(const std::optional<QStringList>& saved, const QList<Entry>& entries);

} // namespace LaunchpadOrder

} // namespace quaymark
