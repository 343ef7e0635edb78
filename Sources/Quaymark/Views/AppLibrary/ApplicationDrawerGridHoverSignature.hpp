#pragma once

#include "Views/AppLibrary/ApplicationDrawerGridGeometry.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// What one cell's icon slot shows: a changed icon object or lock reaches the slot.
struct ApplicationDrawerGridHoverItemSignature {
    QString id;
    QString name;
    std::optional<qint64> iconID; // the icon image's identity (QImage::cacheKey); none without icon
    bool isLocked = false;

    bool operator==(const ApplicationDrawerGridHoverItemSignature& other) const = default;
};

// Everything that decides where the icon slots are and what they show; running lights and new
// flags are drawn by the grid and left out.
struct ApplicationDrawerGridHoverSignature {
    ApplicationDrawerGridMetrics metrics;
    QList<ApplicationDrawerGridSubsectionInfo> subsections;
    QList<ApplicationDrawerGridHoverItemSignature> items;

    static ApplicationDrawerGridHoverSignature make(const ApplicationDrawerGridMetrics& metrics,
                                                    const QList<ApplicationDrawerGridSubsectionInfo>& subsections,
                                                    const QList<ApplicationDrawerGridApp>& apps)
    {
        ApplicationDrawerGridHoverSignature signature{metrics, subsections, {}};
        signature.items.reserve(apps.size());
        for (const auto& cell : apps) {
            signature.items.append({cell.app.id, cell.app.name,
                                    cell.app.hasIcon() ? std::optional<qint64>(cell.app.icon.cacheKey()) : std::nullopt,
                                    cell.isLocked});
        }
        return signature;
    }

    bool operator==(const ApplicationDrawerGridHoverSignature& other) const = default;
};

} // namespace quaymark
