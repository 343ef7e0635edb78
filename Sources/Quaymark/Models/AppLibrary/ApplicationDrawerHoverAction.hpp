#pragma once

#include <QString>

#include <functional>

namespace quaymark {

// One button of the drawer's hover action bar; `action` runs on the main thread.
struct ApplicationDrawerHoverAction {
    QString id;
    QString systemName; // symbol name
    QString help;       // tooltip text
    bool isDestructive = false;
    std::function<void()> action;
};

} // namespace quaymark
