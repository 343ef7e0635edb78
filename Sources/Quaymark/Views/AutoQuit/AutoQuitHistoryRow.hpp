#pragma once

#include "Models/AutoQuit/AutoQuitChoice.hpp"
#include "Models/AutoQuit/AutoQuitHistoryEntry.hpp"

#include <QAbstractButton>
#include <QDateTime>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace quaymark {

class AppState;
class AutoQuitApplicationIcon;
class SettingsDesignMenuPicker;
enum class AutoQuitReopenOutcome;

// One application that auto-quit has quit, in the settings' history: its icon, its name with a
// reopen button, when it was quit, and a menu that sets the application's own rule. The menu
// is disabled when the application cannot be located (a rule could not be stored for it). A
// failed reopen is told in an alert. Main thread; reads the state anew on every change.
class AutoQuitHistoryRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 52;
    static constexpr int kApplicationColumnWidth = 160;
    static constexpr int kTimeColumnWidth = 110;
    static constexpr int kIconSide = 30;

    AutoQuitHistoryRow(AppState& state, AutoQuitHistoryEntry entry, QWidget* parent = nullptr);
    ~AutoQuitHistoryRow() override;

    const AutoQuitHistoryEntry& entry() const { return m_entry; }
    // Where the entry's application is now; none when nothing locates it.
    std::optional<QUrl> resolvedBundleURL() const;
    // The choice the menu shows: the application's effective rule when it can be located, else
    // the recorded rule (off for a number of seconds that is no choice).
    AutoQuitChoice menuSelection() const;
    // A choice made in the menu; nothing for an application that cannot be located.
    void chooseRule(AutoQuitChoice choice);
    // Opens the application again; a failure sets the message and shows the alert.
    void reopenApplication();

    const std::optional<QString>& launchErrorMessage() const { return m_launchErrorMessage; }
    bool isMenuHovered() const { return m_menuHovered; }
    QMessageBox* alert() const;
    QAbstractButton* reopenButton() const { return m_reopenButton; }
    SettingsDesignMenuPicker* rulePicker() const { return m_picker; }
    AutoQuitApplicationIcon* icon() const { return m_icon; }
    QLabel* nameLabel() const { return m_name; }

    // The quit moment as month, day, hour and minute in the locale's order and clock; no year
    // and no seconds.
    static QString timeText(const QDateTime& exitedAt, const QLocale& locale = QLocale());
    // The locale's short date-and-time pattern with its year and seconds taken out.
    static QString monthDayTimeFormat(const QLocale& locale);

Q_SIGNALS:
    // A reopen finished (tests wait on it).
    void reopenFinished(quaymark::AutoQuitReopenOutcome outcome);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void elideName();
    void showFailure(const QString& message);

    QPointer<AppState> m_state;
    AutoQuitHistoryEntry m_entry;
    AutoQuitApplicationIcon* m_icon = nullptr;
    QLabel* m_name = nullptr;
    QAbstractButton* m_reopenButton = nullptr;
    QLabel* m_time = nullptr;
    SettingsDesignMenuPicker* m_picker = nullptr;
    QWidget* m_pickerBorder = nullptr;
    bool m_menuHovered = false;
    std::optional<QString> m_launchErrorMessage;
    QPointer<QMessageBox> m_alert;
};

} // namespace quaymark
