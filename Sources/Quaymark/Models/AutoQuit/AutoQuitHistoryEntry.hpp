#pragma once

#include "Json/JsonCoding.hpp"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace quaymark {

// One application that auto-quit has quit. Stored (newest first) under the runtime key
// "Quaymark.autoQuitHistory.v1"; "bundleIdentifier" and "bundlePath" are left out when none.
struct AutoQuitHistoryEntry {
    QUuid id;
    QString name;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> bundlePath;
    qint64 choiceRawValue = 0; // seconds of the choice in force
    QDateTime exitedAt;

    bool operator==(const AutoQuitHistoryEntry&) const = default;

    void encode(JsonObjectEncoder& e) const;
    static AutoQuitHistoryEntry decode(JsonObjectDecoder& d);
};

} // namespace quaymark
