#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

namespace quaymark {

// When each running conversation thread was first seen running; the timeline uses that moment as
// the thread's time so that a running thread keeps its place. Main thread only.
class RunningThreadOrderAnchors {
public:
    static RunningThreadOrderAnchors& shared();

    // Gives every running thread without an anchor `now`, keeps the others' anchors and drops the
    // anchors of threads that no longer run.
    void update(const QSet<QString>& runningThreadIDs, const QDateTime& now);
    // The anchor of a thread seen running, made `now` the first time.
    QDateTime anchorRunning(const QString& threadID, const QDateTime& now);
    // A thread seen not running loses its anchor.
    void release(const QString& threadID) { anchors.remove(threadID); }

    QHash<QString, QDateTime> anchors;
};

} // namespace quaymark
