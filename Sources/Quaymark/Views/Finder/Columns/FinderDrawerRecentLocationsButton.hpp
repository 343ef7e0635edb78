#pragma once

#include "Views/Finder/Columns/FinderDrawerRecentAccessMenu.hpp"

#include <QMessageBox>
#include <QPointer>
#include <QToolButton>

class QMenu;


namespace quaymark {

class FinderDrawerView;

// The drawer title's "Recent Locations" menu: the readable stored visits that are not root
// folders (checked off the main thread when pressed), each opening its folder in focused mode,
// then the shown location's actions and "Clear History". It also shows the alert of a recent
// location that was gone when opened, until the user dismisses it. Main thread.
class FinderDrawerRecentLocationsButton final : public QToolButton {
    Q_OBJECT
public:
    explicit FinderDrawerRecentLocationsButton(FinderDrawerView& state, QWidget* parent = nullptr);

    // A fresh menu over these entries (the caller owns it).
    QMenu* makeMenu(const QList<FinderDrawerRecentAccessEntry>& entries);
    void setMenuCommands(FinderDrawerRecentAccessMenu::Commands commands) { m_commands = std::move(commands); }
    // Follows the state: shown while there are locations outside link mode; the alert when due.
    void followState();
    QMessageBox* unavailableAlert() const { return m_alert; }

private:
    QPointer<FinderDrawerView> m_state;
    QPointer<QMessageBox> m_alert;
    FinderDrawerRecentAccessMenu::Commands m_commands;
};

} // namespace quaymark
