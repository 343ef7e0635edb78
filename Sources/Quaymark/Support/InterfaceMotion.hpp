#pragma once

#include "Foundation/Clock.hpp"

#include <QEasingCurve>

#include <functional>

namespace quaymark {

class QuaymarkConfigurationStore;

// Whether the small interface animations (hover and state changes of the settings controls and
// drawer buttons) run. The program installs a policy that reads the configuration's panel
// animation switch and the desktop's reduce-motion setting; it is asked at the moment of each
// change, so a changed setting applies to the next change without rebuilding any view.
class InterfaceMotion {
public:
    InterfaceMotion() = delete;

    static constexpr Duration duration = seconds(0.14);
    static QEasingCurve curve() { return QEasingCurve(QEasingCurve::OutCubic); }

    static bool animationsAllowed();
    // An empty policy restores the default, which allows animations.
    static void setPolicy(std::function<bool()> policy);

    // The program's policy: the configuration's panel animation switch, read under the store's
    // lock at each change, and the desktop's reduce-motion setting.
    static std::function<bool()> configurationPolicy(const QuaymarkConfigurationStore& store,
                                                     std::function<bool()> reduceMotion);
};

} // namespace quaymark
