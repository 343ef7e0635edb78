#include "Views/Settings/Advanced/SettingsFileChooser.hpp"

#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace quaymark {

QFileDialog* makeSettingsFileDialog(const SettingsFileChoice& choice)
{
    auto* dialog = new QFileDialog(nullptr, choice.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setNameFilters(choice.nameFilters);
    // Never the folder the program happened to be started in.
    dialog->setDirectory(choice.directory.isEmpty() ? QDir::homePath() : choice.directory);
    if (choice.kind == SettingsFileChoice::Kind::save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(choice.suggestedName);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    if (!choice.defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(choice.defaultSuffix);
    return dialog;
}

namespace {

QCoro::Task<std::optional<QString>> chooseWithDialog(SettingsFileChoice choice)
{
    QFileDialog* dialog = makeSettingsFileDialog(choice);
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> answered = promise->future();
    promise->start();
    const std::optional<QuaymarkDisplay> display =
        choice.window ? QuaymarkWindowStyle::displayOf(choice.window->window()) : std::nullopt;
    QuaymarkWindowStyle::begin(dialog, display, [promise](int result) {
        promise->addResult(result);
        promise->finish();
    });
    const int result = co_await answered;
    std::optional<QString> chosen;
    if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    dialog->deleteLater();
    co_return chosen;
}

} // namespace

SettingsFileChooser fileDialogChooser()
{
    return [](SettingsFileChoice choice) { return chooseWithDialog(std::move(choice)); };
}

} // namespace quaymark
