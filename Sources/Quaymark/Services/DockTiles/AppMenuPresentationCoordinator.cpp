#include "Services/DockTiles/AppMenuPresentationCoordinator.hpp"

#include "Services/Panel/HoverDrawerController.hpp"

#include <algorithm>

namespace quaymark {

AppMenuPresentationCoordinator& AppMenuPresentationCoordinator::shared()
{
    static AppMenuPresentationCoordinator coordinator;
    return coordinator;
}

void AppMenuPresentationCoordinator::begin()
{
    ++m_activeMenuCount;
    if (m_environment.setPanelMenuProtection)
        m_environment.setPanelMenuProtection(true);
    if (m_environment.setWindowPreviewMenuProtection)
        m_environment.setWindowPreviewMenuProtection(true);
}

void AppMenuPresentationCoordinator::end()
{
    m_activeMenuCount = std::max(m_activeMenuCount - 1, 0);
    if (m_activeMenuCount > 0)
        return;
    if (m_environment.setPanelMenuProtection)
        m_environment.setPanelMenuProtection(false);
    if (m_environment.setWindowPreviewMenuProtection)
        m_environment.setWindowPreviewMenuProtection(false);
}

void AppMenuPresentationCoordinator::protectDrawer(HoverDrawerController& drawer, bool protects,
                                                   const std::function<void(bool)>& setFlag)
{
    if (setFlag)
        setFlag(protects);
    if (protects) {
        drawer.cancelPendingClose();
        return;
    }
    const bool blocked = drawer.isAutoCloseBlocked && drawer.isAutoCloseBlocked();
    if (drawer.panel() && drawer.isVisible() && !blocked)
        drawer.scheduleCloseIfNeeded();
}

} // namespace quaymark
