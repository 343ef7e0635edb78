#include "Views/Settings/Permissions/AutomationPermissionRows.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Services/Permissions/PermissionDetails.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Settings/PermissionGuides/BrowserJavaScriptGuideRow.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowHighlight.hpp"
#include "Views/Settings/Permissions/PermissionLinkButton.hpp"
#include "Views/Settings/Permissions/PermissionRows.hpp"
#include "Views/Settings/Permissions/PermissionSummaryLabel.hpp"
#include "Views/Settings/Permissions/SettingsPermissionsController.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace quaymark {

namespace {

// A row of the block with its dividers laid over the top and bottom edges.
class AutomationRowFrame final : public QWidget {
public:
    AutomationRowFrame(bool topDivider, bool bottomDivider) : m_top(topDivider), m_bottom(bottomDivider)
    {
        setMinimumHeight(53);
    }
    bool topDivider() const { return m_top; }
    bool bottomDivider() const { return m_bottom; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor line = QuaymarkThemeColors::dividerOverlay().resolve();
        if (m_top)
            painter.fillRect(QRectF(0, 0, width(), 1), line);
        if (m_bottom)
            painter.fillRect(QRectF(0, height() - 1, width(), 1), line);
    }

private:
    bool m_top;
    bool m_bottom;
};

// The spinner's place while a status is read: a faint capsule outline with the busy dots.
class AutomationLoadingIndicator final : public QWidget {
public:
    explicit AutomationLoadingIndicator(const QString& label)
    {
        setObjectName(QStringLiteral("automationLoadingIndicator"));
        setFixedSize(42, 24);
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF frame = QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375);
        capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        painter.setPen(QPen(QuaymarkThemeColors::primaryText().opacity(0.14).resolve(), 0.75));
        painter.drawPath(capsule);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuaymarkThemeColors::secondaryText().resolve());
        for (int dot = -1; dot <= 1; ++dot)
            painter.drawEllipse(QPointF(width() / 2.0 + dot * 6, height() / 2.0), 1.5, 1.5);
    }
};

QWidget* refreshButton(const QPointer<SettingsPermissionsController>& controller, const AutomationPermissionStatusItem& item)
{
    PermissionLinkButton::Look look;
    look.symbol = QStringLiteral("arrow.clockwise");
    look.symbolSize = 13;
    look.fixedSize = QSize(42, 24);
    auto* button = new PermissionLinkButton(look);
    button->setObjectName(QStringLiteral("automationRefreshButton"));
    button->setAccessibleName(QuaymarkL10n::format(QStringLiteral("permission.automation.refresh"),
                                                   QStringLiteral("Refresh automation permission for %@"), item.name));
    quaymarkTip(button, QuaymarkL10n::format(
                            QStringLiteral("permission.automation.refresh.help"),
                            QStringLiteral("Open %@ if needed, then read its automation permission without requesting access."),
                            item.name));
    QObject::connect(button, &QAbstractButton::clicked, button, [controller, item] {
        if (controller)
            controller->refreshAutomationPermission(item);
    });
    return button;
}

QWidget* itemRow(SettingsView& view, const QPointer<SettingsPermissionsController>& controller,
                 const AutomationPermissionStatusItem& item, qsizetype index, qsizetype count,
                 const AutomationPermissionRows::Context& context)
{
    const QuaymarkPermission permission = QuaymarkPermission::automation(item.id, item.name);
    auto* row = new AutomationRowFrame(index == 0, index < count - 1);
    row->setObjectName(permission.id());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("automationTargetIcon"));
    icon->setFixedSize(13, 13);
    const qreal ratio = view.devicePixelRatioF();
    QPixmap picture = item.icon.isNull()
                          ? QuaymarkIcons::pixmap(QStringLiteral("app"), 12.5, QuaymarkThemeColors::secondaryText().resolve(), ratio)
                          : QPixmap::fromImage(item.icon.scaled(QSize(13, 13) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture.setDevicePixelRatio(ratio);
    icon->setPixmap(picture);
    icon->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(item.name);
    name->setObjectName(QStringLiteral("automationTargetName"));
    name->setFont(QuaymarkFont::system(12.5));
    const std::optional<PermissionEffectiveState> state = PermissionRows::flowState(context.presentation, permission.id());
    const QColor nameColor = !state ? QuaymarkThemeColors::primaryText().opacity(0.76).resolve()
                             : context.darkAppearance ? PermissionFlowHighlightStyle::darkTitleColor()
                                                      : QuaymarkThemeColors::primaryText().opacity(0.88).resolve();
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, nameColor);
    name->setPalette(palette);
    auto* label = new QHBoxLayout;
    label->setSpacing(7);
    label->addWidget(icon, 0, Qt::AlignVCenter);
    label->addWidget(name, 0, Qt::AlignVCenter);
    layout->addLayout(label);
    layout->addStretch(1);
    layout->addSpacing(12);

    const bool running = context.runningRequests.contains(item.id);
    switch (AutomationPermissionRows::control(item, context.hasLoadedStatuses, running)) {
    case AutomationPermissionRows::Control::loading:
        layout->addWidget(new AutomationLoadingIndicator(QuaymarkL10n::format(
                              QStringLiteral("permission.automation.loading"),
                              QStringLiteral("Reading automation permission for %@"), item.name)),
                          0, Qt::AlignVCenter);
        break;
    case AutomationPermissionRows::Control::refreshButton:
        layout->addWidget(refreshButton(controller, item), 0, Qt::AlignVCenter);
        break;
    case AutomationPermissionRows::Control::permissionAccessory:
        layout->addWidget(PermissionRows::actionAccessory(
                              view, permission, item.status,
                              QuaymarkL10n::format(QStringLiteral("permission.automation.label"),
                                                   QStringLiteral("Automation permission for %@"), item.name),
                              [controller, item] {
                                  if (controller)
                                      controller->requestAutomationPermission(item);
                              }),
                          0, Qt::AlignVCenter);
        break;
    }
    return row;
}

QWidget* guideRow(SettingsView& view, const AutomationPermissionStatusItem& item, const QString& guideID,
                  const std::optional<PermissionFlowPresentation>& presentation)
{
    auto* frame = new AutomationRowFrame(false, true);
    frame->setObjectName(guideID + QStringLiteral("#frame"));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const std::optional<QIcon> icon = item.icon.isNull() ? std::nullopt : std::optional(QIcon(QPixmap::fromImage(item.icon)));
    QWidget* guide = browserJavaScriptGuideRow(view, QuaymarkPermission::browserJavaScript(item.id, item.name), item.id,
                                               item.name, icon);
    layout->addWidget(guide, 1);
    PermissionFlowHighlightOptions options;
    options.state = PermissionRows::flowState(presentation, guideID);
    options.isGuidanceActive = presentation.has_value();
    options.position = PermissionFlowHighlightPosition::middle;
    options.joinsPreviousHighlight = PermissionRows::flowState(presentation, QuaymarkPermission::automationIDPrefix + item.id).has_value();
    options.leadingOutset = 68;
    options.trailingOutset = 20;
    PermissionFlowHighlight::apply(frame, options);
    return frame;
}

} // namespace

AutomationPermissionRows::Control AutomationPermissionRows::control(const AutomationPermissionStatusItem& item,
                                                                    bool hasLoadedStatuses, bool requestRunning)
{
    if (requestRunning || !hasLoadedStatuses)
        return Control::loading;
    if (item.status == PermissionDisplayStatus::unknown)
        return Control::refreshButton;
    return Control::permissionAccessory;
}

bool AutomationPermissionRows::flowIncludesAutomation(const std::optional<PermissionFlowPresentation>& presentation)
{
    if (!presentation)
        return false;
    return std::ranges::any_of(presentation->orderedPermissionIDs,
                               [](const QString& id) { return id.startsWith(QuaymarkPermission::automationIDPrefix); });
}

QWidget* AutomationPermissionRows::section(SettingsView& view, SettingsPermissionsController* controller,
                                           const QList<AutomationPermissionStatusItem>& listed, const Context& context)
{
    // Linux grants no per-application permission to control another: the user's own desktop lists
    // no targets and no states (the summary says so).
    const QList<AutomationPermissionStatusItem> items = QuaymarkDesktopWords::isOwnDesktop() ? QList<AutomationPermissionStatusItem>() : listed;
    const PermissionDetails& details = PermissionDetails::automation();
    const QPointer<SettingsPermissionsController> guarded(controller);
    const bool flowHasAutomation = flowIncludesAutomation(context.presentation);

    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("automationPermissions"));
    section->setMinimumHeight(64);
    auto* outer = new QHBoxLayout(section);
    outer->setContentsMargins(20, 15, 20, 15);
    outer->setSpacing(16);
    auto* icon = new SettingsChromeIconView(SettingsChromeIcon::system(details.icon));
    outer->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* title = new QLabel(details.title);
    title->setFont(QuaymarkFont::system(15, QFont::Medium));
    column->addWidget(title);

    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("automationPermissionRows"));
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(11);
    blockLayout->addWidget(new PermissionSummaryLabel(view, details.id(), details.title, details.summary));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    const qsizetype count = items.size();
    for (qsizetype index = 0; index < count; ++index) {
        const AutomationPermissionStatusItem& item = items[index];
        QWidget* row = itemRow(view, guarded, item, index, count, context);
        PermissionFlowHighlightOptions options;
        const QString id = QuaymarkPermission::automationIDPrefix + item.id;
        options.state = PermissionRows::flowState(context.presentation, id);
        options.isGuidanceActive = context.presentation.has_value() && flowHasAutomation;
        options.position = index == count - 1 ? PermissionFlowHighlightPosition::bottom : PermissionFlowHighlightPosition::middle;
        options.joinsPreviousHighlight =
            index >= 1 && PermissionRows::flowState(context.presentation, QuaymarkPermission::automationIDPrefix + items[index - 1].id).has_value();
        options.leadingOutset = 68;
        options.trailingOutset = 20;
        rows->addWidget(row);
        PermissionFlowHighlight::apply(row, options);
        const QString guideID = QuaymarkPermission::browserJavaScriptIDPrefix + item.id;
        if (context.javaScriptGuideID == guideID)
            rows->addWidget(guideRow(view, item, guideID, context.presentation));
    }
    blockLayout->addLayout(rows);
    column->addWidget(block);
    outer->addLayout(column, 1);

    PermissionFlowHighlightOptions blockOptions;
    blockOptions.isGuidanceActive = context.presentation.has_value() && !flowHasAutomation;
    blockOptions.position = PermissionFlowHighlightPosition::middle;
    PermissionFlowHighlight::apply(section, blockOptions);
    return section;
}

} // namespace quaymark
