#include "Views/Settings/Permissions/PermissionsPage.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/PermissionDetails.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Permissions/Settings/SettingsPermissionGuidancePolicy.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Settings/PermissionGuides/BrowserJavaScriptGuideRow.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowHighlight.hpp"
#include "Views/Settings/Permissions/AutomationPermissionRows.hpp"
#include "Views/Settings/Permissions/NetworkAccessSwitch.hpp"
#include "Views/Settings/Permissions/PermissionFlowGuidanceCard.hpp"
#include "Views/Settings/Permissions/PermissionRowActions.hpp"
#include "Views/Settings/Permissions/PermissionRows.hpp"
#include "Views/Settings/Permissions/PermissionSummaryLabel.hpp"
#include "Views/Settings/Permissions/SettingsPermissionsController.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace quaymark {

namespace {

struct PermissionRowLayout {
    const PermissionDetails& (*details)();
    PermissionDisplayStatus SettingsPermissionSnapshot::*status;
    QString id;
    void (PermissionRowActions::*action)();
    PermissionFlowHighlightPosition position;
};

const std::array<PermissionRowLayout, 4>& permissionRowLayouts()
{
    static const std::array<PermissionRowLayout, 4> layouts{{
        {&PermissionDetails::accessibility, &SettingsPermissionSnapshot::accessibility, QuaymarkPermission::accessibilityID,
         &PermissionRowActions::manageAccessibility, PermissionFlowHighlightPosition::top},
        {&PermissionDetails::screenRecording, &SettingsPermissionSnapshot::screenRecording,
         QuaymarkPermission::screenRecordingID, &PermissionRowActions::manageScreenRecording,
         PermissionFlowHighlightPosition::middle},
        {&PermissionDetails::fullDiskAccess, &SettingsPermissionSnapshot::fullDiskAccess,
         QuaymarkPermission::fullDiskAccessID, &PermissionRowActions::manageFullDiskAccess,
         PermissionFlowHighlightPosition::middle},
        {&PermissionDetails::appBackgroundActivity, &SettingsPermissionSnapshot::appBackgroundActivity,
         QuaymarkPermission::appBackgroundActivityID, &PermissionRowActions::manageAppBackgroundActivity,
         PermissionFlowHighlightPosition::middle},
    }};
    return layouts;
}

QuaymarkPermission permissionOf(const QString& id)
{
    if (id == QuaymarkPermission::screenRecordingID)
        return QuaymarkPermission::screenRecording();
    if (id == QuaymarkPermission::fullDiskAccessID)
        return QuaymarkPermission::fullDiskAccess();
    if (id == QuaymarkPermission::appBackgroundActivityID)
        return QuaymarkPermission::appBackgroundActivity();
    return QuaymarkPermission::accessibility();
}

} // namespace

// ---- Header ------------------------------------------------------------------------------------

PermissionsPageHeader::PermissionsPageHeader(SettingsView& view, QWidget* parent)
    : QWidget(parent), m_view(view), m_layout(new QVBoxLayout(this)), m_title(new QLabel(this))
{
    setObjectName(QStringLiteral("permissionsPageHeader"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_title->setObjectName(QStringLiteral("permissionsPageTitle"));
    m_title->setFont(QuaymarkFont::system(25, QFont::DemiBold));
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(6);
    titleBlock->addWidget(m_title);
    m_layout->addLayout(titleBlock);
    render();
    connect(&m_view, &SettingsView::changed, this, &PermissionsPageHeader::render);
}

QSize PermissionsPageHeader::sizeHint() const
{
    return {PermissionsPage::preferredWidth, QWidget::sizeHint().height()};
}

void PermissionsPageHeader::render()
{
    const PermissionFlowCoordinator* flow = m_view.state().permissionFlow().get();
    const std::optional<PermissionFlowPresentation> presentation = flow ? flow->presentation() : std::nullopt;
    m_title->setText(m_view.isPermissionTaskMode()
                         ? QuaymarkL10n::string(QStringLiteral("permission.request.title"), QStringLiteral("Authorization Request"))
                         : QuaymarkL10n::string(QStringLiteral("settings.category.permissions"), QStringLiteral("Permissions")));
    auto* titleBlock = static_cast<QVBoxLayout*>(m_layout->itemAt(0)->layout());
    const bool showsIntro = SettingsPermissionGuidancePolicy::showsIntro(presentation);
    if (showsIntro && !m_intro) {
        m_intro = new QLabel(QuaymarkL10n::string(QStringLiteral("permission.intro"),
                                                  QStringLiteral("You can grant permissions as needed; we recommend enabling all for the full experience")),
                             this);
        m_intro->setObjectName(QStringLiteral("permissionsPageIntro"));
        m_intro->setFont(QuaymarkFont::system(14));
        m_intro->setWordWrap(true);
        QPalette palette = m_intro->palette();
        palette.setColor(QPalette::WindowText, QuaymarkThemeColors::secondaryText().resolve());
        m_intro->setPalette(palette);
        titleBlock->addWidget(m_intro);
    } else if (!showsIntro && m_intro) {
        delete m_intro;
        m_intro = nullptr;
    }
    const std::optional<SettingsPermissionGuidanceContent> content = SettingsPermissionGuidancePolicy::content(presentation);
    if (m_card && (!content || m_card->text() != content->text)) {
        delete m_card;
        m_card = nullptr;
    }
    if (content && !m_card) {
        m_card = new PermissionFlowGuidanceCard(content->text, this);
        m_layout->addWidget(m_card);
    }
}

// ---- Page --------------------------------------------------------------------------------------

PermissionsPage::PermissionsPage(SettingsView& view, PermissionRowActions* actions, QWidget* parent)
    : QWidget(parent), m_view(view), m_actions(actions), m_controller(SettingsPermissionsController::of(view)),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("permissionsPage"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    render();
    connect(&m_view, &SettingsView::changed, this, &PermissionsPage::render);
    if (m_controller)
        connect(m_controller, &SettingsPermissionsController::changed, this, &PermissionsPage::render);
    m_view.settings().networkAccessEnabled.observe(this, [this] { render(); });
}

QSize PermissionsPage::sizeHint() const
{
    return {preferredWidth, QWidget::sizeHint().height()};
}

PermissionsPage::Model PermissionsPage::currentModel() const
{
    Model model;
    if (m_controller) {
        model.snapshot = m_controller->permissionSnapshot();
        model.hasLoadedAutomationStatuses = m_controller->hasLoadedStoredAutomationStatuses();
        model.runningAutomationRequests = m_controller->automationPermissionRequests();
    }
    if (const PermissionFlowCoordinator* flow = m_view.state().permissionFlow().get())
        model.presentation = flow->presentation();
    model.isTaskMode = m_view.isPermissionTaskMode();
    model.networkAccessEnabled = m_view.settings().networkAccessEnabled.value();
    if (const std::optional<QuaymarkPermission> guide = browserJavaScriptGuidePermission(model.presentation))
        model.javaScriptGuideID = guide->id();
    model.darkAppearance = QuaymarkColorEnvironment::current().dark;
    return model;
}

QWidget* PermissionsPage::row(const QString& permissionID) const
{
    return m_content ? m_content->findChild<QWidget*>(permissionID) : nullptr;
}

void PermissionsPage::render()
{
    Model model = currentModel();
    if (m_shown == model)
        return;
    ++m_renders;
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(permissionCard(model));
    auto* automationCard = new SettingsChromeCard;
    automationCard->addRow(AutomationPermissionRows::section(m_view, m_controller, model.snapshot.automationItems,
                                                             {model.presentation, model.hasLoadedAutomationStatuses,
                                                              model.runningAutomationRequests, model.javaScriptGuideID,
                                                              model.isTaskMode, model.darkAppearance}));
    layout->addWidget(automationCard);
    if (m_content) {
        m_layout->replaceWidget(m_content, content);
        m_content->deleteLater();
        m_content->hide();
    } else
        m_layout->addWidget(content);
    m_content = content;
    m_shown = std::move(model);
}

QWidget* PermissionsPage::permissionCard(const Model& model)
{
    auto* card = new SettingsChromeCard;
    for (int index = 0; index < static_cast<int>(permissionRowLayouts().size()); ++index)
        card->addRow(permissionRow(model, index));
    card->addRow(networkPrivacyNoticeRow(model));
    return card;
}

QWidget* PermissionsPage::permissionRow(const Model& model, int index)
{
    const PermissionRowLayout& layout = permissionRowLayouts()[static_cast<size_t>(index)];
    const PermissionDetails& details = layout.details();
    const PermissionDisplayStatus status = model.snapshot.*layout.status;
    const QPointer<PermissionRowActions> actions = m_actions;
    const auto action = [actions, member = layout.action] {
        if (actions)
            (actions.data()->*member)();
    };
    // Where the permission is the desktop's switch, the row says what turning it on does.
    const bool isSwitch = layout.id == QuaymarkPermission::accessibilityID && actions
                          && actions->dependencies().turnOnAccessibilitySwitch;
    const QString summaryText =
        isSwitch ? QuaymarkL10n::string(QStringLiteral("permission.accessibility.switch.summary"),
                                        QStringLiteral("Turns on the desktop's accessibility support, through which Quaymark reads "
                                                       "windows, menus and browser tabs. Browsers already running must be "
                                                       "restarted to show their tabs."))
                 : details.summary;
    auto* summary = new PermissionSummaryLabel(m_view, layout.id, details.title, summaryText);
    QWidget* row = nullptr;
    if (status == PermissionDisplayStatus::needsRestart) {
        row = PermissionRows::restartRow(details.icon, details.title, summary, true, action, [actions] {
            if (actions)
                actions->restart();
        });
    } else {
        row = new SettingsChromeRow(SettingsChromeIcon::system(details.icon), details.title, true,
                                    SettingsChromeRowAlignment::center, summary,
                                    PermissionRows::actionAccessory(m_view, permissionOf(layout.id), status, details.title, action));
    }
    row->setObjectName(layout.id);
    // The desktop's switch is turned off in the desktop's own settings: its tip says so.
    if (isSwitch)
        for (auto* toggle : row->findChildren<SettingsDesignToggle*>())
            toggle->setOnTip(QuaymarkL10n::string(QStringLiteral("permission.accessibility.switch.offTip"),
                                                  QStringLiteral("Turned off in the desktop's accessibility settings")));
    PermissionFlowHighlightOptions options;
    options.state = PermissionRows::flowState(model.presentation, layout.id);
    options.isGuidanceActive = model.presentation.has_value();
    options.position = layout.position;
    options.joinsPreviousHighlight =
        index > 0 && PermissionRows::flowState(model.presentation, permissionRowLayouts()[static_cast<size_t>(index - 1)].id).has_value();
    PermissionFlowHighlight::apply(row, options);
    return row;
}

QWidget* PermissionsPage::networkPrivacyNoticeRow(const Model& model)
{
    const PermissionDetails& details = PermissionDetails::networkPrivacy();
    auto* summary = new PermissionSummaryLabel(m_view, PermissionDetails::networkPermissionID, details.title, details.summary);
    auto* toggle = new SettingsDesignToggle(
        QuaymarkL10n::string(QStringLiteral("permission.network.allow"), QStringLiteral("Allow Quaymark Network Access")));
    toggle->setObjectName(QStringLiteral("networkAccessToggle"));
    toggle->setOn(model.networkAccessEnabled);
    const SettingsBinding<bool> binding = NetworkAccessSwitch::binding(m_view);
    // The switch shows the stored value: turning it off waits for the confirmation.
    connect(toggle, &SettingsDesignToggle::toggled, toggle, [toggle, binding](bool on) {
        toggle->setOn(binding.get());
        binding.set(on);
    });
    auto* row = new SettingsChromeRow(SettingsChromeIcon::system(details.icon), details.title, false,
                                      SettingsChromeRowAlignment::center, summary, toggle);
    row->setObjectName(QStringLiteral("networkPrivacyNotice"));
    PermissionFlowHighlightOptions options;
    options.isGuidanceActive = model.presentation.has_value();
    options.position = PermissionFlowHighlightPosition::bottom;
    PermissionFlowHighlight::apply(row, options);
    return row;
}

} // namespace quaymark
