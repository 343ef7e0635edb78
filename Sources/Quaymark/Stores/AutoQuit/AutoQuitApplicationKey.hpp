#pragma once

#include "Models/StandardizedPath.hpp"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace quaymark {

// The keys an application's own auto-quit rule is stored under, in order: "bundle:" and the
// identifier (when not empty), then "path:" and the standardised bundle path (with a URL). A
// new rule goes under the first.
inline QStringList autoQuitApplicationKeys(const std::optional<QString>& bundleIdentifier,
                                           const std::optional<QUrl>& bundleURL)
{
    QStringList keys;
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        keys.append(QStringLiteral("bundle:") + *bundleIdentifier);
    if (bundleURL)
        keys.append(QStringLiteral("path:") + standardizedPath(*bundleURL));
    return keys;
}

} // namespace quaymark
