#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quaymark {

// The search-alias editor's content: a title and a line naming the application, the alias field
// holding the current alias, Cancel (also Escape) and Done (also Return). Done hands the field's
// text on as typed, untrimmed. Lays itself out at 500 x 206 points and puts the keyboard focus into
// the field once shown.
class ApplicationSearchAliasEditorWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{500, 206};

    ApplicationSearchAliasEditorWindow(const QString& appName, const QString& currentAlias, std::function<void()> onCancel,
                                       std::function<void(const QString&)> onSave, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; }
    QLineEdit* aliasField() const { return m_field; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* doneButton() const { return m_done; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void cancel();
    void save();

    std::function<void()> m_onCancel;
    std::function<void(const QString&)> m_onSave;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace quaymark
