#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// One sound the picker offers; `id` is always `systemName`.
struct BackgroundSoundChoice {
    QString id;
    QString systemName;
    QString title;
    qint64 soundGroup = 0;
    // The catalogue's download size; travels with the choice, nothing shows it.
    qint64 downloadSize = 0;
    // The installed asset's "AssetData" folder; none while the sound is not downloaded.
    std::optional<QUrl> assetDataURL;

    bool isInstalled() const { return assetDataURL.has_value(); }
    bool operator==(const BackgroundSoundChoice&) const = default;
};

} // namespace quaymark
