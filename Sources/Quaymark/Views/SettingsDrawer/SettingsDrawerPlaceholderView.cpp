#include "Views/SettingsDrawer/SettingsDrawerPlaceholderView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Panel/QuickDrawerTitleIcon.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quaymark {

SettingsDrawerPlaceholderView::SettingsDrawerPlaceholderView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsDrawerContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new QuickDrawerTitleIcon(DrawerShortcutKind::settings, this), 0, Qt::AlignVCenter);
    auto* title = new QLabel(QuaymarkL10n::string(QStringLiteral("menuBar.settings"), QStringLiteral("Settings")), this);
    title->setObjectName(QStringLiteral("settingsDrawerTitle"));
    QFont font = title->font();
    font.setPointSizeF(17);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
}

} // namespace quaymark
