#pragma once

#include <QString>

#include <expected>

namespace quaymark {

// A change of the motion preferences the system did not accept; carries its ready text.
struct MotionDefaultsError {
    QString message;

    // The message, or a general text for an empty one.
    QString description() const;
    bool operator==(const MotionDefaultsError&) const = default;
};

using MotionDefaultsResult = std::expected<void, MotionDefaultsError>;

} // namespace quaymark
