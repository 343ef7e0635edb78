#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quaymark {

enum class FinderDrawerTagEditorMode { create, manage };

struct FinderDrawerTagColorChoice {
    QString name;
    int labelNumber = 0;

    bool operator==(const FinderDrawerTagColorChoice&) const = default;
};

struct FinderDrawerTagEditorTag {
    QString name;
    int labelNumber = 0;

    bool operator==(const FinderDrawerTagEditorTag&) const = default;
};

// The colour buttons of the create mode side by side, each as wide as its dot and name need and
// all in one font: the largest size from 13 down to 10 at which the row holds them all. Names
// still too long at 10 share the width there is, each cut with "…".
class FinderDrawerTagColorRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 6;
    static constexpr int kButtonHeight = 32;
    static constexpr int kLargestPixelSize = 13;
    static constexpr int kSmallestPixelSize = 10;
    // Around a name: the inset, the 9-point dot and its gap before it, the inset after it.
    static constexpr int kInset = 6;
    static constexpr int kDot = 9;
    static constexpr int kDotGap = 4;
    static constexpr int kNameExtra = kInset + kDot + kDotGap + kInset;

    explicit FinderDrawerTagColorRow(QWidget* parent = nullptr);
    void addButton(QAbstractButton* button);
    const QList<QAbstractButton*>& buttons() const { return m_buttons; }
    // The font every button draws its name in, at the row's current width.
    QFont buttonFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int neededWidth(const QFont& font) const;
    void layOutButtons();

    QList<QAbstractButton*> m_buttons;
};

// The tag editor's content. Create mode: a name field, one button per colour, Cancel and Add;
// manage mode: the tags, each with a delete button, and Close. It keeps no catalogue: every
// decision goes to the opener's callbacks. Escape is Cancel (Close); Return in the name field or
// on Add creates.
class FinderDrawerTagEditorWindow final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString& name, int labelNumber)> onCreate;
        std::function<void(const QString& name)> onDelete;
        std::function<void()> onClose;
    };

    // The height of a managed row.
    static constexpr int kManagedRowHeight = 38;

    FinderDrawerTagEditorWindow(FinderDrawerTagEditorMode mode, QList<FinderDrawerTagColorChoice> colors,
                                Callbacks callbacks, int selectedLabelNumber, QList<FinderDrawerTagEditorTag> managedTags,
                                QWidget* parent = nullptr);

    FinderDrawerTagEditorMode mode() const { return m_mode; }
    int selectedLabelNumber() const { return m_selectedLabelNumber; }
    const QList<FinderDrawerTagEditorTag>& managedTags() const { return m_managedTags; }
    // The refusal shown under the fields; empty while none.
    QString refusal() const;

    // What a colour button, Add and a row's delete button do.
    void selectLabelNumber(int labelNumber);
    // The trimmed name to onCreate with the chosen colour, then onClose; nothing for a blank name;
    // a name with a comma or a line break is refused with a message and the window stays.
    void commitCreate();
    // The rows of that name leave the list, then onDelete once.
    void deleteTag(const FinderDrawerTagEditorTag& tag);
    void deleteTag(const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* titleRow();
    void buildCreate(QVBoxLayout* layout);
    void buildManage(QVBoxLayout* layout);
    QWidget* footer();
    void fillManagedRows();
    void updateAddButton();
    void close();

    FinderDrawerTagEditorMode m_mode;
    QList<FinderDrawerTagColorChoice> m_colors;
    Callbacks m_callbacks;
    int m_selectedLabelNumber;
    QList<FinderDrawerTagEditorTag> m_managedTags;
    QLineEdit* m_name = nullptr;
    QLabel* m_refusal = nullptr;
    QPushButton* m_add = nullptr;
    FinderDrawerTagColorRow* m_colorRow = nullptr;
    QVBoxLayout* m_manageArea = nullptr;
};

} // namespace quaymark
