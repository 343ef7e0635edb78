#pragma once

#include <QString>

#include <functional>

namespace quaymark {

// One button of the drawer's hover action bar; the action runs on the main thread.
struct ApplicationDrawerHoverAction {
    QString id;
    QString systemName; // line icon name
    QString help;       // the button's tooltip
    bool isDestructive = false;
    std::function<void()> action;
};

} // namespace quaymark
