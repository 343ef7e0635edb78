#pragma once

#include "Models/AutoQuit/AutoQuitApplicationRule.hpp"
#include "Models/AutoQuit/AutoQuitChoice.hpp"
#include "Models/AutoQuit/AutoQuitHistoryEntry.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace quaymark {

// The central state's auto-quit countdowns, rules, history and notice.
struct AppStateAutoQuitValues {
    QHash<QString, qint64> autoQuitSecondsByAppKey;
    QHash<QString, QDateTime> autoQuitStartedAtByAppKey;
    QHash<QString, QDateTime> restoredAutoQuitStartedAt;
    QSet<QString> drawerAutoQuitAppKeys;
    AutoQuitChoice defaultAutoQuitChoice = AutoQuitChoice::off;
    bool isAutoQuitEnabled = false;
    bool showsAutoQuitNotice = true;
    QDateTime autoQuitNoticeDismissedAt;
    QHash<QString, QDateTime> autoQuitNoticeReopenedAtByAppKey;
    bool revealsAutoQuitHistory = false;
    QList<AutoQuitApplicationRule> autoQuitApplicationRules; // display order, own rule included
    QList<AutoQuitHistoryEntry> recentAutoQuitHistory;       // newest first, at most 10
};

} // namespace quaymark
