#include "App/QuickSwitches/KeepAwakeWiring.hpp"

#include "Services/QuickSwitches/KeyboardScreenCleanModeService.hpp"
#include "Services/QuickSwitches/ScreenAwakeService.hpp"
#include "Views/QuickSwitches/KeyboardScreenCleanModeDialogs.hpp"
#include "Views/QuickSwitches/KeyboardScreenCleanModeSession.hpp"

#include <QGuiApplication>

namespace quaymark {

KeepAwakeWiring::Installed KeepAwakeWiring::install(const platform::Platform& platform, QObject* owner,
                                                    std::function<const QWidget*()> confirmationOwner)
{
    Installed installed;
    installed.keepAwake = new ScreenAwakeService(PowerAssertionSession::over(platform.powerAssertions), nullptr, owner);
    ScreenAwakeService::installShared(installed.keepAwake);

    KeyboardScreenCleanModeService::Dependencies dependencies;
    const std::shared_ptr<platform::Accessibility> accessibility = platform.accessibility;
    // The X server lets any client of the session take the keyboard; elsewhere the desktop's
    // own trust decides.
    dependencies.isAccessibilityTrusted = [accessibility] {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            return true;
        return accessibility && accessibility->isProcessTrusted();
    };
    dependencies.requestAccessibility = [accessibility] { return accessibility && accessibility->promptForTrust(); };
    dependencies.confirmStart = [confirmationOwner] {
        return KeyboardScreenCleanModeDialogs::confirmStart(confirmationOwner ? confirmationOwner() : nullptr);
    };
    KeyboardScreenCleanModeSession::Inputs inputs{platform.keyboardCapture, platform.powerAssertions, platform.sessionEvents, {}};
    dependencies.makeSession = [inputs](std::function<void()> onEnd) { return makeKeyboardScreenCleanModeSession(std::move(onEnd), inputs); };
    installed.cleanMode = new KeyboardScreenCleanModeService(std::move(dependencies), nullptr, owner);
    KeyboardScreenCleanModeService::installShared(installed.cleanMode);
    return installed;
}

void KeepAwakeWiring::applicationWillTerminate()
{
    if (ScreenAwakeService* keepAwake = ScreenAwakeService::shared())
        keepAwake->applicationWillTerminate();
    if (KeyboardScreenCleanModeService* cleanMode = KeyboardScreenCleanModeService::shared())
        if (cleanMode->isEnabled())
            cleanMode->turnOff();
}

} // namespace quaymark
