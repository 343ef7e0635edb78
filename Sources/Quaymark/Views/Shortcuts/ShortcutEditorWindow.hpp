#pragma once

#include "Services/Shortcuts/ShortcutEditorDraft.hpp"
#include "Services/Shortcuts/ShortcutIconStore.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quaymark {

class AppState;
class ShortcutEditorIconControls;
class ShortcutEditorIconView;

// The shortcut editor's form: name, target with its chooser, icon, "Move to More Links", and
// Delete (existing) or a hint (new), Cancel and Done. It edits a draft; only Done and Delete reach
// the stored shortcuts. Escape is Cancel, Return is Done while Done is enabled. Main thread.
class ShortcutEditorWindow final : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        QPointer<AppState> state;
        const ShortcutIconStore* icons = nullptr;
        ShortcutEditorNaming naming;
        // Shows a configured chooser over the editor; the chosen path arrives later.
        std::function<void(QFileDialog* dialog, std::function<void(const QString& path)> onSelection)> presentOpenPanel;
        std::function<void(const QUrl&)> openURL;
        // A deleted shortcut, after it left the stored list.
        std::function<void(const ShortcutItem&)> removed;
        std::function<void()> close;
    };

    ShortcutEditorWindow(Environment environment, const ShortcutEditorSession& session, QWidget* parent = nullptr);

    const ShortcutEditorDraft& draft() const { return m_draft; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* targetField() const { return m_target; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* chooseButton() const { return m_choose; }
    QCheckBox* uncommonBox() const { return m_uncommon; }
    ShortcutEditorIconControls* iconControls() const { return m_icons; }
    QString editorTitle() const;

    void chooseShortcutTarget();
    void chooseIconImage();
    void commitEditing();
    void deleteShortcut();
    void closeWindow();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeTitleRow();
    QWidget* makeFormRow(const QString& label, QWidget* content);
    QWidget* makeTargetField();
    QWidget* makeButtonRow();
    void connectIconControls();
    // Changes the draft in one step, then shows it.
    void changeDraft(const std::function<void(ShortcutEditorDraft&)>& change);
    void showDraft();
    void refreshTitleIcon();

    Environment m_environment;
    ShortcutEditorDraft m_draft;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_target = nullptr;
    QPushButton* m_choose = nullptr;
    QCheckBox* m_uncommon = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_done = nullptr;
    ShortcutEditorIconControls* m_icons = nullptr;
    ShortcutEditorIconView* m_titleIcon = nullptr;
};

} // namespace quaymark
