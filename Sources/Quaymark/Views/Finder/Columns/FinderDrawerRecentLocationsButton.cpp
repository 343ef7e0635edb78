#include "Views/Finder/Columns/FinderDrawerRecentLocationsButton.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QMenu>
#include <QMessageBox>

namespace quaymark {

FinderDrawerRecentLocationsButton::FinderDrawerRecentLocationsButton(FinderDrawerView& state, QWidget* parent)
    : QToolButton(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("finderDrawerRecentLocations"));
    const int size = int(FinderDrawerView::kFinderMenuButtonSize);
    setFixedSize(size, size);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setIcon(QuaymarkIcons::icon(QStringLiteral("clock"), 16, palette().color(QPalette::WindowText)));
    setToolTip(QuaymarkL10n::string(QStringLiteral("finder.recent.menu"), QStringLiteral("Recent Locations")));
    // Built afresh for every click.
    connect(this, &QToolButton::clicked, this, [this] {
        QMenu* menu = makeMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(rect().bottomLeft()));
    });
    followState();
}

QMenu* FinderDrawerRecentLocationsButton::makeMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("finderDrawerRecentLocationsMenu"));
    if (!m_state)
        return menu;
    for (const FinderDrawerRecentAccessEntry& entry : m_state->recentAccessDisplayEntries()) {
        QAction* action = menu->addAction(FinderSidebarService::displayName(entry.path));
        action->setToolTip(entry.path);
        connect(action, &QAction::triggered, this, [state = m_state, entry] {
            if (state)
                state->openRecentAccess(entry);
        });
    }
    return menu;
}

void FinderDrawerRecentLocationsButton::followState()
{
    if (!m_state)
        return;
    setVisible(!m_state->isLinkMode() && !m_state->recentAccessDisplayEntries().isEmpty());
    if (!m_state->recentAccessUnavailableMessage || m_alert)
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning,
                                  QuaymarkL10n::string(QStringLiteral("finder.recent.unavailable.title"),
                                                       QStringLiteral("Recent Folder Unavailable")),
                                  *m_state->recentAccessUnavailableMessage, QMessageBox::Ok, window());
    alert->setObjectName(QStringLiteral("finderDrawerRecentUnavailableAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [state = m_state] {
        if (state)
            state->recentAccessUnavailableMessage.reset();
    });
    m_alert = alert;
    alert->open();
}

} // namespace quaymark
