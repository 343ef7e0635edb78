#include "Views/Settings/Permissions/PermissionRows.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkSymbolView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowTextAttention.hpp"
#include "Views/Settings/Permissions/PermissionLinkButton.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quaymark {

namespace {

// The restart variant's frame: the divider along its bottom edge, 64 in from the leading edge.
class PermissionRestartRowFrame final : public QWidget {
public:
    explicit PermissionRestartRowFrame(bool showsDivider) : m_showsDivider(showsDivider) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_showsDivider)
            return;
        QPainter painter(this);
        painter.fillRect(QRectF(64, height() - 1, width() - 64, 1), QuaymarkThemeColors::dividerOverlay().resolve());
    }

private:
    bool m_showsDivider;
};

} // namespace

std::optional<PermissionEffectiveState> PermissionRows::flowState(const std::optional<PermissionFlowPresentation>& presentation,
                                                                 const QString& id)
{
    if (!presentation)
        return std::nullopt;
    const auto found = presentation->statesByPermissionID.constFind(id);
    if (found == presentation->statesByPermissionID.constEnd())
        return std::nullopt;
    return *found;
}

bool PermissionRows::toggleIsOn(PermissionDisplayStatus status)
{
    return status == PermissionDisplayStatus::granted || status == PermissionDisplayStatus::needsRestart;
}

bool PermissionRows::showsAuthorize(bool isTaskMode, PermissionDisplayStatus status,
                                    std::optional<PermissionEffectiveState> flowState)
{
    return isTaskMode && !toggleIsOn(status) && flowState == PermissionEffectiveState::missing;
}

SettingsDesignToggle* PermissionRows::toggle(PermissionDisplayStatus status, const QString& accessibilityLabel,
                                             std::function<void()> action)
{
    auto* toggle = new SettingsDesignToggle(accessibilityLabel);
    toggle->setObjectName(QStringLiteral("permissionToggle"));
    const bool on = toggleIsOn(status);
    toggle->setOn(on);
    // The switch keeps showing the status until the status itself changes.
    QObject::connect(toggle, &SettingsDesignToggle::toggled, toggle, [toggle, on, action = std::move(action)](bool) {
        toggle->setOn(on);
        if (action)
            action();
    });
    return toggle;
}

QAbstractButton* PermissionRows::authorizeButton(std::function<void()> action)
{
    PermissionLinkButton::Look look;
    look.text = QuaymarkL10n::string(QStringLiteral("permission.authorize"), QStringLiteral("Authorize"));
    look.textSize = 13;
    look.textWeight = QFont::Medium;
    look.symbol = QStringLiteral("chevron.right");
    look.symbolSize = 10;
    auto* button = new PermissionLinkButton(look);
    button->setObjectName(QStringLiteral("permissionAuthorizeButton"));
    button->setAccessibleName(look.text);
    quaymarkTip(button, QuaymarkL10n::string(QStringLiteral("permission.authorize.help"),
                                             QStringLiteral("Open the system settings to authorize this permission")));
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    // The label pulses while the flow asks for this permission.
    PermissionFlowTextAttention::apply(button);
    return button;
}

QWidget* PermissionRows::actionAccessory(SettingsView& view, const QuaymarkPermission& permission,
                                         PermissionDisplayStatus status, const QString& accessibilityLabel,
                                         std::function<void()> action)
{
    auto* accessory = new QWidget;
    auto* layout = new QHBoxLayout(accessory);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const PermissionFlowCoordinator* flow = view.state().permissionFlow().get();
    const std::optional<PermissionEffectiveState> state = flow ? flow->state(permission.id()) : std::nullopt;
    if (showsAuthorize(view.isPermissionTaskMode(), status, state))
        layout->addWidget(authorizeButton(action), 0, Qt::AlignVCenter);
    layout->addWidget(toggle(status, accessibilityLabel, std::move(action)), 0, Qt::AlignVCenter);
    return accessory;
}

QWidget* PermissionRows::restartRow(const QString& icon, const QString& title, QWidget* summary, bool showsDivider,
                                    std::function<void()> action, std::function<void()> restart)
{
    auto* row = new PermissionRestartRowFrame(showsDivider);
    row->setMinimumHeight(64);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(16);

    auto* symbol = new QuaymarkSymbolView(icon, 17);
    symbol->setColor(QuaymarkThemeColors::primaryText().opacity(0.64));
    auto* symbolFrame = new QWidget;
    symbolFrame->setFixedSize(32, 32);
    auto* symbolLayout = new QHBoxLayout(symbolFrame);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(symbol, 0, Qt::AlignCenter);
    layout->addWidget(symbolFrame, 0, Qt::AlignVCenter);

    auto* text = new QWidget;
    auto* textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(5);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("permissionRowTitle"));
    titleLabel->setFont(QuaymarkFont::system(15, QFont::Medium));
    titleLine->addWidget(titleLabel, 0, Qt::AlignVCenter);

    PermissionLinkButton::Look look;
    look.text = QuaymarkL10n::string(QStringLiteral("permission.restartRequired"), QStringLiteral("Restart Quaymark to Apply"));
    look.textSize = 11.5;
    look.textWeight = QFont::Medium;
    look.symbol = QStringLiteral("arrow.clockwise");
    look.symbolSize = 11;
    look.symbolLeads = true;
    look.horizontalPadding = 9;
    look.verticalPadding = 3;
    look.capsule = true;
    auto* restartButton = new PermissionLinkButton(look);
    restartButton->setObjectName(QStringLiteral("permissionRestartButton"));
    restartButton->setAccessibleName(look.text);
    quaymarkTip(restartButton, QuaymarkL10n::string(QStringLiteral("permission.restart"), QStringLiteral("Restart Quaymark")));
    QObject::connect(restartButton, &QAbstractButton::clicked, restartButton, [restart = std::move(restart)] {
        if (restart)
            restart();
    });
    titleLine->addWidget(restartButton, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    textLayout->addLayout(titleLine);
    if (summary)
        textLayout->addWidget(summary);
    layout->addWidget(text, 1);

    layout->addWidget(toggle(PermissionDisplayStatus::needsRestart, title, std::move(action)), 0, Qt::AlignVCenter);
    return row;
}

} // namespace quaymark
