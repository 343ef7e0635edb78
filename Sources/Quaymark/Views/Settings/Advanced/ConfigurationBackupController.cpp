#include "Views/Settings/Advanced/ConfigurationBackupController.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Apps/AppRelauncher.hpp"
#include "Services/Finder/FinderRevealService.hpp"
#include "Services/Settings/ConfigurationBackup.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QDateTime>
#include <QFileInfo>

#include <memory>
#include <utility>

namespace quaymark {

namespace {

QCoro::Task<std::expected<DiagnosticLogExportResult, DiagnosticLogExportError>>
exportProgramLog(QString destination, DiagnosticEnvironmentSnapshot metadata)
{
    const DiagnosticLogExporter exporter(QuaymarkDiagnostics::store());
    auto result = co_await exporter.exportLog(std::move(destination), std::move(metadata));
    co_return result;
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

ConfigurationBackupController::ConfigurationBackupController(SettingsView& view, Hooks hooks)
    : QObject(&view)
    , m_view(view)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("configurationBackup"));
    if (!m_hooks.chooseFile)
        m_hooks.chooseFile = fileDialogChooser();
    if (!m_hooks.restart)
        m_hooks.restart = [] { return AppRelauncher::restart(); };
    if (!m_hooks.reveal)
        m_hooks.reveal = [](const QUrl& url) { return FinderRevealService::shared().reveal(url); };
    if (!m_hooks.exportDiagnostics)
        m_hooks.exportDiagnostics = [](QString destination) {
            return exportProgramLog(std::move(destination), DiagnosticEnvironmentSnapshot::current());
        };
    if (!m_hooks.confirmImport)
        m_hooks.confirmImport = [this](QWidget*, std::function<void(bool)> answer) { confirmWithAlert(std::move(answer)); };
}

ConfigurationBackupController* ConfigurationBackupController::of(const SettingsView& view)
{
    return view.findChild<ConfigurationBackupController*>(QString(), Qt::FindDirectChildrenOnly);
}

QuaymarkConfigurationStore& ConfigurationBackupController::store() const
{
    return m_hooks.store ? *m_hooks.store : m_view.settings().windowPreviewEnabled.configurationStore();
}

QWidget* ConfigurationBackupController::window() const
{
    return m_view.window();
}

void ConfigurationBackupController::exportConfiguration()
{
    if (m_view.local().isExportingConfiguration)
        return;
    runConfigurationExport();
}

QCoro::Task<void> ConfigurationBackupController::runConfigurationExport()
{
    QPointer<ConfigurationBackupController> self(this);
    SettingsFileChoice choice;
    choice.kind = SettingsFileChoice::Kind::save;
    choice.title = QuaymarkL10n::string(QStringLiteral("settings.configuration.export"), QStringLiteral("Export Configuration"));
    choice.suggestedName = ConfigurationBackup::suggestedFileName;
    choice.defaultSuffix = ConfigurationBackup::fileExtension;
    choice.nameFilters = {QStringLiteral("Quaymark configuration (*.quaymarkconfig)")};
    choice.window = window();
    const std::optional<QString> chosen = co_await m_hooks.chooseFile(choice);
    if (!self)
        co_return;
    const SettingsViewLocalState& local = m_view.local();
    if (!chosen || chosen->isEmpty() || local.isExportingConfiguration || local.isImportingConfiguration) {
        Q_EMIT operationEnded();
        co_return;
    }
    m_view.updateLocal([](SettingsViewLocalState& state) {
        state.isExportingConfiguration = true;
        state.configurationMessage.reset();
        state.configurationError = false;
        state.configurationMessageIsImport = false;
        state.configurationExportURL.reset();
    });
    const ConfigurationBackup::Outcome outcome = co_await ConfigurationBackup::exportInBackground(&store(), *chosen);
    if (!self)
        co_return;
    m_view.updateLocal([&](SettingsViewLocalState& state) {
        state.isExportingConfiguration = false;
        if (outcome) {
            state.configurationMessage = QuaymarkL10n::format(QStringLiteral("settings.configuration.export.success"),
                                                              QStringLiteral("Saved %@"), fileName(*chosen));
            state.configurationExportURL = QUrl::fromLocalFile(*chosen);
        } else {
            state.configurationError = true;
            state.configurationMessage = outcome.error();
        }
    });
    Q_EMIT operationEnded();
}

void ConfigurationBackupController::chooseConfigurationToImport()
{
    const SettingsViewLocalState& local = m_view.local();
    if (local.isExportingConfiguration || local.isImportingConfiguration)
        return;
    runImportChoice();
}

QCoro::Task<void> ConfigurationBackupController::runImportChoice()
{
    QPointer<ConfigurationBackupController> self(this);
    SettingsFileChoice choice;
    choice.kind = SettingsFileChoice::Kind::open;
    choice.title = QuaymarkL10n::string(QStringLiteral("settings.configuration.import"), QStringLiteral("Import Configuration"));
    choice.nameFilters = {QStringLiteral("Quaymark configuration (*.quaymarkconfig *.json)")};
    choice.window = window();
    const std::optional<QString> chosen = co_await m_hooks.chooseFile(choice);
    if (!self)
        co_return;
    if (!chosen || chosen->isEmpty()) {
        Q_EMIT operationEnded();
        co_return;
    }
    const ConfigurationBackup::Outcome checked = co_await ConfigurationBackup::checkImportInBackground(*chosen);
    if (!self)
        co_return;
    if (!checked) {
        m_view.updateLocal([&](SettingsViewLocalState& state) {
            state.configurationError = true;
            state.configurationMessage = checked.error();
            state.configurationMessageIsImport = true;
        });
        Q_EMIT operationEnded();
        co_return;
    }
    m_view.updateLocal([&](SettingsViewLocalState& state) {
        state.pendingConfigurationImportURL = QUrl::fromLocalFile(*chosen);
        state.showsConfigurationImportConfirmation = true;
    });
    presentImportConfirmation();
    Q_EMIT operationEnded();
}

void ConfigurationBackupController::presentImportConfirmation()
{
    QPointer<ConfigurationBackupController> self(this);
    m_hooks.confirmImport(window(), [self](bool confirmed) {
        if (!self)
            return;
        self->m_view.updateLocal([](SettingsViewLocalState& state) { state.showsConfigurationImportConfirmation = false; });
        if (confirmed)
            self->importConfigurationAfterConfirmation();
        else
            self->cancelConfigurationImport();
    });
}

void ConfigurationBackupController::confirmWithAlert(std::function<void(bool)> answer)
{
    auto once = std::make_shared<std::function<void(bool)>>(std::move(answer));
    const auto reply = [once](bool confirmed) {
        if (auto call = std::exchange(*once, nullptr))
            call(confirmed);
    };
    m_view.presentAlert(
        QuaymarkL10n::string(QStringLiteral("settings.configuration.import.title"), QStringLiteral("Replace Quaymark configuration?")),
        QuaymarkL10n::string(QStringLiteral("settings.configuration.import.message"),
                             QStringLiteral("Your current configuration will be backed up before Quaymark restarts.")),
        {SettingsAlertButton{QuaymarkL10n::string(QStringLiteral("common.cancel"), QStringLiteral("Cancel")),
                             SettingsAlertButton::Role::cancel, [reply] { reply(false); }},
         SettingsAlertButton{QuaymarkL10n::string(QStringLiteral("settings.configuration.import.confirm"),
                                                  QStringLiteral("Replace and Restart")),
                             SettingsAlertButton::Role::destructive, [reply] { reply(true); }}},
        // Replaced by another alert without an answer: the import is dropped.
        [reply] { reply(false); });
}

void ConfigurationBackupController::cancelConfigurationImport()
{
    m_view.updateLocal([](SettingsViewLocalState& state) {
        state.pendingConfigurationImportURL.reset();
        state.showsConfigurationImportConfirmation = false;
    });
}

void ConfigurationBackupController::importConfigurationAfterConfirmation()
{
    const std::optional<QUrl> pending = m_view.local().pendingConfigurationImportURL;
    if (!pending)
        return;
    m_view.updateLocal([](SettingsViewLocalState& state) {
        state.pendingConfigurationImportURL.reset();
        state.showsConfigurationImportConfirmation = false;
        state.isImportingConfiguration = true;
        state.configurationMessage.reset();
        state.configurationError = false;
        state.configurationMessageIsImport = true;
    });
    const ConfigurationBackup::Outcome imported = ConfigurationBackup::importConfiguration(store(), pending->toLocalFile());
    if (!imported) {
        m_view.updateLocal([&](SettingsViewLocalState& state) {
            state.configurationError = true;
            state.configurationMessage = imported.error();
            state.isImportingConfiguration = false;
        });
        Q_EMIT operationEnded();
        return;
    }
    m_view.updateLocal([](SettingsViewLocalState& state) {
        state.configurationMessage = QuaymarkL10n::string(QStringLiteral("settings.configuration.import.success"),
                                                          QStringLiteral("Configuration restored. Restarting Quaymark…"));
    });
    QPointer<ConfigurationBackupController> self(this);
    const bool restarting = m_hooks.restart();
    if (!self)
        return;
    if (!restarting) {
        // The imported configuration is in effect; only the restart is missing, and the user can do it.
        AppRelauncher::logFailure(QStringLiteral("configuration import"));
        m_view.updateLocal([](SettingsViewLocalState& state) {
            state.configurationError = true;
            state.configurationMessage = QuaymarkL10n::string(
                QStringLiteral("settings.configuration.import.restartFailed"),
                QStringLiteral("Configuration restored, but Quaymark could not restart. Quit and reopen Quaymark to finish."));
            state.isImportingConfiguration = false;
        });
    }
    Q_EMIT operationEnded();
}

void ConfigurationBackupController::exportDiagnosticLogs()
{
    if (m_view.local().isExportingDiagnosticLogs)
        return;
    runDiagnosticExport();
}

QCoro::Task<void> ConfigurationBackupController::runDiagnosticExport()
{
    QPointer<ConfigurationBackupController> self(this);
    SettingsFileChoice choice;
    choice.kind = SettingsFileChoice::Kind::save;
    choice.title = QuaymarkL10n::string(QStringLiteral("about.exportLogs"), QStringLiteral("Export Logs"));
    choice.suggestedName = DiagnosticLogExporter::suggestedFilename(QDateTime::currentDateTime());
    choice.defaultSuffix = QStringLiteral("log");
    choice.nameFilters = {QStringLiteral("Log files (*.log)")};
    choice.window = window();
    const std::optional<QString> chosen = co_await m_hooks.chooseFile(choice);
    if (!self)
        co_return;
    if (!chosen || chosen->isEmpty() || m_view.local().isExportingDiagnosticLogs) {
        Q_EMIT operationEnded();
        co_return;
    }
    m_view.updateLocal([](SettingsViewLocalState& state) {
        state.isExportingDiagnosticLogs = true;
        state.diagnosticLogExportMessage.reset();
        state.diagnosticLogExportFailed = false;
        state.diagnosticLogExportURL.reset();
    });
    QuaymarkDiagnostics::info(QStringLiteral("Diagnostic log export started"));
    auto exporting = m_hooks.exportDiagnostics(*chosen);
    const auto result = co_await std::move(exporting);
    if (!self)
        co_return;
    if (result) {
        QuaymarkDiagnostics::info(QStringLiteral("Diagnostic log export completed"));
    } else {
        QuaymarkDiagnostics::error(QStringLiteral("Diagnostic log export failed: ") + describe(result.error()));
    }
    m_view.updateLocal([&](SettingsViewLocalState& state) {
        state.isExportingDiagnosticLogs = false;
        if (result) {
            state.diagnosticLogExportMessage = QuaymarkL10n::format(QStringLiteral("about.exportLogs.success"),
                                                                    QStringLiteral("Saved %@"), fileName(result->filePath));
            state.diagnosticLogExportURL = QUrl::fromLocalFile(result->filePath);
        } else {
            state.diagnosticLogExportFailed = true;
            state.diagnosticLogExportMessage = QuaymarkL10n::string(QStringLiteral("about.exportLogs.failure"),
                                                                    QStringLiteral("Couldn't export logs. Please try again."));
        }
    });
    Q_EMIT operationEnded();
}

void ConfigurationBackupController::reveal(const QUrl& url)
{
    static_cast<void>(m_hooks.reveal(url));
}

} // namespace quaymark
