#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quaymark {

// One item of a folder listing in the Finder drawer. id is the standardised path of url; for an
// alias, targetURL is what it points to (absent when it cannot be resolved) and iconURL is
// targetURL when present, else url.
struct FinderDrawerFileItem {
    QString id;
    QString name;
    QUrl url;
    std::optional<QUrl> targetURL;
    QUrl iconURL;
    bool isDirectory = false;
    bool isAlias = false;
    bool isHidden = false;
    int labelNumber = 0;
    QStringList tagNames;
    QString kind;
    std::optional<qint64> fileSize;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> modifiedAt;
    std::optional<QDateTime> lastOpenedAt;
    std::optional<QDateTime> addedAt;

    bool operator==(const FinderDrawerFileItem&) const = default;
};

size_t qHash(const FinderDrawerFileItem& item, size_t seed = 0);

} // namespace quaymark
