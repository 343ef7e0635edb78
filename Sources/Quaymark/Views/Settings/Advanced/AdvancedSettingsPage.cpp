#include "Views/Settings/Advanced/AdvancedSettingsPage.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Views/AutoQuit/AutoQuitSettingsSection.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Views/Settings/Advanced/ConfigurationBackupController.hpp"
#include "Views/Settings/Advanced/ConfigurationBackupRows.hpp"
#include "Views/Settings/SettingsRows.hpp"

#include <QPointer>
#include <QVBoxLayout>

namespace quaymark {

namespace {

SettingsBinding<bool> settingBinding(const QuaymarkSetting<bool>& setting)
{
    return {[&setting] { return setting.value(); }, [&setting](const bool& on) { setting.setValue(on); }};
}

} // namespace

AdvancedSettingsPage::AdvancedSettingsPage(SettingsView& view, AdvancedPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("settings.advanced"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(48);
    // The column is as wide as the page's hint and as tall as the hint's height, which leaves
    // wrapped texts no room: the page asks for the width of the narrowest window's column and
    // the height its texts need there (refresh() keeps it when sections show or hide).
    setMinimumWidth(minimumPageWidth);

    // Enhanced previews: the section's switch covers both kinds, the rows each one.
    auto* previewCard = new SettingsChromeCard;
    previewCard->addRow(chromeToggleRow(
        view, QStringLiteral("macwindow"),
        QuaymarkL10n::string(QStringLiteral("settings.previewEnhancement.windows"), QStringLiteral("Window Previews")),
        std::nullopt, settingBinding(view.settings().windowPreviewEnabled), true));
    previewCard->addRow(chromeToggleRow(
        view, QStringLiteral("rectangle.stack"),
        QuaymarkL10n::string(QStringLiteral("settings.previewEnhancement.tabs"), QStringLiteral("Tab Previews")),
        std::nullopt, tabPreviewBinding(view, m_services), false));
    m_previews = new SettingsChromeSection(
        QuaymarkL10n::string(QStringLiteral("settings.previewEnhancement.title"), QStringLiteral("Enhanced Previews")),
        QuaymarkL10n::string(QStringLiteral("settings.previewEnhancement.description"),
                             QStringLiteral("Preview windows, tabs, and AI chats, with quick actions")),
        previewEnhancementBinding(view, m_services).get(), previewCard);
    m_previews->setObjectName(QStringLiteral("advanced.previews"));
    connect(m_previews, &SettingsChromeSection::isOnEdited, this, [this](bool on) {
        QPointer<AdvancedSettingsPage> self(this);
        previewEnhancementBinding(m_view, m_services).set(on);
        if (self)
            refresh();
    });
    layout->addWidget(m_previews);

    layout->addWidget(makeAutoQuitSection());
    layout->addWidget(makeWindowManagementSection());

    if (m_services.menuBarCard)
        if (QWidget* card = m_services.menuBarCard(view))
            layout->addWidget(new SettingsChromeSection(
                QuaymarkL10n::string(QStringLiteral("settings.section.menuBar"), QStringLiteral("Menu Bar")), std::nullopt,
                std::nullopt, card));

    ConfigurationBackupController* backup = ConfigurationBackupController::of(view);
    if (!backup)
        backup = new ConfigurationBackupController(view, {});
    auto* configuration = new SettingsChromeSection(
        QuaymarkL10n::string(QStringLiteral("settings.advanced.configuration"), QStringLiteral("Configuration")),
        std::nullopt, std::nullopt, configurationBackupSection(view, *backup));
    configuration->setObjectName(QStringLiteral("advanced.configuration"));
    layout->addWidget(configuration);
    QWidget* diagnostics = diagnosticLogSection(view, *backup);
    diagnostics->setObjectName(QStringLiteral("advanced.diagnostics"));
    layout->addWidget(diagnostics);

    connect(&view, &SettingsView::changed, this, &AdvancedSettingsPage::refresh);
    refresh();
}

QWidget* AdvancedSettingsPage::makeAutoQuitSection()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Where a request to reveal the auto-quit history scrolls to: a clear strip just above the
    // section. It stands outside the layout, so the page keeps its usual gap before the section.
    auto* anchor = new QWidget(column);
    anchor->setObjectName(autoQuitAnchor);
    anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    anchor->setGeometry(0, -autoQuitAnchorLead, 1, autoQuitAnchorLead);
    SettingsBinding<AutoQuitChoice> binding = m_view.defaultAutoQuitChoiceBinding();
    AutoQuitSettingsSection::Services services;
    if (m_services.autoQuitSheet)
        services.addSheet = m_services.autoQuitSheet();
    m_autoQuit = new AutoQuitSettingsSection(
        m_view.state(),
        {binding.get, [set = binding.set](AutoQuitChoice choice) { set(choice); }}, std::move(services));
    layout->addWidget(m_autoQuit);
    // The page's height follows the section's unfolding.
    connect(m_autoQuit, &AutoQuitSettingsSection::rebuilt, this, &AdvancedSettingsPage::refresh);
    return column;
}

QWidget* AdvancedSettingsPage::makeWindowManagementSection()
{
    auto* card = new SettingsChromeCard;
    if (m_services.windowLayoutShortcutRecorder)
        if (QWidget* recorder = m_services.windowLayoutShortcutRecorder(m_view))
            card->addRow(new SettingsChromeRow(
                SettingsChromeIcon::system(QStringLiteral("keyboard")),
                QuaymarkL10n::string(QStringLiteral("settings.windowLayout.shortcut"), QStringLiteral("Shortcut")), true,
                SettingsChromeRowAlignment::center, nullptr, recorder));
    card->addRow(chromeToggleRow(
        m_view, QStringLiteral("square.grid.2x2"),
        QuaymarkL10n::string(QStringLiteral("settings.windowLayout.quarters"), QStringLiteral("Quarter Layouts")),
        QuaymarkL10n::string(QStringLiteral("settings.windowLayout.quarters.description"),
                             QStringLiteral("Show the quarter dots")),
        settingBinding(m_view.settings().windowLayoutShowsQuarters), true));
    card->addRow(chromeToggleRow(
        m_view, QStringLiteral("clock.arrow.circlepath"),
        QuaymarkL10n::string(QStringLiteral("settings.windowLayout.remember"), QStringLiteral("Remember Window Positions")),
        QuaymarkL10n::string(QStringLiteral("settings.windowLayout.remember.description"),
                             QStringLiteral("Apps return to where you last arranged them when reopened or when displays change")),
        settingBinding(m_view.settings().windowLayoutRemembersPositions), false));
    m_windowManagement = new SettingsChromeSection(
        QuaymarkL10n::string(QStringLiteral("settings.category.windowManagement"), QStringLiteral("Window Management")),
        QuaymarkL10n::string(QStringLiteral("settings.category.windowManagement.description"),
                             QStringLiteral("Quickly adjust window position and size")),
        windowManagementEnabledBinding(m_view, m_services).get(), card);
    m_windowManagement->setObjectName(QStringLiteral("advanced.windowManagement"));
    connect(m_windowManagement, &SettingsChromeSection::isOnEdited, this, [this](bool on) {
        QPointer<AdvancedSettingsPage> self(this);
        windowManagementEnabledBinding(m_view, m_services).set(on);
        // An untrusted switch-on wrote nothing: the switch goes back to what is stored.
        if (self)
            refresh();
    });
    return m_windowManagement;
}

void AdvancedSettingsPage::refresh()
{
    m_previews->setOn(previewEnhancementBinding(m_view, m_services).get());
    const bool windowManagement = windowManagementEnabledBinding(m_view, m_services).get();
    m_windowManagement->setOn(windowManagement);
    m_windowManagement->content()->setVisible(windowManagement);
    layout()->activate();
    setMinimumHeight(layout()->totalHeightForWidth(minimumPageWidth));
}

} // namespace quaymark
