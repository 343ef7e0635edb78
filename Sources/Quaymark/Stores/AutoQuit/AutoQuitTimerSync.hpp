#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// Keeps the idle countdowns of auto-quit in step with the running applications: which
// applications have a countdown, and since when.
namespace AutoQuitTimerSync {

// The non-zero durations a rule may name, in seconds.
bool isRecognisedDuration(qint64 seconds);

struct Target {
    QString key;
    std::optional<RunningAppInfo> app; // the panel's entry, when it came from the list
    std::optional<QDateTime> launchDate; // of the listed application, when it came from the list
    bool isActive = false;
    std::optional<QDateTime> inactiveStartedAt;
};

struct Rules {
    bool isAutoQuitEnabled = false;
    QHash<QString, qint64> secondsByAppKey;
    bool defaultIsOff = true;
    QStringList selfKeys; // the program's own keys: never tracked
};

// Whether an application key has a running countdown under the rules: an own rule of 0 excludes,
// an own recognised rule includes, anything else follows the default.
bool tracks(const Rules& rules, const QString& key);

struct State {
    QHash<QString, QDateTime> startedAt;
    QHash<QString, QDateTime> restored; // starts saved by the previous run, each used at most once
    bool operator==(const State&) const = default;
};

// newDefaultStart: the moment the default was switched on; used for applications without a rule.
State sync(const QList<Target>& targets, const Rules& rules, State state,
           const std::optional<QDateTime>& newDefaultStart, const QDateTime& now);

} // namespace AutoQuitTimerSync

} // namespace quaymark
