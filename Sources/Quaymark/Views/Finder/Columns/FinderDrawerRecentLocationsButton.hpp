#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QToolButton>

class QMenu;


namespace quaymark {

class FinderDrawerView;

// The header's menu of recent locations: the stored visits that are not root folders, each
// opening its folder in focused mode. It also shows the alert of a recent location that was gone
// when opened, until the user dismisses it. Main thread.
class FinderDrawerRecentLocationsButton final : public QToolButton {
    Q_OBJECT
public:
    explicit FinderDrawerRecentLocationsButton(FinderDrawerView& state, QWidget* parent = nullptr);

    // A fresh menu of the locations (the caller owns it); empty when there are none.
    QMenu* makeMenu();
    // Follows the state: shown while there are locations outside link mode; the alert when due.
    void followState();
    QMessageBox* unavailableAlert() const { return m_alert; }

private:
    QPointer<FinderDrawerView> m_state;
    QPointer<QMessageBox> m_alert;
};

} // namespace quaymark
