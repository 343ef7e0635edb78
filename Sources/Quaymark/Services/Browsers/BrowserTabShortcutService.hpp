#pragma once

#include "Foundation/GenerationSerialExecutor.hpp"
#include "Foundation/InteractionGenerationGate.hpp"

#include <QtGlobal>

#include <functional>
#include <memory>

namespace quaymark {

namespace platform {
class KeyEvents;
}

using BrowserTabInteractionGenerationGate = InteractionGenerationGate;
using BrowserTabInteractionSerialExecutor = GenerationSerialExecutor;

// Posts the tab keys to one browser process.
class BrowserTabShortcutService {
public:
    // Key code, keyboard-event flags, process id; true when the key press went out. Any thread.
    using EventPoster = std::function<bool(quint16 keyCode, quint64 flags, qint32 pid)>;

    // Without a poster, the default one over `keyEvents`.
    explicit BrowserTabShortcutService(EventPoster eventPoster, std::shared_ptr<platform::KeyEvents> keyEvents = nullptr);

    // A key-down then a key-up with the flags, to the process only; false without a key source,
    // and no key-up is posted when the key-down could not be.
    static EventPoster defaultPoster(std::shared_ptr<platform::KeyEvents> keyEvents);

    const EventPoster& eventPoster() const { return m_eventPoster; }

private:
    EventPoster m_eventPoster;
};

} // namespace quaymark
