#pragma once

#include "Foundation/Scheduler.hpp"

#include <QPoint>

#include <functional>

namespace quaymark {

class HoverDrawerController;

// Counts the tracked menus that are open. While one is, the main panel keeps its `appMenu`
// display reason and the window-preview drawer is protected; both are released only when the
// last one closes. Main thread.
class AppMenuPresentationCoordinator {
public:
    // What the tracked menus reach of the program; empty members do nothing.
    struct Environment {
        std::function<void(bool)> setPanelMenuProtection;
        std::function<void(bool)> setWindowPreviewMenuProtection;
        // Each tracked presentation of a tile menu sets and clears it, whatever the count.
        std::function<void(bool)> setTabPreviewMenuProtection;
        // The tracker's 80 ms exit check runs on it (none: the menus are not tracked).
        Scheduler* scheduler = nullptr;
        // The pointer in global coordinates (empty: QCursor::pos()).
        std::function<QPoint()> pointer;
    };

    static AppMenuPresentationCoordinator& shared();

    void setEnvironment(Environment environment) { m_environment = std::move(environment); }
    const Environment& environment() const { return m_environment; }

    void begin();
    // Never below 0; at 0 (also when it was 0 already) the protections are lifted.
    void end();
    int activeMenuCount() const { return m_activeMenuCount; }

    // What protecting a drawer for a menu means: the flag set and a pending close cancelled; on
    // release the flag cleared and, when the drawer shows and nothing blocks its auto-close, its
    // close scheduled again (a drawer the pointer already left then closes as it normally does).
    static void protectDrawer(HoverDrawerController& drawer, bool protects, const std::function<void(bool)>& setFlag);

private:
    Environment m_environment;
    int m_activeMenuCount = 0;
};

} // namespace quaymark
