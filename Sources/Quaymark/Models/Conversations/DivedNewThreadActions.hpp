#pragma once

#include "Models/Conversations/DivedSidebarProjectInfo.hpp"

#include <QString>

#include <functional>

namespace quaymark {

// What the new-task button of an assistant project row can start. An empty function does nothing.
struct DivedNewThreadActions {
    std::function<void()> newWorkBuddySession;
    std::function<void(const DivedSidebarProjectInfo&)> newClaudeSession;
    std::function<void()> newDSHSession;
    // Before a Dived conversation opens (the centred panel steps aside).
    std::function<void()> prepareForContentActivation;
    std::function<void(const DivedSidebarProjectInfo&)> newDivedThreadInSection;
    std::function<void(const QString& path)> openDivedNewThread;
    std::function<void()> newProjectlessDivedThread;
};

} // namespace quaymark
