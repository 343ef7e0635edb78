#pragma once

#include "Models/AutoQuit/AutoQuitChoice.hpp"
#include "Views/AutoQuit/AutoQuitAddExceptionSheet.hpp"
#include "Views/AutoQuit/AutoQuitApplicationIcon.hpp"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quaymark {

class AppState;
class AutoQuitHistoryRow;
class AutoQuitRuleGroupView;
class SettingsChromeRow;
class SettingsChromeSection;
class SettingsDesignMenuPicker;
class SettingsDesignToggle;

// A settings row that unfolds what is under it: the whole row is the button.
class AutoQuitDisclosureRow final : public QAbstractButton {
    Q_OBJECT
public:
    AutoQuitDisclosureRow(SettingsChromeRow* row, QWidget* parent = nullptr);
    SettingsChromeRow* row() const { return m_row; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    SettingsChromeRow* m_row;
};

// The auto-quit block of the Advanced page: the on/off switch, the default idle time, the
// per-application rules by choice with the sheet that adds them, the notice switch and the quit
// history. It keeps only which parts are unfolded; everything else is read from the state on
// each change and written through it (the default choice through the host's binding).
class AutoQuitSettingsSection final : public QWidget {
    Q_OBJECT
public:
    struct DefaultChoice {
        std::function<AutoQuitChoice()> get;
        std::function<void(AutoQuitChoice)> set;
    };
    struct Services {
        AutoQuitAddSheetServices addSheet;
        AutoQuitApplicationIcon::IconSource icons; // empty: the state's workspace
    };

    AutoQuitSettingsSection(AppState& state, DefaultChoice defaultChoice, Services services, QWidget* parent = nullptr);

    bool showsExceptions() const { return m_showsExceptions; }
    bool showsHistory() const { return m_showsHistory; }
    void setShowsHistory(bool shows);
    // Opens the add sheet over the window (the "Add" buttons).
    void presentAddSheet();

    SettingsChromeSection* section() const { return m_section; }
    QWidget* card() const { return m_card; }
    SettingsDesignMenuPicker* defaultPicker() const { return m_defaultPicker; }
    AutoQuitDisclosureRow* exceptionsRow() const { return m_exceptionsRow; }
    AutoQuitDisclosureRow* historyRow() const { return m_historyRow; }
    SettingsDesignToggle* noticeToggle() const { return m_noticeToggle; }
    QList<AutoQuitRuleGroupView*> ruleGroups() const;
    // The history rows shown, newest first.
    QList<AutoQuitHistoryRow*> historyRows() const { return m_historyRows; }
    QList<QAbstractButton*> addButtons() const { return m_addButtons; }
    // The unfolded parts under the two disclosure rows (divider and list), null while folded.
    QWidget* exceptionsBody() const { return m_exceptionsBody; }
    QWidget* historyBody() const { return m_historyBody; }
    // The picture of a part a click folded, shrinking away while motion is allowed.
    QWidget* foldingPicture() const { return m_foldingPicture; }
    AutoQuitAddExceptionSheet* addSheet() const { return m_sheet; }

Q_SIGNALS:
    // The section was rebuilt (unfolded, folded, rules or history changed): its height may differ.
    void rebuilt();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* makeCard();
    QWidget* makeExceptionsList();
    QWidget* makeHistoryList();
    QAbstractButton* makeAddButton();
    void revealHistoryIfAsked();
    enum class Disclosure { exceptions, history };
    // A click on a disclosure row: the flag flips at once; where motion is allowed the part
    // grows from nothing or a picture of it shrinks away.
    void toggleDisclosure(Disclosure which);
    QWidget* disclosureBody(Disclosure which, QWidget* list);
    QWidget* makeFoldingPicture();

    AppState& m_state;
    DefaultChoice m_defaultChoice;
    Services m_services;
    bool m_showsExceptions = false;
    bool m_showsHistory = false;
    bool m_appeared = false;
    bool m_shownEnabled = false;

    SettingsChromeSection* m_section = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QPointer<QWidget> m_card;
    SettingsDesignMenuPicker* m_defaultPicker = nullptr;
    AutoQuitDisclosureRow* m_exceptionsRow = nullptr;
    AutoQuitDisclosureRow* m_historyRow = nullptr;
    SettingsDesignToggle* m_noticeToggle = nullptr;
    QList<AutoQuitHistoryRow*> m_historyRows;
    QList<QAbstractButton*> m_addButtons;
    QPointer<AutoQuitAddExceptionSheet> m_sheet;
    std::optional<Disclosure> m_unfolding;
    std::optional<Disclosure> m_folding;
    QPixmap m_foldingPixmap;
    QPointer<QWidget> m_exceptionsBody;
    QPointer<QWidget> m_historyBody;
    QPointer<QWidget> m_foldingPicture;
};

} // namespace quaymark
