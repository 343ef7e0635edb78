#include "Views/Finder/Columns/FinderDrawerRecentLocationsButton.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Menus/ActionMenuView.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Views/Finder/FinderDrawerConfirmations.hpp"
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
    // Built afresh for every press, once the entries' folders were checked.
    connect(this, &QToolButton::pressed, this, [this] {
        if (!m_state)
            return;
        m_state->loadRecentAccessMenuEntries([self = QPointer(this)](QList<FinderDrawerRecentAccessEntry> entries) {
            if (!self)
                return;
            QMenu* menu = self->makeMenu(entries);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            self->setDown(false);
            menu->popup(self->mapToGlobal(self->rect().bottomLeft()));
        });
    });
    followState();
}

QMenu* FinderDrawerRecentLocationsButton::makeMenu(const QList<FinderDrawerRecentAccessEntry>& entries)
{
    if (!m_state)
        return new QMenu(this);
    QMenu* menu = ActionMenuView::make(FinderDrawerRecentAccessMenu::menu(*m_state, entries, m_commands), this);
    menu->setObjectName(QStringLiteral("finderDrawerRecentLocationsMenu"));
    return menu;
}

void FinderDrawerRecentLocationsButton::followState()
{
    if (!m_state)
        return;
    setVisible(!m_state->isLinkMode() && !m_state->recentAccessDisplayEntries().isEmpty());
    if (!m_state->recentAccessUnavailableMessage || m_alert)
        return;
    QMessageBox* alert =
        FinderDrawerConfirmation::recentFolderUnavailable(m_state->recentAccessUnavailableMessage).present(window(), {});
    alert->setObjectName(QStringLiteral("finderDrawerRecentUnavailableAlert"));
    connect(alert, &QMessageBox::finished, this, [state = m_state] {
        if (state)
            state->recentAccessUnavailableMessage.reset();
    });
    m_alert = alert;
}

} // namespace quaymark
