#include "Models/Conversations/RunningThreadOrderAnchors.hpp"

namespace quaymark {

RunningThreadOrderAnchors& RunningThreadOrderAnchors::shared()
{
    static RunningThreadOrderAnchors instance;
    return instance;
}

void RunningThreadOrderAnchors::update(const QSet<QString>& runningThreadIDs, const QDateTime& now)
{
    anchors.removeIf([&](const auto& entry) { return !runningThreadIDs.contains(entry.key()); });
    for (const auto& id : runningThreadIDs)
        if (!anchors.contains(id))
            anchors.insert(id, now);
}

QDateTime RunningThreadOrderAnchors::anchorRunning(const QString& threadID, const QDateTime& now)
{
    auto found = anchors.find(threadID);
    if (found == anchors.end())
        found = anchors.insert(threadID, now);
    return *found;
}

} // namespace quaymark
