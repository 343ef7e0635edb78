#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quaymark {

// The search-alias editor's content: a title row with the "tag" icon over a divider, the
// explanation naming the application (two lines at most), the labelled alias field in the input
// chrome holding the current alias, and Cancel (also Escape) and Done (also Return). Done hands
// the field's text on as typed, untrimmed. A fixed 500 x 206 points; each time it is shown the
// field takes the keyboard on the next turn of the event loop. It keeps nothing.
class ApplicationSearchAliasEditorWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{500, 206};

    ApplicationSearchAliasEditorWindow(const QString& appName, const QString& currentAlias, std::function<void()> onCancel,
                                       std::function<void(const QString&)> onSave, QWidget* parent = nullptr);

    static constexpr int kHorizontalMargin = 20;
    static constexpr int kTopMargin = 4;
    static constexpr int kBottomMargin = 14;
    static constexpr int kTitleRowMinimumHeight = 40;
    static constexpr int kLabelWidth = 54;
    static constexpr int kFieldHeight = 32;

    QLabel* titleLabel() const { return m_title; }
    QLabel* iconLabel() const { return m_icon; }
    QLabel* aliasLabel() const { return m_label; }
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
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_description = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace quaymark
