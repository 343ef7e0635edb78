#include "Services/HoverDrawerOwner.hpp"

#include "Services/DrawerHoverCoordinator.hpp"

#include <QWidget>

namespace quaymark {

HoverDrawerController::Configuration HoverDrawerOwner::commonConfiguration()
{
    HoverDrawerController::Configuration c;
    c.panelGap = 8;
    c.hoverOutset = 12;
    c.protectsPanelFocusInCenteredMode = true;
    c.openingPresentation = HoverDrawerOpeningPresentation::offsetFromFinal;
    c.keepsOpenWhileMouseIsPressed = true;
    c.animatesOpacity = true;
    c.animatesPosition = true;
    return c;
}

HoverDrawerOwner::HoverDrawerOwner(HoverDrawerController::Configuration configuration,
                                   const HoverDrawerOwnerEnvironment& environment, QObject* parent)
    : QObject(parent)
{
    configuration.makeRootView = [this] {
        auto* host = new QWidget;
        host->setObjectName(QStringLiteral("drawerContentHost"));
        m_contentHost = host;
        return host;
    };
    m_drawer = std::make_unique<HoverDrawerController>(std::move(configuration), *environment.panel,
                                                       environment.makeWindow, environment.mouseLocation,
                                                       environment.notifications);
    m_drawer->closesWithMainPanel = false;
    m_hoverCoordinator = environment.hoverCoordinator;
    registerTransitTest([this](QPointF mouse) { return m_drawer->shouldKeepOpen(mouse); });
}

HoverDrawerOwner::~HoverDrawerOwner()
{
    if (m_hoverCoordinator)
        m_hoverCoordinator->removeTransitProtector(drawerID());
}

void HoverDrawerOwner::registerTransitTest(std::function<bool(QPointF)> test)
{
    if (m_hoverCoordinator)
        m_hoverCoordinator->registerTransitProtector(drawerID(), std::move(test));
}

} // namespace quaymark
