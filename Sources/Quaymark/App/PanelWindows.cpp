#include "App/PanelWindows.hpp"

#include "Views/DockPanel.hpp"
#include "Views/HoverDrawerPanel.hpp"

namespace quaymark::PanelWindows {

PanelWindowFactory mainPanel()
{
    return [] { return std::make_unique<DockPanel>(); };
}

HoverDrawerWindowFactory hoverDrawer()
{
    return [](double cornerRadius) { return std::make_unique<HoverDrawerPanel>(cornerRadius); };
}

} // namespace quaymark::PanelWindows
