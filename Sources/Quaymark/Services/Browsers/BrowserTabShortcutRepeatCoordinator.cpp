#include "Services/Browsers/BrowserTabShortcutRepeatCoordinator.hpp"

namespace quaymark {

std::optional<BrowserTabShortcutRepeatRequest>
BrowserTabShortcutRepeatCoordinator::begin(const BrowserTabShortcutRepeatRequest& request)
{
    if (!BrowserTabShortcutActions::coalescesRepeats(request.action))
        return request;
    const auto found = m_activeRequests.find(request.action);
    if (found != m_activeRequests.end() && found->second.request.generation == request.generation) {
        ++found->second.queuedCount;
        return std::nullopt;
    }
    m_activeRequests.insert_or_assign(request.action, ActiveRequest{request, 0});
    return request;
}

void BrowserTabShortcutRepeatCoordinator::cancel(BrowserTabShortcutAction action, quint64 generation)
{
    const auto found = m_activeRequests.find(action);
    if (found != m_activeRequests.end() && found->second.request.generation == generation)
        m_activeRequests.erase(found);
}

std::optional<BrowserTabShortcutRepeatRequest>
BrowserTabShortcutRepeatCoordinator::followUp(BrowserTabShortcutAction action, quint64 generation,
                                              const BrowserTabShortcutTarget& nextTarget, quint64 nextGeneration)
{
    const auto found = m_activeRequests.find(action);
    if (found == m_activeRequests.end() || found->second.request.generation != generation)
        return std::nullopt;
    const int queued = found->second.queuedCount;
    m_activeRequests.erase(found);
    if (queued <= 0)
        return std::nullopt;
    BrowserTabShortcutRepeatRequest next{action, nextTarget, nextGeneration};
    m_activeRequests.insert_or_assign(action, ActiveRequest{next, queued - 1});
    return next;
}

int BrowserTabShortcutRepeatCoordinator::queuedCount(BrowserTabShortcutAction action) const
{
    const auto found = m_activeRequests.find(action);
    return found == m_activeRequests.end() ? 0 : found->second.queuedCount;
}

} // namespace quaymark
