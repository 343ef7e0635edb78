#pragma once

#include "Services/Panel/HoverDrawerWindow.hpp"
#include "Services/Panel/PanelWindow.hpp"
#include "Views/Panel/DockPanel.hpp"

namespace quaymark {

// The views' windows for the panel's services, as start-up hands them over.
namespace PanelWindows {

// A DockPanel for the main panel's controller.
PanelWindowFactory mainPanel();
// The same, its browser-tab keys handed to `router`.
PanelWindowFactory mainPanel(BrowserTabShortcutPanelRouter router);
// A HoverDrawerPanel with the drawer's corner radius, for each drawer's controller.
HoverDrawerWindowFactory hoverDrawer();

} // namespace PanelWindows

} // namespace quaymark
