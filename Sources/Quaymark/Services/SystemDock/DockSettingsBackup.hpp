#pragma once

#include <QByteArray>

#include <optional>

namespace quaymark {

// The user's own values of the three Dock preferences the hiding changes, taken before the first
// hide. An absent field: the key was absent (or unreadable) and a restore deletes it.
struct DockSettingsBackup {
    std::optional<bool> autohide;
    std::optional<double> autohideDelay;        // seconds
    std::optional<double> autohideTimeModifier;

    // Longer texts are no backup this program wrote.
    static constexpr qsizetype maximumBytes = 4096;

    // {"autohide": bool, "autohideDelay": number, "autohideTimeModifier": number}, absent fields
    // left out.
    QByteArray toJson() const;
    // None for text that is not such an object, holds a field of the wrong kind or a number that
    // is not finite, or is longer than maximumBytes. Other keys are ignored.
    static std::optional<DockSettingsBackup> fromJson(const QByteArray& text);

    bool operator==(const DockSettingsBackup&) const = default;
};

} // namespace quaymark
