#pragma once

#include "Models/AppUninstall/AppUninstallRisk.hpp"

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// One file or folder the scan found for the application.
struct AppUninstallItem {
    QString id; // equal to path
    QUrl url;
    QString displayName;
    QString path; // the standardised path; the collector keeps one item per path
    std::optional<qint64> byteCount; // absent when unknown
    AppUninstallRisk risk = AppUninstallRisk::possible;
    QString reason;
    bool defaultSelected = false; // exactly when risk is certain

    bool operator==(const AppUninstallItem& other) const = default;
};

inline size_t qHash(const AppUninstallItem& item, size_t seed = 0)
{
    return qHashMulti(seed, item.id, item.url, item.displayName, item.path, item.byteCount.has_value(),
                      item.byteCount.value_or(0), item.risk, item.reason, item.defaultSelected);
}

} // namespace quaymark
