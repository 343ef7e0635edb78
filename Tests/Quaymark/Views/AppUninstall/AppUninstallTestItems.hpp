#pragma once

#include "Models/AppUninstall/AppUninstallItem.hpp"

#include <QUrl>

#include <optional>

namespace quaymark {

// A found item at `path`: certain ones are selected by default.
inline AppUninstallItem uninstallTestItem(const QString& path, AppUninstallRisk risk = AppUninstallRisk::certain,
                                          std::optional<qint64> bytes = 100)
{
    AppUninstallItem item;
    item.id = path;
    item.url = QUrl::fromLocalFile(path);
    item.displayName = path.section(u'/', -1);
    item.path = path;
    item.byteCount = bytes;
    item.risk = risk;
    item.reason = QStringLiteral("Matches the application's identifier");
    item.defaultSelected = risk == AppUninstallRisk::certain;
    return item;
}

} // namespace quaymark
