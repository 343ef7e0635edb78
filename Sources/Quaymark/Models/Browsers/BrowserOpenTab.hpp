#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quaymark {

// One open browser tab as the closed-tab store follows it: which browser, its address, title and icon.
struct BrowserOpenTab {
    QString bundleIdentifier;
    QString url;
    QString title;
    std::optional<QByteArray> iconData;

    bool operator==(const BrowserOpenTab&) const = default;
};

} // namespace quaymark
