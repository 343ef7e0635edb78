#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quaymark {

class FinderDrawerDefaultAppEditorState;

// The default-application editor: the types and the browser category on the left, the
// applications or browsers of the chosen one on the right, Apply while a pick is pending. Thin
// widgets over FinderDrawerDefaultAppEditorState; redrawn whenever the state changes.
class FinderDrawerDefaultAppEditorView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 580;
    static constexpr int kHeight = 680;
    static constexpr int kTypeListWidth = 160;
    static constexpr int kAppListWidth = 350;

    // The view does not own the state; `onClose` is the close control's action.
    FinderDrawerDefaultAppEditorView(FinderDrawerDefaultAppEditorState* state, std::function<void()> onClose, QWidget* parent = nullptr);
    ~FinderDrawerDefaultAppEditorView() override;

    FinderDrawerDefaultAppEditorState* state() const { return m_state; }
    // Loads the lists of the first category (the window calls it once it shows).
    void appeared();

    // For tests and scripts: the rows now shown on the right, the Apply button, the close control.
    QList<QPushButton*> appRows() const;
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* categoryButton(const QString& id) const;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildTypeList(QVBoxLayout* layout);
    void refresh();
    void refreshTypeBackgrounds();
    void rebuildAppList();
    QWidget* summaryCard(const QString& title, const QString& count, const QStringList& chips);

    QPointer<FinderDrawerDefaultAppEditorState> m_state;
    std::function<void()> m_onClose;
    QPushButton* m_close = nullptr;
    QWidget* m_appContent = nullptr;
    QVBoxLayout* m_appLayout = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_apply = nullptr;
    QHash<QString, QPushButton*> m_categoryButtons;
    QList<QPushButton*> m_appRows;
};

} // namespace quaymark
