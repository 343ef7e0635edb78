#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quaymark {

// An application's category: one of the known ids or "other", with its localised title.
struct LaunchpadAppCategory {
    QString id;
    QString title;

    bool operator==(const LaunchpadAppCategory& other) const = default;
};

// One installed application of the catalogue. A change makes a new value with the same id.
struct LaunchpadAppInfo {
    QString id;   // ApplicationIdentityKeys::catalogueID
    QString name; // never empty
    std::optional<QString> bundleIdentifier;
    QUrl appURL; // standardised file URL; the target when the entry found was a link
    LaunchpadAppCategory category;
    std::optional<QDateTime> installedAt;
    std::optional<QDateTime> lastUsedAt;
    QImage icon; // null until the icon loader supplies it
    QStringList searchNames; // alternate names, without the display name

    bool hasIcon() const { return !icon.isNull(); }
    bool operator==(const LaunchpadAppInfo& other) const = default;
};

} // namespace quaymark
