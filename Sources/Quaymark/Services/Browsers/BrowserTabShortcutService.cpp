#include "Services/Browsers/BrowserTabShortcutService.hpp"

#include "Platform/Workspace/KeyEvents.hpp"

namespace quaymark {

BrowserTabShortcutService::BrowserTabShortcutService(EventPoster eventPoster, std::shared_ptr<platform::KeyEvents> keyEvents)
    : m_eventPoster(eventPoster ? std::move(eventPoster) : defaultPoster(std::move(keyEvents)))
{
}

BrowserTabShortcutService::EventPoster BrowserTabShortcutService::defaultPoster(std::shared_ptr<platform::KeyEvents> keyEvents)
{
    return [keyEvents = std::move(keyEvents)](quint16 keyCode, quint64 flags, qint32 pid) {
        if (!keyEvents)
            return false;
        if (!keyEvents->post({keyCode, true, flags}, pid))
            return false;
        return keyEvents->post({keyCode, false, flags}, pid);
    };
}

} // namespace quaymark
