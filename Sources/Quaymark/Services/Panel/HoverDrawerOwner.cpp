#include "Services/Panel/HoverDrawerOwner.hpp"

#include <algorithm>

#include "Services/Panel/DrawerHoverCoordinator.hpp"

#include <QVBoxLayout>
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

HoverDrawerController::Configuration HoverDrawerOwner::quickConfiguration()
{
    auto c = commonConfiguration();
    c.initialWidth = 780;
    c.width = [](double available) { return std::min(available, 780.0); };
    c.minWidth = 360;
    c.minHeight = 320;
    c.defersFrameUpdatesWhileOpening = false;
    c.framePolicy = HoverDrawerFramePolicy::automatic;
    c.heightPolicy = HoverDrawerHeightPolicy::followsMainPanel;
    c.layoutRole = HoverDrawerLayoutRole::quick;
    c.closeDelay = 0.18;
    c.cornerRadius = 28;
    c.preservesTextInputFocus = true;
    c.makesKeyOnShow = true;
    return c;
}

HoverDrawerController::Configuration HoverDrawerOwner::anchoredPreviewConfiguration()
{
    auto c = commonConfiguration();
    c.initialWidth = 260;
    c.width = [](double available) { return std::min(available, 260.0); };
    c.minWidth = 260;
    c.minHeight = 1;
    c.defersFrameUpdatesWhileOpening = false;
    c.framePolicy = HoverDrawerFramePolicy::externallyManaged;
    c.heightPolicy = HoverDrawerHeightPolicy::externallyManaged;
    c.layoutRole = HoverDrawerLayoutRole::anchored;
    c.closeDelay = 0.18;
    c.cornerRadius = 18;
    c.preservesTextInputFocus = false;
    c.makesKeyOnShow = false;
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
        contentHostCreated(host);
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

void HoverDrawerOwner::fillContentHost(QWidget* host, QWidget* content)
{
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void HoverDrawerOwner::registerTransitTest(std::function<bool(QPointF)> test)
{
    if (m_hoverCoordinator)
        m_hoverCoordinator->registerTransitProtector(drawerID(), std::move(test));
}

} // namespace quaymark
