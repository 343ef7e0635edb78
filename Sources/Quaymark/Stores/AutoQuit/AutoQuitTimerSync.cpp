#include "Stores/AutoQuit/AutoQuitTimerSync.hpp"

#include <QSet>

namespace quaymark::AutoQuitTimerSync {

bool isRecognisedDuration(qint64 seconds)
{
    switch (seconds) {
    case 600:
    case 1800:
    case 3600:
    case 7200:
    case 18000:
    case 43200:
    case 86400:
        return true;
    default:
        return false;
    }
}

bool tracks(const Rules& rules, const QString& key)
{
    if (!rules.isAutoQuitEnabled || rules.selfKeys.contains(key))
        return false;
    const auto rule = rules.secondsByAppKey.constFind(key);
    if (rule != rules.secondsByAppKey.constEnd()) {
        if (*rule == 0)
            return false;
        if (isRecognisedDuration(*rule))
            return true;
    }
    return !rules.defaultIsOff;
}

State sync(const QList<Target>& targets, const Rules& rules, State state,
           const std::optional<QDateTime>& newDefaultStart, const QDateTime& now)
{
    QSet<QString> tracked;
    for (const Target& target : targets) {
        if (!target.isActive && tracks(rules, target.key))
            tracked.insert(target.key);
    }
    for (auto it = state.startedAt.begin(); it != state.startedAt.end();) {
        if (tracked.contains(it.key()))
            ++it;
        else
            it = state.startedAt.erase(it);
    }

    for (const Target& target : targets) {
        if (target.isActive || !tracks(rules, target.key) || state.startedAt.contains(target.key))
            continue;
        const std::optional<QDateTime> defaultStart =
            rules.secondsByAppKey.contains(target.key) ? std::nullopt : newDefaultStart;
        const std::optional<QDateTime> reference = target.launchDate ? target.launchDate : target.inactiveStartedAt;
        std::optional<QDateTime> restored;
        if (const auto saved = state.restored.constFind(target.key); saved != state.restored.constEnd()) {
            if (reference && *saved >= *reference)
                restored = *saved;
            state.restored.erase(saved);
        }
        QDateTime start = now;
        if (defaultStart)
            start = *defaultStart;
        else if (restored)
            start = *restored;
        else if (target.inactiveStartedAt)
            start = *target.inactiveStartedAt;
        state.startedAt.insert(target.key, start);
    }
    return state;
}

} // namespace quaymark::AutoQuitTimerSync
