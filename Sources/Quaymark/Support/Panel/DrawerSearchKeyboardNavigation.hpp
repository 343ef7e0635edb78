#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;

namespace quaymark {

enum class DrawerSearchArrow { left, right, up, down };

// What Escape does in a drawer's search field.
enum class DrawerSearchEscapeOutcome {
    passedOn,    // an input method is composing: the key goes to it
    clearedQuery, // the query was not empty: it is emptied, nothing else happens
    ranEscape,   // the query was empty: the drawer's own Escape action runs
};

// Key handling of the drawers' search fields: arrows move the highlighted result while the user
// types, Return opens it, Escape first empties the query and then runs the drawer's action.
class DrawerSearchKeyboardNavigation {
public:
    DrawerSearchKeyboardNavigation() = delete;

    // Index after an arrow key, or nullopt when the key is not handled (no results, or an input
    // method is composing) so the text field moves its caret as usual. No wrap-around.
    static std::optional<int> movedIndex(DrawerSearchArrow arrow, int selectedIndex, int count,
                                         int columnCount, bool composing = false);

    static DrawerSearchEscapeOutcome escapeOutcome(const QString& query, bool composing);

    // Return submits only while there are results.
    static bool submits(int count) { return count > 0; }

    // Selects the whole text of the focused line edit two turns of the event loop from now, so a
    // reopened drawer's query is replaced by typing; only while it still holds `query` (keys typed
    // meanwhile stay, unselected). Does nothing when no line edit has focus.
    static void selectAllSearchText(const QString& query);
};

// Attaches the key handling to a line edit (the focused search field itself, so it sees the keys
// while the user types). The drawer owns the state: it hands in the highlighted index, the result
// count and the column count, and gets the new index and the two actions back.
class DrawerSearchKeyHandler final : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<int()> selectedIndex;
        std::function<void(int)> setSelectedIndex;
        std::function<int()> count;
        std::function<int()> columnCount;
        std::function<void()> onEscape;
        std::function<void()> onSubmit;
        // True while an input method shows marked text in the field.
        std::function<bool()> isComposing;
    };

    DrawerSearchKeyHandler(QLineEdit* field, Actions actions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLineEdit> m_field;
    Actions m_actions;
};

} // namespace quaymark
