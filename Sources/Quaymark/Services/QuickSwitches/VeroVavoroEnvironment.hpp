#pragma once

#include "Services/QuickSwitches/VeroVavoroError.hpp"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class ScriptRunner;
class SystemSettings;
class DesktopAppearance;
} // namespace platform

class PermissionFlowCoordinator;
class QuaymarkRuntimeStore;

// A switch another service owns (keep awake, cleaning mode, reduced motion): whether it is on,
// and a change that ends with none or the error that prevented it. Main thread.
struct VeroVavoroSwitchSeam {
    std::function<bool()> isOn;
    std::function<QCoro::Task<std::optional<VeroVavoroError>>(bool on)> setOn;
    // Why the switch is unavailable while the seam is empty; empty: the general text.
    QString unavailableInfo;

    explicit operator bool() const { return isOn && setOn; }
};

// What the quick switches read and change through. Handed to every read and change; the
// program's wiring fills it, tests their own.
struct VeroVavoroEnvironment {
    // Scripts of System Events and the volume commands (the simulated desktop answers them).
    std::shared_ptr<platform::ScriptRunner> scriptRunner;
    // The desktop's own switches (dark mode, night light, hidden files, mute, microphone); none:
    // those switches go through preferences and scripts.
    std::shared_ptr<platform::SystemSettings> systemSettings;
    // Told of the light or dark the Dark Mode switch wrote to the desktop's settings; none: not told.
    std::shared_ptr<platform::DesktopAppearance> desktopAppearance;
    // The user's own desktop: its settings serve the desktop icons, Dock and menu bar hiding and
    // background sounds too (unavailable where it has none); false: the simulated preferences.
    bool shellSwitchesFromDesktop = false;
    // The remembered microphone volume lives here; none: nothing is remembered.
    QuaymarkRuntimeStore* runtimeStore = nullptr;
    // Guidance for a missing automation or Accessibility permission; none: actions run at once.
    QPointer<PermissionFlowCoordinator> permissionFlow;
    // Restarts a process by name after its preferences changed (the file manager); none: skipped.
    std::function<void(const QString& processName)> restartProcess;

    // The owners of keep awake, cleaning mode and reduced motion; empty: the switch is unavailable.
    VeroVavoroSwitchSeam keepScreenAwake;
    VeroVavoroSwitchSeam cleanMode;
    VeroVavoroSwitchSeam reduceSystemMotion;

    // The Dock's own auto-hide call; none: the System Events script (which needs automation).
    std::function<void(bool on)> dockAutoHideSetter;
    // Whether the program hides the system Dock now, and the restore of it (true when restored);
    // none: the Dock is never hidden by the program.
    std::function<bool()> isSystemDockDisabled;
    std::function<bool()> restoreSystemDock;
};

} // namespace quaymark
