// The configuration import's confirmation is the settings view's own alert: Cancel drops the
// waiting file and changes nothing, "Replace and Restart" imports and restarts, and a second
// alert over it drops the import.
#include "Quaymark/Views/Settings/SettingsViewFixture.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkConfigurationCodec.hpp"
#include "Views/Settings/Advanced/ConfigurationBackupController.hpp"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QSignalSpy>

namespace quaymark::settings_view_test {
namespace {

struct ConfigurationImportAlert : SettingsViewFixture {
    ConfigurationBackupController* backup = nullptr;
    QString file;
    int restarts = 0;

    void SetUp() override
    {
        SettingsViewFixture::SetUp();
        QuaymarkConfigurationDocument document = QuaymarkConfigurationCodec::defaultDocument();
        document.configuration.appearance.panelFontSize = 31;
        file = folder.filePath(QStringLiteral("backup.quaymarkconfig"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QuaymarkConfigurationCodec::encode(document).value());
        out.close();
        makeView();
        ConfigurationBackupController::Hooks hooks;
        hooks.store = &configuration;
        hooks.chooseFile = [this](SettingsFileChoice) -> QCoro::Task<std::optional<QString>> {
            // A local copy: GCC 12 moves from a member named by co_return.
            std::optional<QString> path = file;
            co_return path;
        };
        hooks.restart = [this] {
            ++restarts;
            return true;
        };
        backup = new ConfigurationBackupController(*view, std::move(hooks));
    }
    // Chooses the file and waits for its check: the alert is then up.
    QMessageBox* chooseAndWaitForAlert()
    {
        QSignalSpy ended(backup, &ConfigurationBackupController::operationEnded);
        backup->chooseConfigurationToImport();
        for (int i = 0; i < 1000 && ended.isEmpty(); ++i) {
            QCoreApplication::processEvents();
            SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(ended.isEmpty());
        return view->presentedAlert();
    }
    QAbstractButton* button(QMessageBox* alert, const QString& title)
    {
        for (QAbstractButton* b : alert->buttons())
            if (b->text() == title)
                return b;
        return nullptr;
    }
};

TEST_F(ConfigurationImportAlert, CancelKeepsTheConfigurationAndReplaceImportsAndRestarts)
{
    const double before = configuration.configuration().appearance.panelFontSize;
    const struct {
        const char* button;
        double fontSize;
        int restarts;
    } answers[] = {
        {"Cancel", before, 0},
        {"Replace and Restart", 31, 1},
    };
    for (const auto& answer : answers) {
        QMessageBox* alert = chooseAndWaitForAlert();
        ASSERT_NE(alert, nullptr) << answer.button;
        EXPECT_EQ(alert->text(), QStringLiteral("Replace Quaymark configuration?"));
        EXPECT_TRUE(view->local().showsConfigurationImportConfirmation);
        ASSERT_TRUE(view->local().pendingConfigurationImportURL.has_value());
        QAbstractButton* chosen = button(alert, QString::fromLatin1(answer.button));
        ASSERT_NE(chosen, nullptr) << answer.button;
        chosen->click();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(view->presentedAlert(), nullptr) << answer.button;
        EXPECT_FALSE(view->local().showsConfigurationImportConfirmation) << answer.button;
        EXPECT_FALSE(view->local().pendingConfigurationImportURL.has_value()) << answer.button;
        EXPECT_EQ(configuration.configuration().appearance.panelFontSize, answer.fontSize) << answer.button;
        EXPECT_EQ(restarts, answer.restarts) << answer.button;
    }
    EXPECT_TRUE(view->local().isImportingConfiguration) << "the program is restarting";
}

TEST_F(ConfigurationImportAlert, AnotherAlertOverTheConfirmationDropsTheImport)
{
    const double before = configuration.configuration().appearance.panelFontSize;
    ASSERT_NE(chooseAndWaitForAlert(), nullptr);
    view->presentAlert(QStringLiteral("Other"), QStringLiteral("Something else"),
                       {SettingsAlertButton{QStringLiteral("OK"), SettingsAlertButton::Role::cancel, {}}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->local().pendingConfigurationImportURL.has_value());
    EXPECT_FALSE(view->local().showsConfigurationImportConfirmation);
    EXPECT_EQ(configuration.configuration().appearance.panelFontSize, before);
    EXPECT_EQ(restarts, 0);
}

TEST(SettingsFileDialog, OpensInTheHomeFolderWhateverFolderTheProgramRunsIn)
{
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    for (const SettingsFileChoice::Kind kind : {SettingsFileChoice::Kind::save, SettingsFileChoice::Kind::open}) {
        SettingsFileChoice choice;
        choice.kind = kind;
        choice.suggestedName = QStringLiteral("Quaymark-Configuration.quaymarkconfig");
        std::unique_ptr<QFileDialog> dialog(makeSettingsFileDialog(choice));
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(QDir::homePath()).absolutePath()) << int(kind);
        if (kind == SettingsFileChoice::Kind::save) {
            EXPECT_EQ(dialog->selectedFiles().value(0), QDir(QDir::homePath()).filePath(choice.suggestedName));
        }
    }
    QDir::setCurrent(before);
}

} // namespace
} // namespace quaymark::settings_view_test
