#include "Views/Settings/Advanced/ConfigurationBackupRows.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/WrappedLabel.hpp"
#include "Views/Settings/Advanced/ConfigurationBackupController.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

const QuaymarkThemeColor& failureColor()
{
    static const QuaymarkThemeColor red = QuaymarkThemeColor::srgb(229, 57, 53);
    return red;
}

QString exportTitle()
{
    return QuaymarkL10n::string(QStringLiteral("about.exportLogs.action"), QStringLiteral("Export"));
}

QString workingTitle()
{
    return QuaymarkL10n::string(QStringLiteral("common.working"), QStringLiteral("Working…"));
}

SettingsDesignSecondaryButton* rowButton(const QString& title, const QString& objectName)
{
    auto* button = new SettingsDesignSecondaryButton(title);
    button->setObjectName(objectName);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

SettingsExportFeedback::SettingsExportFeedback(ConfigurationBackupController& controller, QWidget* parent)
    : QWidget(parent)
    , m_message(new WrappedLabel(QString(), this))
    , m_open(new QPushButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message, 1);
    m_open->setObjectName(QStringLiteral("exportFeedback.open"));
    m_open->setFlat(true);
    m_open->setFocusPolicy(Qt::NoFocus);
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setText(QuaymarkL10n::string(QStringLiteral("common.open"), QStringLiteral("Open")));
    if (const auto folder = QuaymarkIcons::tintedImage(QStringLiteral("folder"), 11, QuaymarkThemeColors::accentLink().resolve(), 2.0))
        m_open->setIcon(QIcon(QPixmap::fromImage(*folder)));
    QFont font = m_open->font();
    font.setPointSizeF(11.5);
    font.setWeight(QFont::Medium);
    m_open->setFont(font);
    QuaymarkThemeBinding::setColor(m_open, QPalette::ButtonText, QuaymarkThemeColors::accentLink());
    m_open->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 9px; border-radius: 9px; "
                                         "background: rgba(10, 132, 255, 36); }"));
    quaymarkTip(m_open, QuaymarkDesktopWords::text(QStringLiteral("common.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")));
    layout->addWidget(m_open, 0, Qt::AlignVCenter);
    connect(m_open, &QPushButton::clicked, this, [this, &controller] {
        if (m_destination)
            controller.reveal(*m_destination);
    });
    show(std::nullopt, std::nullopt, false, false);
}

void SettingsExportFeedback::show(const std::optional<QString>& message, const std::optional<QUrl>& destination,
                                  bool isError, bool offersOpen)
{
    setVisible(message.has_value());
    m_message->setText(message.value_or(QString()));
    QuaymarkThemeBinding::setColor(m_message, QPalette::WindowText,
                                   isError ? failureColor() : QuaymarkSystemColors::secondaryLabel());
    m_destination = destination;
    m_open->setVisible(offersOpen && destination.has_value() && !isError);
}

QWidget* configurationBackupSection(SettingsView& view, ConfigurationBackupController& controller)
{
    auto* card = new SettingsChromeCard;

    auto* exportButton = rowButton(exportTitle(), QStringLiteral("configuration.export"));
    auto* exportFeedback = new SettingsExportFeedback(controller);
    exportFeedback->setObjectName(QStringLiteral("configuration.exportFeedback"));
    card->addRow(new SettingsChromeRow(
        SettingsChromeIcon::system(QStringLiteral("arrow.down.doc")),
        QuaymarkL10n::string(QStringLiteral("settings.configuration.export.short"), QStringLiteral("Export")), true,
        SettingsChromeRowAlignment::center, exportFeedback, exportButton));

    auto* importButton = rowButton(
        QuaymarkL10n::string(QStringLiteral("settings.configuration.import.action"), QStringLiteral("Import")),
        QStringLiteral("configuration.import"));
    auto* importFeedback = new SettingsExportFeedback(controller);
    importFeedback->setObjectName(QStringLiteral("configuration.importFeedback"));
    card->addRow(new SettingsChromeRow(
        SettingsChromeIcon::system(QStringLiteral("arrow.up.doc")),
        QuaymarkL10n::string(QStringLiteral("settings.configuration.import.short"), QStringLiteral("Import")), false,
        SettingsChromeRowAlignment::center, importFeedback, importButton));

    QObject::connect(exportButton, &QAbstractButton::clicked, &controller, &ConfigurationBackupController::exportConfiguration);
    QObject::connect(importButton, &QAbstractButton::clicked, &controller,
                     &ConfigurationBackupController::chooseConfigurationToImport);
    const auto refresh = [&view, exportButton, importButton, exportFeedback, importFeedback] {
        const SettingsViewLocalState& local = view.local();
        const bool busy = local.isExportingConfiguration || local.isImportingConfiguration;
        exportButton->setText(local.isExportingConfiguration ? workingTitle() : exportTitle());
        exportButton->setEnabled(!busy);
        importButton->setEnabled(!busy);
        const bool forImport = local.configurationMessageIsImport;
        exportFeedback->show(forImport ? std::nullopt : local.configurationMessage, local.configurationExportURL,
                             local.configurationError, true);
        importFeedback->show(forImport ? local.configurationMessage : std::nullopt, std::nullopt,
                             local.configurationError, false);
    };
    refresh();
    QObject::connect(&view, &SettingsView::changed, card, refresh);
    return card;
}

QWidget* diagnosticLogSection(SettingsView& view, ConfigurationBackupController& controller)
{
    auto* detail = new QWidget;
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(4);
    auto* description = new WrappedLabel(QuaymarkL10n::string(
        QStringLiteral("about.exportLogs.description"),
        QStringLiteral("To report an issue, export the redacted diagnostic logs and email them to support@quaymark.app.")));
    QuaymarkThemeBinding::setColor(description, QPalette::WindowText, QuaymarkSystemColors::secondaryLabel());
    detailLayout->addWidget(description);
    auto* feedback = new SettingsExportFeedback(controller);
    feedback->setObjectName(QStringLiteral("diagnostics.exportFeedback"));
    detailLayout->addWidget(feedback);

    auto* accessory = new QWidget;
    auto* accessoryLayout = new QHBoxLayout(accessory);
    accessoryLayout->setContentsMargins(0, 0, 0, 0);
    auto* button = rowButton(exportTitle(), QStringLiteral("diagnostics.export"));
    auto* progress = new QWidget;
    progress->setObjectName(QStringLiteral("diagnostics.exporting"));
    progress->setMinimumWidth(96);
    auto* progressLayout = new QHBoxLayout(progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(6);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 6);
    progressLayout->addWidget(spinner);
    progressLayout->addWidget(
        new QLabel(QuaymarkL10n::string(QStringLiteral("about.exportLogs.exporting"), QStringLiteral("Exporting..."))));
    accessoryLayout->addWidget(button);
    accessoryLayout->addWidget(progress);

    auto* card = new SettingsChromeCard;
    card->addRow(new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("square.and.arrow.down")),
                                       QuaymarkL10n::string(QStringLiteral("about.exportLogs"), QStringLiteral("Export Logs")),
                                       false, SettingsChromeRowAlignment::center, detail, accessory));
    QObject::connect(button, &QAbstractButton::clicked, &controller, &ConfigurationBackupController::exportDiagnosticLogs);
    const auto refresh = [&view, button, progress, feedback] {
        const SettingsViewLocalState& local = view.local();
        button->setVisible(!local.isExportingDiagnosticLogs);
        progress->setVisible(local.isExportingDiagnosticLogs);
        feedback->show(local.diagnosticLogExportMessage, local.diagnosticLogExportURL, local.diagnosticLogExportFailed,
                       true);
    };
    refresh();
    QObject::connect(&view, &SettingsView::changed, card, refresh);
    return new SettingsChromeSection(std::nullopt, std::nullopt, std::nullopt, card);
}

} // namespace quaymark
