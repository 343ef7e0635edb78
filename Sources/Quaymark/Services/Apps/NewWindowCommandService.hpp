#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
class KeyEvents;
class Workspace;
} // namespace platform

// Opens a new window of a running process: presses its enabled New Window menu item (found through
// accessibility within 0.35 s), else starts its application once more where the desktop's
// applications open a window per start, else posts Command-N to that process alone. No state of
// its own; calls for different processes are independent.
class NewWindowCommandService {
public:
    static constexpr Duration menuSearchDeadline = Duration(350);
    static constexpr Duration messagingTimeout = Duration(120);
    static constexpr quint16 newWindowKey = 45; // the N key position

    struct Dependencies {
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<platform::Workspace> workspace;
        std::shared_ptr<platform::KeyEvents> keyEvents;
        const Clock* clock = nullptr; // the menu search's deadline; the system clock when none
        // Whether the application's desktop entry may start it once more (the user's own desktop).
        bool startsAnotherInstance = false;
    };

    explicit NewWindowCommandService(Dependencies dependencies);

    // Main thread; the caller awaits it. True when a menu item was pressed or the keystroke posted.
    // The menu search runs on a worker thread; the keystroke follows on the caller's thread.
    QCoro::Task<bool> perform(qint32 processIdentifier);

    // The search itself, blocking the calling thread (a worker) for at most about the deadline plus
    // one messaging time-out.
    // Starts the desktop entry at this path once more (blocking: a worker reads the file); whether
    // its command started.
    static bool startEntryAgain(const QString& entryPath);

    static bool pressNewWindowMenuItem(platform::Accessibility& accessibility, const Clock& clock, qint32 processIdentifier);

private:
    bool postNewWindowShortcut(qint32 processIdentifier);
    QCoro::Task<bool> startAnotherInstance(qint32 processIdentifier);

    Dependencies m_deps;
};

} // namespace quaymark
