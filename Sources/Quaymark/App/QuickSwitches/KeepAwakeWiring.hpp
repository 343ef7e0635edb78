#pragma once

#include "Platform/Platform.hpp"

#include <QObject>

#include <functional>

class QWidget;

namespace quaymark {

class KeyboardScreenCleanModeService;
class ScreenAwakeService;

// Keep-awake and the cleaning mode over the program's platform, made at launch and installed as
// the process-wide services the quick switches turn on and off.
class KeepAwakeWiring {
public:
    struct Installed {
        ScreenAwakeService* keepAwake = nullptr;
        KeyboardScreenCleanModeService* cleanMode = nullptr;
    };

    // Both services, owned by `owner`, installed as the shared ones. The cleaning mode's
    // confirmation stays in front of `confirmationOwner`'s window (the settings drawer's).
    static Installed install(const platform::Platform& platform, QObject* owner,
                             std::function<const QWidget*()> confirmationOwner = {});
    // The program ends: keep-awake drops its assertions, the cleaning mode ends.
    static void applicationWillTerminate();
};

} // namespace quaymark
