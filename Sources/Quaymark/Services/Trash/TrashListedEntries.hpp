#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark::TrashService {

// The entries of the listing answer parseItems keeps, in the answer's order, without reading
// any file: url, name and bytes.
struct ListedEntry {
    QUrl url;
    QString name;
    std::optional<qint64> bytes;
    bool operator==(const ListedEntry&) const = default;
};
// Entries read from one answer at most.
inline constexpr int maximumListedEntries = 100000;
std::optional<QList<ListedEntry>> parseListedEntries(const QString& output);

} // namespace quaymark::TrashService
