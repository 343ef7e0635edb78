#include "Views/Settings/General/GeneralPage.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Settings/ShortcutRecorderField.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Settings/General/MainPanelShortcutRecorder.hpp"
#include "Views/Settings/SettingsKitBinding.hpp"
#include "Views/Settings/SettingsRows.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

QLabel* wrappedSecondaryLabel(const QString& text, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QuaymarkSystemColors::secondaryLabel().resolve());
    label->setPalette(palette);
    return label;
}

QWidget* untitledSection(SettingsChromeRow* row)
{
    auto* card = new SettingsChromeCard;
    card->addRow(row);
    return new SettingsChromeSection(std::nullopt, std::nullopt, std::nullopt, card);
}

SettingsDesignToggle* boundToggle(const QuaymarkSetting<bool>& setting, const QString& accessibilityLabel)
{
    auto* toggle = new SettingsDesignToggle(accessibilityLabel);
    SettingsKitBinding::bind(toggle, setting);
    return toggle;
}

} // namespace

GeneralPage::GeneralPage(SettingsView& view, GeneralPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_services(std::move(services))
    , m_dock(view.state(), m_services.dock)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);
    layout->addWidget(launchAtLoginSection());
    layout->addWidget(systemDockSection());
    layout->addWidget(revealSection());

    connect(&view, &SettingsView::changed, this, [this] {
        refreshLaunchAtLogin();
        refreshSystemDock();
    });
    connect(&view.state(), &AppState::systemDockDisabledChanged, this, &GeneralPage::refreshSystemDock);
    if (m_services.dock.switches)
        connect(m_services.dock.switches, &VeroVavoroService::statesChanged, this, &GeneralPage::refreshSystemDock);
}

QList<PanelDisplayPosition> GeneralPage::panelDisplayPositions()
{
    return {PanelDisplayPosition::side, PanelDisplayPosition::sidePinned, PanelDisplayPosition::center,
            PanelDisplayPosition::centerTop};
}

QString GeneralPage::panelDisplayPositionTitle(PanelDisplayPosition position)
{
    switch (position) {
    case PanelDisplayPosition::side:
        return QuaymarkL10n::string("settings.panel.displayPosition.side", "Left");
    case PanelDisplayPosition::sidePinned:
        return QuaymarkL10n::string("settings.panel.displayPosition.sidePinned", "Left (Always Shown)");
    case PanelDisplayPosition::center:
        return QuaymarkL10n::string("settings.panel.displayPosition.center", "Center");
    case PanelDisplayPosition::centerTop:
        return QuaymarkL10n::string("settings.panel.displayPosition.centerTop", "Upper Center");
    }
    return {};
}

std::optional<QString> GeneralPage::panelDisplayPositionSubtitle(PanelDisplayPosition position)
{
    switch (position) {
    case PanelDisplayPosition::side:
        return QuaymarkL10n::string("settings.panel.displayPosition.side.subtitle",
                                    "Recommended. Simple and lightweight, for everyday users");
    case PanelDisplayPosition::sidePinned:
        return QuaymarkL10n::string("settings.panel.displayPosition.sidePinned.subtitle",
                                    "Recommended. Fast and efficient, for power users and AI users");
    case PanelDisplayPosition::center:
    case PanelDisplayPosition::centerTop:
        break;
    }
    return std::nullopt;
}

QWidget* GeneralPage::launchAtLoginSection()
{
    const QString title = QuaymarkL10n::string("settings.launchAtLogin", "Launch Quaymark at Login");
    m_launchAtLoginToggle = new SettingsDesignToggle(title);
    connect(m_launchAtLoginToggle, &SettingsDesignToggle::toggled, this,
            [this](bool on) { m_view.launchAtLoginBinding().set(on); });

    auto* detail = new QWidget;
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_launchAtLoginMessage = wrappedSecondaryLabel(QString());
    detailLayout->addWidget(m_launchAtLoginMessage);
    m_launchAtLoginApproval = new QWidget;
    auto* approval = new QHBoxLayout(m_launchAtLoginApproval);
    approval->setContentsMargins(0, 0, 0, 0);
    approval->setSpacing(6);
    approval->addWidget(wrappedSecondaryLabel(QuaymarkL10n::string("settings.launchAtLogin.approvalRequired",
                                                            "Turn on Quaymark under Allow in the Background.")));
    m_openLoginItems = new QPushButton(QuaymarkL10n::string("common.goToSettings", "Open Settings"));
    m_openLoginItems->setFlat(true);
    m_openLoginItems->setCursor(Qt::PointingHandCursor);
    m_openLoginItems->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                                        .arg(QuaymarkThemeColors::controlAccent().resolve().name()));
    connect(m_openLoginItems, &QPushButton::clicked, this, [this] {
        if (m_view.services().openLoginItemsSettings)
            m_view.services().openLoginItemsSettings();
    });
    approval->addWidget(m_openLoginItems);
    approval->addStretch(1);
    detailLayout->addWidget(m_launchAtLoginApproval);

    auto* row = new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("house")), title, false,
                                      SettingsChromeRowAlignment::center, detail, m_launchAtLoginToggle);
    row->setObjectName(QStringLiteral("settings.general.launchAtLogin"));
    refreshLaunchAtLogin();
    return untitledSection(row);
}

void GeneralPage::refreshLaunchAtLogin()
{
    m_launchAtLoginToggle->setOn(m_view.launchAtLoginBinding().get());
    const SettingsViewLocalState& local = m_view.local();
    m_launchAtLoginMessage->setText(local.launchAtLoginMessage.value_or(QString()));
    m_launchAtLoginMessage->setVisible(local.launchAtLoginMessage.has_value());
    m_launchAtLoginApproval->setVisible(!local.launchAtLoginMessage && local.launchAtLoginNeedsApproval);
    m_launchAtLoginMessage->parentWidget()->setVisible(local.launchAtLoginMessage || local.launchAtLoginNeedsApproval);
}

QWidget* GeneralPage::systemDockSection()
{
    const QString title = QuaymarkL10n::string("settings.systemDock", "System Dock");
    QList<SettingsMenuOption> options;
    const auto autohide = m_dock.autohideState();
    for (const SystemDockMode mode : SystemDockModes::options())
        options.append({SystemDockModes::rawValue(mode), SystemDockModeRules::title(mode, autohide), std::nullopt});
    const SystemDockMode current = m_dock.mode();
    m_dockPicker = new SettingsDesignMenuPicker(
        title, options, {SystemDockModes::rawValue(current), SystemDockModeRules::title(current, autohide), std::nullopt},
        92, 74);
    connect(m_dockPicker, &SettingsDesignMenuPicker::selectionChosen, this, [this](const SettingsMenuOption& option) {
        if (const auto mode = SystemDockModes::fromRawValue(option.id))
            m_dock.setMode(*mode);
        refreshSystemDock();
    });
    m_dockDescription = wrappedSecondaryLabel(
        QuaymarkL10n::string("settings.systemDock.description", "Always Hide applies only while Quaymark is running."));
    m_dockRow = new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("dock.arrow.down.rectangle")), title, false,
                                      SettingsChromeRowAlignment::center, m_dockDescription, m_dockPicker);
    m_dockRow->setObjectName(QStringLiteral("settings.general.systemDock"));
    m_dockSection = untitledSection(m_dockRow);
    refreshSystemDock();
    return m_dockSection;
}

void GeneralPage::refreshSystemDock()
{
    const auto autohide = m_dock.autohideState();
    const SystemDockMode mode = m_dock.mode();
    m_dockPicker->setSelection({SystemDockModes::rawValue(mode), SystemDockModeRules::title(mode, autohide), std::nullopt});
    m_dockDescription->setVisible(mode == SystemDockMode::alwaysHide);
    m_dockRow->setEnabled(SystemDockModeRules::isRowEnabled(mode, autohide));
    // A desktop without a dock to hide offers no row that could only read "Unavailable".
    const bool noDock = mode == SystemDockMode::unknown && autohide && !autohide->isAvailable && !autohide->isLoading;
    if (m_dockSection)
        m_dockSection->setVisible(!noDock);
}

QWidget* GeneralPage::revealSection()
{
    auto* card = new SettingsChromeCard;

    const QString positionTitle = QuaymarkL10n::string("settings.panel.displayPosition.short", "Position");
    std::function<QString(const PanelDisplayPosition&)> id = [](const PanelDisplayPosition& p) { return toRaw(p); };
    std::function<QString(const PanelDisplayPosition&)> optionTitle = [](const PanelDisplayPosition& p) {
        return panelDisplayPositionTitle(p);
    };
    std::function<std::optional<QString>(const PanelDisplayPosition&)> subtitle = [](const PanelDisplayPosition& p) {
        return panelDisplayPositionSubtitle(p);
    };
    auto* position = chromePickerRow(m_view, QStringLiteral("rectangle.dashed"), positionTitle, std::nullopt,
                                     m_view.settingsBinding(&AppSettings::displayPosition), panelDisplayPositions(), id,
                                     optionTitle, subtitle, true);
    m_positionPicker = qobject_cast<SettingsDesignMenuPicker*>(position->accessory());
    card->addRow(position);

    m_recorder = new MainPanelShortcutRecorder(QStringLiteral("showMainPanel"), &QuaymarkConfiguration::mainPanelShortcutData,
                                               m_services.configuration ? *m_services.configuration
                                                                        : QuaymarkConfigurationStore::shared(),
                                               m_services.hotKeys);
    m_recorder->field()->setAccessibleName(QuaymarkL10n::string("settings.panel.shortcut", "Reveal Shortcut"));
    card->addRow(new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("keyboard")),
                                       QuaymarkL10n::string("settings.panel.shortcut.short", "Shortcut"), true,
                                       SettingsChromeRowAlignment::center, nullptr, m_recorder));

    if (m_services.touchpadTapPositions) {
        m_trackpadToggle = boundToggle(m_view.settings().trackpadTopCenterOpensMainPanel,
                                       QuaymarkDesktopWords::text("settings.panel.trackpadTopCenter.accessibility",
                                                                  "Open the main panel by clicking the top-center area of the trackpad",
                                                                  "Open the main panel by clicking the top-center area of the touchpad"));
        card->addRow(new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("hand.tap")),
                                           QuaymarkDesktopWords::text("settings.panel.trackpadTopCenter", "Trackpad Top Center", "Touchpad Top Center"), true,
                                           SettingsChromeRowAlignment::center, nullptr, m_trackpadToggle));
    }

    m_notchToggle = boundToggle(
        m_view.settings().notchHoverOpensMainPanel,
        QuaymarkDesktopWords::text("settings.panel.notchHover.accessibility",
                                   "Open the main panel by hovering over the Dynamic Island, or the top-center edge on displays without one",
                                   "Open the main panel by hovering over the top-center edge of the screen"));
    card->addRow(new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("macbook.gen2")),
                                       QuaymarkDesktopWords::text("settings.panel.notchHover", "Screen Top Center (Dynamic Island)", "Screen Top Center"),
                                       false, SettingsChromeRowAlignment::center, nullptr, m_notchToggle));

    auto* section = new SettingsChromeSection(QuaymarkL10n::string("settings.advanced.reveal", "Reveal"), std::nullopt,
                                              std::nullopt, card);
    section->setObjectName(QStringLiteral("settings.general.reveal"));
    return section;
}

} // namespace quaymark
