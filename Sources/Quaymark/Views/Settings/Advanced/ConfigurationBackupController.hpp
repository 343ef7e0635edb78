#pragma once

#include "Services/Browsers/Dia/DiagnosticLogExporter.hpp"
#include "Views/Settings/Advanced/SettingsFileChooser.hpp"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>

namespace quaymark {

class QuaymarkConfigurationStore;
class SettingsView;

// The Advanced page's configuration export and import and the diagnostic export. It keeps its
// state in the view's local state (the busy flags, the result texts, the pending import) and
// lives as a child of the view, so a running operation outlives a rebuilt page. Main thread.
class ConfigurationBackupController final : public QObject {
    Q_OBJECT
public:
    using DiagnosticExport = std::function<
        QCoro::Task<std::expected<DiagnosticLogExportResult, DiagnosticLogExportError>>(QString destination)>;

    // What the operations use; each left empty takes the program's own.
    struct Hooks {
        SettingsFileChooser chooseFile;          // the file dialog
        std::function<bool()> restart;           // AppRelauncher::restart; false: it could not start
        std::function<bool(const QUrl&)> reveal; // FinderRevealService::shared()
        DiagnosticExport exportDiagnostics;      // the shared diagnostic log's exporter
        // Shows the import confirmation; `answer` gets true for "Replace and Restart". Empty: the
        // view's alert over the settings window.
        std::function<void(QWidget* window, std::function<void(bool confirmed)> answer)> confirmImport;
        QuaymarkConfigurationStore* store = nullptr; // the store the view's settings use
    };

    ConfigurationBackupController(SettingsView& view, Hooks hooks);

    // The one attached to the view (null when none is).
    static ConfigurationBackupController* of(const SettingsView& view);

    // Asks for a file and copies the configuration there; nothing while one runs.
    void exportConfiguration();
    // Asks for a file, checks it and asks the user to confirm the import.
    void chooseConfigurationToImport();
    // The answer to the confirmation.
    void importConfigurationAfterConfirmation();
    void cancelConfigurationImport();
    // Asks for a file and writes the redacted diagnostic log there; nothing while one runs.
    void exportDiagnosticLogs();
    // Shows an exported file in the file manager.
    void reveal(const QUrl& url);

    QuaymarkConfigurationStore& store() const;
    // The hooks in use (start-up or a test may replace one; an emptied one is not refilled).
    Hooks& hooks() { return m_hooks; }

Q_SIGNALS:
    // An operation started from here ended (a dialog was cancelled, a check, export or import
    // finished): what it changed is in the view's local state.
    void operationEnded();

private:
    QCoro::Task<void> runConfigurationExport();
    QCoro::Task<void> runImportChoice();
    QCoro::Task<void> runDiagnosticExport();
    void presentImportConfirmation();
    void confirmWithAlert(std::function<void(bool confirmed)> answer);
    QWidget* window() const;

    SettingsView& m_view;
    Hooks m_hooks;
};

} // namespace quaymark
