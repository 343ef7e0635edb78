#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QButtonGroup;
class QVBoxLayout;

namespace quaymark {

enum class FinderDrawerTagEditorMode { create, manage };

struct FinderDrawerTagColorChoice {
    QString name;
    int labelNumber = 0;
};

struct FinderDrawerTagEditorTag {
    QString name;
    int labelNumber = 0;
};

// The tag editor's content: in create mode a name field, the colour choices and Create; in
// manage mode the custom tags, each renamed in place, given another colour or deleted.
class FinderDrawerTagEditorWindow final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString& name, int labelNumber)> onCreate;
        std::function<void(const QString& name)> onDelete;
        std::function<void()> onClose;
        // A managed tag renamed or recoloured: its old name, then its new name and colour.
        std::function<void(const QString& oldName, const QString& newName, int labelNumber)> onUpdate;
    };

    FinderDrawerTagEditorWindow(FinderDrawerTagEditorMode mode, QList<FinderDrawerTagColorChoice> colors,
                                Callbacks callbacks, int selectedLabelNumber, QList<FinderDrawerTagEditorTag> managedTags,
                                QWidget* parent = nullptr);

    FinderDrawerTagEditorMode mode() const { return m_mode; }
    int selectedLabelNumber() const { return m_selectedLabelNumber; }
    const QList<FinderDrawerTagEditorTag>& managedTags() const { return m_managedTags; }

    // Create mode: the typed name, trimmed; when not empty, onCreate and then onClose.
    void setTypedName(const QString& name);
    void selectLabelNumber(int labelNumber);
    void create();
    // Manage mode.
    void deleteTag(const QString& name);
    void updateTag(const QString& oldName, const QString& newName, int labelNumber);

private:
    void buildCreate(QVBoxLayout* layout);
    void buildManage(QVBoxLayout* layout);
    void fillManagedRows();
    QWidget* colorPicker(int selected, const std::function<void(int)>& chosen, QWidget* parent);

    FinderDrawerTagEditorMode m_mode;
    QList<FinderDrawerTagColorChoice> m_colors;
    Callbacks m_callbacks;
    int m_selectedLabelNumber;
    QList<FinderDrawerTagEditorTag> m_managedTags;
    QLineEdit* m_name = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace quaymark
