#pragma once

#include <QObject>
#include <QPointer>

class QLineEdit;

namespace quaymark {

class DrawerSearchField;
class FinderDrawerView;

// The Finder drawer's search row: the drawers' search field bound to the drawer's search state.
// The field shows the query, the prompt, the highlighted result's name as the Return hint and the
// result count its keys move through (one column); what the user types, the arrows, Return and
// Escape go back to the state. The row's measured height, its outer spacing included, is the
// state's `searchFieldHeight`.
class FinderDrawerSearchRow final : public QObject {
    Q_OBJECT
public:
    // The space below the field, in the row.
    static constexpr int kBottomSpacing = 10;

    FinderDrawerSearchRow(FinderDrawerView& state, QObject* parent = nullptr);
    ~FinderDrawerSearchRow() override;

    DrawerSearchField* field() const { return m_field; }
    QLineEdit* lineEdit() const;
    // After every change of the state: the field shows what the state holds.
    void followState();
    // The drawer was shown: a query left from before is focused and selected, so typing replaces
    // it; an empty field shows its prompt again and takes the focus.
    void drawerDidShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<FinderDrawerView> m_state;
    DrawerSearchField* m_field = nullptr;
};

} // namespace quaymark
