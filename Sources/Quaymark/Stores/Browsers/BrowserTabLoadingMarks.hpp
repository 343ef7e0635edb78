#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

namespace quaymark {

// Turns the browsers' loading reports into loading marks: a tab shows its mark only after it has
// been loading without a break for 0.9 s.
namespace BrowserTabLoadingMarks {

inline constexpr qint64 visibleAfterMilliseconds = 900;

struct Update {
    QHash<QString, QDateTime> loadingSince; // exactly the loading tabs
    QSet<QString> startedLoading;           // tabs that were not loading before
    QSet<QString> visible;
};

Update update(const QSet<QString>& loading, const QHash<QString, QDateTime>& previousSince, const QDateTime& now);

} // namespace BrowserTabLoadingMarks

} // namespace quaymark
