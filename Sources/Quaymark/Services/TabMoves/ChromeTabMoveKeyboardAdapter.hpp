#pragma once

#include "Foundation/Clock.hpp"
#include "Services/TabMoves/ChromeTabMoveTypes.hpp"

#include <memory>

namespace quaymark {

class ChromeTabMoveScriptAdapter;

namespace platform {
class KeyEvents;
class Workspace;
} // namespace platform

// Reorders Chrome's selected tab inside its front window with Chrome's move-tab shortcut
// (Control-Shift-fn-Down or -Up, one place per press), then lets the script adapter confirm where
// it landed. The keys go to Chrome's own process, never to the system-wide stream, and only while
// Chrome is the frontmost application: when anything else comes to the front the sequence stops
// (releasing the modifiers it holds) and the reorder fails.
class ChromeTabMoveKeyboardAdapter {
public:
    struct Dependencies {
        std::shared_ptr<platform::KeyEvents> keyEvents;
        std::shared_ptr<platform::Workspace> workspace;
        const Clock* clock = &SystemClock::shared();
    };

    explicit ChromeTabMoveKeyboardAdapter(Dependencies dependencies);

    bool reorder(const ChromeResolvedTabMove& move, const ChromeTabMoveScriptAdapter& script) const;
    // True when every press was posted: `distance` places, positive to the right.
    bool postMoveShortcuts(int distance, Duration deadline, qint32 chromePid) const;

private:
    bool isChromeFrontmost(qint32 chromePid) const;

    Dependencies m_deps;
};

} // namespace quaymark
