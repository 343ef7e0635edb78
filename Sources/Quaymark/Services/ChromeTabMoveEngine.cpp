#include "Services/ChromeTabMoveEngine.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/ChromeTabsService.hpp"

namespace quaymark {

ChromeTabMoveEngine::ChromeTabMoveEngine(std::shared_ptr<const ChromeTabsService> service)
    : m_service(std::move(service))
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("quaymark.chrome-tab-move")))
{
}

ChromeTabMoveEngine::~ChromeTabMoveEngine() = default;

void ChromeTabMoveEngine::move(ChromeTabMoveIntent intent, std::function<void(ChromeTabMoveOutcome)> completion)
{
    m_queue->async([service = m_service, intent = std::move(intent), completion = std::move(completion)] {
        completion(service ? moveNow(*service, intent) : ChromeTabMoveOutcome::failed);
    });
}

std::optional<int> ChromeTabMoveEngine::requestedIndex(const ChromeTabMoveIntent& intent,
                                                       const ChromeTabOperationResult& destinationNow)
{
    QStringList others;
    for (const auto& tab : destinationNow.tabs) {
        if (tab.chromeTabID != intent.source.chromeTabID)
            others << tab.chromeTabID;
    }
    if (intent.position == BrowserTabDropPosition::end)
        return int(others.size());
    if (!intent.target)
        return std::nullopt;
    const int target = int(others.indexOf(intent.target->chromeTabID));
    if (target < 0)
        return std::nullopt;
    return intent.position == BrowserTabDropPosition::before ? target : target + 1;
}

ChromeTabMoveOutcome ChromeTabMoveEngine::moveNow(const ChromeTabsService& service, const ChromeTabMoveIntent& intent)
{
    const QString& destinationID = intent.destination.chromeWindowID;
    const auto before = service.windowSnapshot(destinationID);
    if (!before)
        return ChromeTabMoveOutcome::failed;
    const auto index = requestedIndex(intent, *before);
    if (!index || !service.moveTab(intent.source, destinationID, *index))
        return ChromeTabMoveOutcome::failed;
    const auto after = service.windowSnapshot(destinationID);
    if (!after)
        return ChromeTabMoveOutcome::partiallyMoved;
    for (int i = 0; i < after->tabs.size(); ++i) {
        if (after->tabs[i].chromeTabID == intent.source.chromeTabID)
            return i == *index ? ChromeTabMoveOutcome::moved : ChromeTabMoveOutcome::partiallyMoved;
    }
    // Chrome said it moved the tab, but the destination does not show it.
    return ChromeTabMoveOutcome::partiallyMoved;
}

} // namespace quaymark
