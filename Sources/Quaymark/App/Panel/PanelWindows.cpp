#include "App/Panel/PanelWindows.hpp"

#include "Views/Panel/DockPanel.hpp"
#include "Views/Panel/HoverDrawerPanel.hpp"

namespace quaymark::PanelWindows {

PanelWindowFactory mainPanel()
{
    return [] { return std::make_unique<DockPanel>(); };
}

PanelWindowFactory mainPanel(BrowserTabShortcutPanelRouter router)
{
    return [router = std::move(router)] {
        auto panel = std::make_unique<DockPanel>();
        panel->browserTabShortcutRouter = router;
        return panel;
    };
}

HoverDrawerWindowFactory hoverDrawer()
{
    return [](double cornerRadius) { return std::make_unique<HoverDrawerPanel>(cornerRadius); };
}

} // namespace quaymark::PanelWindows
