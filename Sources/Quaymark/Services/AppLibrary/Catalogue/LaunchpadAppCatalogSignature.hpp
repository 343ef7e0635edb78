#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Platform/Workspace/ApplicationCatalogueSource.hpp"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

namespace quaymark {

// The facts of one found entry before it is read.
using LaunchpadAppCatalogEntry = platform::ApplicationCatalogueEntry;

// One application as the scan makes it (no icon).
struct LaunchpadAppRecord {
    QString id;
    QString name;
    std::optional<QString> bundleIdentifier;
    QUrl appURL;
    LaunchpadAppCategory category;
    std::optional<QDateTime> installedAt;
    std::optional<QDateTime> lastUsedAt;
    QStringList searchNames;

    bool operator==(const LaunchpadAppRecord& other) const = default;
};

// What identifies one entry's state for change detection.
struct LaunchpadAppSignature {
    QString path;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> modifiedAt;
    std::optional<QDateTime> addedAt;
    std::optional<QDateTime> lastUsedAt;

    bool operator==(const LaunchpadAppSignature& other) const = default;
};

// The state of the whole catalogue: one signature per entry found, in byte order of the path.
struct LaunchpadAppCatalogSignature {
    QList<LaunchpadAppSignature> apps;

    // Equal but for last-used dates.
    bool sameIgnoringLastUsed(const LaunchpadAppCatalogSignature& other) const
    {
        return std::equal(apps.cbegin(), apps.cend(), other.apps.cbegin(), other.apps.cend(),
                          [](const LaunchpadAppSignature& a, const LaunchpadAppSignature& b) {
                              return a.path == b.path && a.createdAt == b.createdAt && a.modifiedAt == b.modifiedAt
                                  && a.addedAt == b.addedAt;
                          });
    }
    bool operator==(const LaunchpadAppCatalogSignature& other) const = default;
};

// One scan's result: records in scan order (one per id) and the signature of every entry found.
struct LaunchpadAppCatalogSnapshot {
    QList<LaunchpadAppRecord> records;
    LaunchpadAppCatalogSignature signature;
};

} // namespace quaymark
