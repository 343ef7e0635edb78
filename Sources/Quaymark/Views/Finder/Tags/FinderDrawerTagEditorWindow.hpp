#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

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

    // Sizes of a colour button and a managed row.
    static constexpr QSize kColorButtonSize{56, 32};
    static constexpr int kManagedRowHeight = 38;

    FinderDrawerTagEditorWindow(FinderDrawerTagEditorMode mode, QList<FinderDrawerTagColorChoice> colors,
                                Callbacks callbacks, int selectedLabelNumber, QList<FinderDrawerTagEditorTag> managedTags,
                                QWidget* parent = nullptr);

    FinderDrawerTagEditorMode mode() const { return m_mode; }
    int selectedLabelNumber() const { return m_selectedLabelNumber; }
    const QList<FinderDrawerTagEditorTag>& managedTags() const { return m_managedTags; }
    // The refusal shown under the fields; empty while none.
    QString refusal() const;

    // What typing, a colour button, Add and a row's delete button do.
    void setTypedName(const QString& name);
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
    QWidget* m_colorRow = nullptr;
    QVBoxLayout* m_manageArea = nullptr;
};

} // namespace quaymark
