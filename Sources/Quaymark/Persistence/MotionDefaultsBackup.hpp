#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// The state of one preference before the reduce-motion switch changed it.
struct MotionDefaultSnapshot {
    QString domain;
    QString key;
    bool existed = false;
    std::optional<QString> rawValue;
    std::optional<QString> typeName;

    bool operator==(const MotionDefaultSnapshot&) const = default;
};

// The backup kept between turning the switch on and turning it off, as JSON:
// {"snapshots": [{"domain", "key", "existed", "rawValue"?, "typeName"?}, ...]}.
struct MotionDefaultsBackup {
    // More input than fifteen options' backup could ever take is not read.
    static constexpr qsizetype kMaximumBytes = 64 * 1024;

    QList<MotionDefaultSnapshot> snapshots;

    bool operator==(const MotionDefaultsBackup&) const = default;

    QByteArray encoded() const;
    // None for anything but a well-formed backup whose snapshots each name one of the known motion
    // preferences, none twice: a tampered backup must not make a restore write other keys.
    static std::optional<MotionDefaultsBackup> decode(const QByteArray& json);
};

} // namespace quaymark
