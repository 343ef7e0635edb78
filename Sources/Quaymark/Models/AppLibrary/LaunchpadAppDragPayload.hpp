#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quaymark {

// The application carried by a drag out of the application drawer or the dock row.
// JSON: {"id", "name", "bundleIdentifier" (only when present), "appPath"}, compact, in that order.
struct LaunchpadAppDragPayload {
    QString id;
    QString name;
    std::optional<QString> bundleIdentifier;
    QString appPath; // the standardised path of the application's entry

    bool operator==(const LaunchpadAppDragPayload&) const = default;

    // The drag text's prefix, matched exactly (letter case included).
    static inline const QString dragTextPrefix = QStringLiteral("quaymark-app:");
    // A drag text whose JSON part is longer than this, or nests deeper, is not read.
    static constexpr qsizetype maximumJsonBytes = 64 * 1024;
    static constexpr int maximumJsonDepth = 16;

    QByteArray json() const;
    // The prefix immediately followed by the JSON; the bare prefix when the JSON is no valid UTF-8.
    QString dragText() const;

    // None for a text beyond the bounds, no JSON object, or a missing or non-text "id", "name" or
    // "appPath"; a missing or null "bundleIdentifier" reads as none; other keys are ignored.
    static std::optional<LaunchpadAppDragPayload> fromJson(const QByteArray& json);
    // None unless the text starts with the prefix and the rest is a payload's JSON.
    static std::optional<LaunchpadAppDragPayload> fromDragText(const QString& text);
    // The same, from the bytes of a drag entry: none unless they are valid UTF-8.
    static std::optional<LaunchpadAppDragPayload> fromDragTextBytes(const QByteArray& bytes);
};

} // namespace quaymark
