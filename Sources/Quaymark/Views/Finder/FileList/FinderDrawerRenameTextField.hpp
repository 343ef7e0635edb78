#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <optional>

namespace quaymark {

// The field in which the drawer renames an item, in its file list and in its inspector. Return
// asks to commit and Escape to cancel; losing the focus ends the editing, which asks to commit
// again (the owner finishes one rename once), unless the focus went because the host hid a
// container of the field: then the editing resumes when the field is shown again. A new focus token makes it take the focus once and
// select the name's stem.
class FinderDrawerRenameTextField : public QLineEdit {
    Q_OBJECT
public:
    // The identifier the inspector's field carries; the file list holds its hover preview while
    // a field of this name is edited.
    static constexpr const char* previewIdentifier = "Quaymark.finderPreviewRename";

    // A field made with a token does not take the focus for it.
    explicit FinderDrawerRenameTextField(int focusToken = 0, QWidget* parent = nullptr);
    ~FinderDrawerRenameTextField() override;

    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        bool operator==(const Range&) const = default;
    };
    // What to select when editing starts, in UTF-16 units: the name up to its last dot, unless
    // that dot is the first or the last character; else the whole name.
    static Range stemSelectionRange(const QString& name);

    void selectStem();
    // A token other than the last one acted on: on the next turn, when the field is in a shown
    // window, it takes the focus and selects the stem. Not in a window yet, the token is not
    // recorded and the next call with it tries again.
    void setFocusToken(int token);
    int focusToken() const { return m_focusToken; }

    // A name the owner refused: said in a label under the field while the field shows and until
    // the text is edited (a tool tip would go at the first change of focus), the typed text kept.
    void showRefusal(const QString& message);
    QString refusal() const { return m_refusal; }
    // The label that says it; none before the first refusal.
    QLabel* refusalLabel() const { return m_refusalLabel; }

Q_SIGNALS:
    void commitRequested();
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeFocus(int token);
    void placeRefusal();

    // The editing to take up again when the field is shown after its host hid it.
    struct Resume {
        Range selection;
        int cursor = 0;
    };
    std::optional<Resume> m_resume;
    int m_focusToken = 0;
    QString m_refusal;
    QPointer<QLabel> m_refusalLabel;
};

// The file list's inline rename field is the same field.
using FinderDrawerInlineRenameTextField = FinderDrawerRenameTextField;

} // namespace quaymark
