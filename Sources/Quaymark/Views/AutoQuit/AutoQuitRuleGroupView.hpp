#pragma once

#include "Models/AutoQuit/AutoQuitApplicationRule.hpp"
#include "Views/AutoQuit/AutoQuitApplicationIcon.hpp"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace quaymark {

class AutoQuitSymbolButton;

// The applications sharing one auto-quit choice: the choice's title, then a row per rule with
// the application's icon, its name and, except for the program itself, a button that deletes
// the rule through `removeRule` (called with the rule's id).
class AutoQuitRuleGroupView final : public QWidget {
    Q_OBJECT
public:
    AutoQuitRuleGroupView(AutoQuitChoice choice, QList<AutoQuitApplicationRule> rules,
                          std::function<void(const QString& id)> removeRule, AutoQuitApplicationIcon::IconSource icons,
                          QWidget* parent = nullptr);

    AutoQuitChoice choice() const { return m_choice; }
    const QList<AutoQuitApplicationRule>& rules() const { return m_rules; }
    QLabel* heading() const { return m_heading; }
    // The row's remove button; null for the program's own rule.
    AutoQuitSymbolButton* removeButton(qsizetype row) const { return m_removeButtons.value(row); }
    int dividerCount() const { return m_dividers; }

private:
    AutoQuitChoice m_choice;
    QList<AutoQuitApplicationRule> m_rules;
    QLabel* m_heading = nullptr;
    QList<AutoQuitSymbolButton*> m_removeButtons;
    int m_dividers = 0;
};

} // namespace quaymark
