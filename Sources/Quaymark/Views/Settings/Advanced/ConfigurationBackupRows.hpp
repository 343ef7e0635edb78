#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace quaymark {

class ConfigurationBackupController;
class SettingsView;

// The result line under an export row: the message (red for a failure) and, after a successful
// export, an Open button that shows the file in the file manager.
class SettingsExportFeedback final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsExportFeedback(ConfigurationBackupController& controller, QWidget* parent = nullptr);

    void show(const std::optional<QString>& message, const std::optional<QUrl>& destination, bool isError,
              bool offersOpen);
    QLabel* messageLabel() const { return m_message; }
    QPushButton* openButton() const { return m_open; }

private:
    QLabel* m_message;
    QPushButton* m_open;
    std::optional<QUrl> m_destination;
};

// The card of the Configuration section: the Export and Import rows.
QWidget* configurationBackupSection(SettingsView& view, ConfigurationBackupController& controller);
// The untitled section with the diagnostic log's Export row.
QWidget* diagnosticLogSection(SettingsView& view, ConfigurationBackupController& controller);

} // namespace quaymark
