#pragma once

#include "App/Panel/PanelWindows.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/PanelControllerState.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Support/HoverDiagnostics.hpp"
#include "Views/Panel/DockPanel.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark::panel_test {

// The central state as the panel sees it: settings and a record of the calls.
class RecordingPanelState final : public PanelControllerState {
public:
    AppSettings current;
    int browserAccessRefreshes = 0;
    QList<bool> contentRefreshes; // the badge flag of each
    int shortcutTargetClears = 0;
    PanelController* panel = nullptr;

    const AppSettings& settings() const override { return current; }
    void setPinnedScreenID(std::optional<quint32> id) override
    {
        current.pinnedScreenID = id;
        if (panel) {
            panel->updateFrame();
            panel->synchronizePinnedMode();
        }
    }
    void refreshBrowserProgramAccess() override { ++browserAccessRefreshes; }
    void refreshPanelContent(bool badges) override { contentRefreshes.append(badges); }
    void clearBrowserTabShortcutTarget() override { ++shortcutTargetClears; }
    bool hasTabSelection = false;
    QList<BrowserTabShortcutAction> tabShortcuts;
    bool hasBrowserTabShortcutSelection() const override { return hasTabSelection; }
    void performPanelBrowserTabShortcut(BrowserTabShortcutAction action) override { tabShortcuts.append(action); }
};

inline platform::SimulatedDisplay display(quint32 id, QRectF frame, QRectF visible, bool primary)
{
    platform::SimulatedDisplay d;
    d.display.id = id;
    d.display.name = QStringLiteral("Display %1").arg(id);
    d.display.frame = frame;
    d.display.visibleFrame = visible;
    d.display.isPrimary = primary;
    return d;
}

// Two displays side by side: the primary 1440 x 900 (menu bar 25 at the top), a second 1920 x
// 1080 to its right (no menu bar).
inline constexpr quint32 kPrimaryID = 1;
inline constexpr quint32 kSecondID = 2;
inline const QRectF kPrimaryFrame{0, 0, 1440, 900};
inline const QRectF kPrimaryVisible{0, 0, 1440, 875};
inline const QRectF kSecondFrame{1440, 0, 1920, 1080};
inline const QRectF kSecondVisible{1440, 0, 1920, 1080};

class PanelFixture : public ::testing::Test {
protected:
    PanelFixture()
    {
        HoverDiagnostics::install(&trace);
        desktop->setDisplays({display(kPrimaryID, kPrimaryFrame, kPrimaryVisible, true),
                              display(kSecondID, kSecondFrame, kSecondVisible, false)});
        desktop->movePointer({700, 450});
        controller = std::make_unique<PanelController>(desktop->displays(), scheduler, PanelWindows::mainPanel(),
                                                       notifications);
        state.panel = controller.get();
        notifications.observe(PanelController::didShowNotification, &context, [this](const Notification&) { ++didShow; });
        notifications.observe(PanelController::didHideNotification, &context, [this](const Notification&) { ++didHide; });
    }
    ~PanelFixture() override
    {
        controller.reset();
        HoverDiagnostics::install(nullptr);
    }

    std::optional<platform::Display> screen(quint32 id) const
    {
        for (const auto& d : desktop->displays().displays())
            if (d.id == id)
                return d;
        return std::nullopt;
    }
    // The real window the controller built (none before the first configure).
    DockPanel* panelWindow() const { return dynamic_cast<DockPanel*>(controller->panel()); }
    // The panel's own frame, without the margins its shadow is painted into.
    QRectF windowFrame() const
    {
        return platform::ScreenGeometry::toAppKit(QRectF(panelWindow()->frame()), kPrimaryFrame);
    }

    QTemporaryDir folder;
    HoverDiagnosticsLog trace{folder.filePath(QStringLiteral("hover.log"))};
    std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
    ManualScheduler scheduler;
    NotificationCenter notifications;
    QObject context;
    RecordingPanelState state;
    std::unique_ptr<PanelController> controller;
    int didShow = 0;
    int didHide = 0;
};

} // namespace quaymark::panel_test
