#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>
#include <variant>

namespace quaymark {

// One accessibility window of another process.
struct AccessibilityWindowDetails {
    std::optional<quint32> id;   // window-server number
    std::optional<QString> title; // trimmed "AXTitle"
    std::optional<QRectF> frame;  // "AXPosition" + "AXSize"; top-left origin, global points
    std::optional<QString> role;
    std::optional<QString> subrole;
    bool isMinimized = false;
    bool isFullscreen = false;

    bool operator==(const AccessibilityWindowDetails&) const = default;
};

// A process's window list: read (its standard windows, possibly none), or not readable (no trust,
// no answer, or an answer that was not a list).
struct AccessibilityWindowInventoryResult {
    struct Unavailable {
        bool operator==(const Unavailable&) const = default;
    };
    std::variant<QList<AccessibilityWindowDetails>, Unavailable> value = Unavailable{};

    static AccessibilityWindowInventoryResult verified(QList<AccessibilityWindowDetails> windows)
    {
        return {std::move(windows)};
    }
    static AccessibilityWindowInventoryResult unavailable() { return {Unavailable{}}; }

    bool isVerified() const { return std::holds_alternative<QList<AccessibilityWindowDetails>>(value); }
    // The verified list; empty when unavailable.
    const QList<AccessibilityWindowDetails>& windows() const
    {
        static const QList<AccessibilityWindowDetails> none;
        return isVerified() ? std::get<QList<AccessibilityWindowDetails>>(value) : none;
    }
    bool operator==(const AccessibilityWindowInventoryResult&) const = default;
};

} // namespace quaymark
