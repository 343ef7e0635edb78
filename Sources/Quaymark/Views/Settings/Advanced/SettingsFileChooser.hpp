#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace quaymark {

// What the settings window asks a file dialog for.
struct SettingsFileChoice {
    enum class Kind { save, open };
    Kind kind = Kind::save;
    QString title;
    QString suggestedName; // the name field of a save dialog
    QString defaultSuffix; // added to a typed name without one
    QStringList nameFilters;
    QWidget* window = nullptr; // the dialog shows on this window's screen (null: the interaction screen)
    QString directory;         // the folder it opens in; empty: the user's home folder
};

// Answers the chosen file's path, or none when the user cancelled.
using SettingsFileChooser = std::function<QCoro::Task<std::optional<QString>>(SettingsFileChoice choice)>;

// The file dialog, centred on the window's screen and shown without blocking the event loop.
SettingsFileChooser fileDialogChooser();
// The dialog that chooser shows for a choice, not yet shown (the caller owns it).
QFileDialog* makeSettingsFileDialog(const SettingsFileChoice& choice);

} // namespace quaymark
