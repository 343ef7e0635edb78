#pragma once

#include "Models/AutoQuit/AutoQuitChoice.hpp"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// One row of an application's auto-quit submenu.
struct AutoQuitMenuOption {
    QString title;
    bool isOn = false;          // drawn with a check mark
    bool startsSection = false; // a separator goes before it
    std::function<void()> apply; // runs on the main thread; does nothing once the state is gone
};

// An application's auto-quit submenu: its title, an optional note under it and its rows.
struct AutoQuitMenu {
    QString title;
    std::optional<QString> note;
    QList<AutoQuitMenuOption> options;
};

namespace AutoQuitChoices {

// "Off", "Unused for 10 Minutes", ... "Unused for 24 Hours".
QString title(AutoQuitChoice choice);
// The label of a per-application menu: "Don't Auto Quit" for off, else the title.
QString perAppTitle(AutoQuitChoice choice);
// The settings' label: "Auto Quit: Off", else "Auto Quit: " and the title.
QString settingsTitle(AutoQuitChoice choice);

} // namespace AutoQuitChoices

} // namespace quaymark
