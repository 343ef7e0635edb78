#include "Services/Apps/ActiveWindowService.hpp"

#include "Platform/Workspace/WindowServer.hpp"

namespace quaymark {

std::optional<quint32> ActiveWindowSelectionPolicy::activeWindowID(const QList<ActiveWindowCandidate>& frontToBackCandidates,
                                                                   const QSet<quint32>& visibleWindowIDs)
{
    for (const auto& candidate : frontToBackCandidates) {
        if (candidate.layer == 0 && visibleWindowIDs.contains(candidate.id))
            return candidate.id;
    }
    return std::nullopt;
}

ActiveWindowService::ActiveWindowService(std::shared_ptr<const platform::WindowServer> windowServer)
    : m_windowServer(std::move(windowServer))
{
}

std::optional<quint32> ActiveWindowService::activeWindowID(const QSet<quint32>& windowIDs) const
{
    if (windowIDs.isEmpty() || !m_windowServer)
        return std::nullopt;
    const auto list = m_windowServer->windowList(platform::WindowListOption::OnScreenOnly
                                                 | platform::WindowListOption::ExcludeDesktopElements);
    if (!list)
        return std::nullopt;
    QList<ActiveWindowCandidate> candidates;
    candidates.reserve(list->size());
    for (const auto& window : *list)
        candidates.append({window.number, window.layer});
    return ActiveWindowSelectionPolicy::activeWindowID(candidates, windowIDs);
}

} // namespace quaymark
