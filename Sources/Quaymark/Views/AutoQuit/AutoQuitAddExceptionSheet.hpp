#pragma once

#include "Models/AutoQuit/AutoQuitChoice.hpp"
#include "Platform/Workspace/RunningApplication.hpp"
#include "Stores/AutoQuit/AutoQuitCandidate.hpp"

#include <QAbstractButton>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace quaymark {

class AppState;

// Why Confirm wrote nothing.
enum class AutoQuitAddValidationIssue { missingApps, missingChoice };

namespace AutoQuitAddValidationIssues {
// "Choose an app" / "Choose an auto quit option".
QString message(AutoQuitAddValidationIssue issue);
} // namespace AutoQuitAddValidationIssues

// What the add sheet reads beyond the state.
struct AutoQuitAddSheetServices {
    AutoQuitCandidateSources sources;
    // The running applications in the workspace's order; empty: the state's workspace.
    std::function<QList<platform::RunningApplication>()> runningApplications;
    // Asks for an application's desktop entry among `folders`, then calls back with its path
    // (empty: cancelled). Empty: a file dialog on the screen in use.
    std::function<void(QWidget* sheet, QStringList folders, std::function<void(QString path)> chosen)> chooseFile;
};

// One selectable application tile of the add sheet.
class AutoQuitCandidateTile final : public QAbstractButton {
    Q_OBJECT
public:
    AutoQuitCandidateTile(AutoQuitCandidate candidate, bool showsRunningDot, QWidget* parent = nullptr);
    const AutoQuitCandidate& candidate() const { return m_candidate; }
    bool showsRunningDot() const { return m_showsRunningDot; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override { return {111, 112}; }
    QSize minimumSizeHint() const override { return {105, 112}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AutoQuitCandidate m_candidate;
    bool m_showsRunningDot;
    bool m_selected = false;
};

// The sheet that gives selected applications an auto-quit rule of their own: the running ones
// as tiles by group, one more chosen from a file, an option, Confirm. Nothing is written until a
// valid Confirm; closing writes nothing. Shown window-modal over the settings window.
class AutoQuitAddExceptionSheet final : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize fixedSize{650, 640};

    AutoQuitAddExceptionSheet(AppState& state, AutoQuitAddSheetServices services, QWidget* parent = nullptr);

    // Collects the running applications without a rule (also on the first show).
    void reloadRunningCandidates();
    // Opens the file chooser; its answer goes to chooseFile(path).
    void chooseApplication();
    // The chooser's answer: empty for a cancel.
    void applyChosenFile(const QString& path);
    // Writes the option for every selected application and closes, or sets the validation issue.
    void confirmSelection();
    // A tile's click.
    void toggle(const QString& id);
    // The option menu's pick; none is its "Auto Quit Option" item.
    void setSelectedChoice(std::optional<AutoQuitChoice> choice);

    const std::optional<AutoQuitCandidate>& manualCandidate() const { return m_manualCandidate; }
    const QSet<QString>& selectedIDs() const { return m_selectedIDs; }
    std::optional<AutoQuitChoice> selectedChoice() const { return m_selectedChoice; }
    const std::optional<QString>& selectionMessage() const { return m_selectionMessage; }
    std::optional<AutoQuitAddValidationIssue> validationIssue() const { return m_validationIssue; }

    // The shown widgets, for tests and screenshots.
    QList<AutoQuitCandidateTile*> tiles() const;
    AutoQuitCandidateTile* tile(const QString& id) const;
    // The group headings shown, in order.
    QStringList groupHeadings() const;
    QLabel* emptyRunningLabel() const { return m_emptyRunning; }
    QComboBox* optionMenu() const { return m_options; }
    QAbstractButton* confirmButton() const { return m_confirm; }
    QAbstractButton* closeButton() const { return m_close; }
    QAbstractButton* chooseButton() const { return m_choose; }
    QLabel* validationLabel() const { return m_validation; }
    QLabel* selectionMessageLabel() const { return m_message; }
    // The folders the chooser offers, those that exist first.
    QStringList chooserFolders() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeContent();
    QWidget* candidateGroup(const QString& title, const QList<AutoQuitCandidate>& candidates, bool showsRunningDot);
    QWidget* candidateGrid(const QList<AutoQuitCandidate>& candidates, bool showsRunningDot);
    void rebuildContent();
    void refreshMarks();
    QList<platform::RunningApplication> runningApplications() const;

    AppState& m_state;
    AutoQuitAddSheetServices m_services;
    QList<AutoQuitCandidate> m_runningCandidates;
    std::optional<AutoQuitCandidate> m_manualCandidate;
    QSet<QString> m_selectedIDs;
    std::optional<AutoQuitChoice> m_selectedChoice;
    std::optional<QString> m_selectionMessage;
    std::optional<AutoQuitAddValidationIssue> m_validationIssue;
    bool m_loaded = false;

    QVBoxLayout* m_scrollLayout = nullptr;
    QPointer<QWidget> m_content;
    QLabel* m_emptyRunning = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_validationRow = nullptr;
    QLabel* m_validation = nullptr;
    QComboBox* m_options = nullptr;
    QAbstractButton* m_confirm = nullptr;
    QAbstractButton* m_close = nullptr;
    QAbstractButton* m_choose = nullptr;
};

} // namespace quaymark
