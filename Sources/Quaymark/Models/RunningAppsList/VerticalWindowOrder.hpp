#pragma once

#include "Models/RunningAppsList/VerticalWindowOrderKey.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QList>
#include <QString>

namespace quaymark {

// The user's order of windows under each application of the vertical list, for many applications
// at once. Stored as the JSON text of its key list.
struct VerticalWindowOrder {
    QList<VerticalWindowOrderKey> keys;

    VerticalWindowOrder() = default;
    // Keeps the first occurrence of each key (stored lists are read through here too).
    explicit VerticalWindowOrder(QList<VerticalWindowOrderKey> keys);
    // Decodes the JSON text, keeping the first occurrence of each key; empty when it does not decode.
    static VerticalWindowOrder fromRawValue(const QString& rawValue);
    // The JSON text of the keys; empty when encoding fails.
    QString rawValue() const;

    // The given windows in saved order; windows without a saved key follow in their input order.
    QList<WindowInfo> ordered(const QList<WindowInfo>& windows, const QString& appID) const;
    // Replaces the application's keys by those of `keys` that belong to it, after every other key.
    void setOrder(const QList<VerticalWindowOrderKey>& keys, const QString& appID);

    bool operator==(const VerticalWindowOrder&) const = default;
};

} // namespace quaymark
