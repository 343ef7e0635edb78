#include "Views/AutoQuit/AutoQuitRuleGroupView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AutoQuit/AutoQuitMenu.hpp"
#include "Stores/AutoQuit/AutoQuitSelfProtection.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Views/AutoQuit/AutoQuitSettingsParts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quaymark {

AutoQuitRuleGroupView::AutoQuitRuleGroupView(AutoQuitChoice choice, QList<AutoQuitApplicationRule> rules,
                                             std::function<void(const QString& id)> removeRule,
                                             AutoQuitApplicationIcon::IconSource icons, QWidget* parent)
    : QWidget(parent)
    , m_choice(choice)
    , m_rules(std::move(rules))
{
    setObjectName(QStringLiteral("autoQuit.ruleGroup.%1").arg(AutoQuitChoices::toRaw(choice)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    m_heading = autoQuitTextLabel(AutoQuitChoices::perAppTitle(choice), 12, QFont::DemiBold, true);
    m_heading->setContentsMargins(0, 8, 0, 5);
    layout->addWidget(m_heading);

    const QString deleteTip =
        QuaymarkL10n::string(QStringLiteral("autoQuit.overrides.delete"), QStringLiteral("Delete Per-App Setting"));
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        const AutoQuitApplicationRule& rule = m_rules[i];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("autoQuit.ruleRow"));
        row->setMinimumHeight(50);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(12);
        rowLayout->addWidget(new AutoQuitApplicationIcon(icons, rule.bundleURL, 32));
        rowLayout->addWidget(autoQuitTextLabel(rule.name, 13, QFont::Medium, false), 1);
        AutoQuitSymbolButton* remove = nullptr;
        if (!AutoQuitSelfProtection::matches(rule.bundleIdentifier, rule.bundleURL)) {
            remove = new AutoQuitSymbolButton(QStringLiteral("trash"), 12, QSize(28, 28));
            remove->setObjectName(QStringLiteral("autoQuit.removeRule"));
            remove->setAccessibleName(deleteTip);
            quaymarkTip(remove, deleteTip);
            connect(remove, &QAbstractButton::clicked, this, [removeRule, id = rule.id] {
                if (removeRule)
                    removeRule(id);
            });
            rowLayout->addWidget(remove);
        }
        m_removeButtons.append(remove);
        layout->addWidget(row);
        if (i + 1 < m_rules.size()) {
            layout->addWidget(new AutoQuitDivider(44, 0));
            ++m_dividers;
        }
    }
}

} // namespace quaymark
