#include "Support/Widgets/DeferredMenu.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"

namespace quaymark {

DeferredMenu::DeferredMenu(const QString& title, QWidget* parent) : QMenu(title, parent)
{
    connect(this, &QMenu::aboutToShow, this, [this] {
        menuNeedsUpdate();
        menuWillOpen();
    });
}

void DeferredMenu::menuNeedsUpdate()
{
    requestContents();
}

void DeferredMenu::menuWillOpen()
{
    const QList<QAction*> items = actions();
    const auto submenus = std::count_if(items.begin(), items.end(), [](QAction* action) { return action->menu() != nullptr; });
    QuaymarkDiagnostics::debug(QStringLiteral("context_menu_will_open items=%1 submenus=%2").arg(items.size()).arg(submenus));
    requestContents();
}

void DeferredMenu::requestContents()
{
    if (m_didRequestLoad)
        return;
    // Set first, so a load that triggers another delegate call does not run twice.
    m_didRequestLoad = true;
    loadContents();
}

} // namespace quaymark
