#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/WindowLayout/WindowLayout.hpp"
#include "Platform/Workspace/Display.hpp"
#include "Platform/Workspace/EventMonitor.hpp"
#include "Platform/Workspace/RunningApplication.hpp"
#include "Services/Apps/WindowFrameEngine.hpp"
#include "Models/WindowLayout/WindowLayoutPaletteModel.hpp"
#include "Services/WindowLayout/WindowLayoutSizeRecords.hpp"
#include "Services/WindowLayout/WindowLayoutSurfaces.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class PermissionFlowCoordinator;
class QuaymarkConfigurationStore;

namespace platform {
class Accessibility;
class Displays;
class HotKeys;
class Workspace;
} // namespace platform

// The window-layout palette end to end: the shortcut opens a palette on every display for the
// frontmost window; a pick moves that window on the frame engine's queue, then activates its
// application, records the layout and, for a half, offers to fill the other half. Escape, a click
// elsewhere or another application's activation dismiss what is shown. Late results of work
// started in the background carry `generation` back and are dropped when it moved on. Main thread.
class WindowLayoutController final : public QObject {
    Q_OBJECT
public:
    using SizeRecord = WindowLayoutSizeRecord;
    static constexpr Duration kTickInterval{16}; // 60 Hz, only while a palette or the pill shows
    static constexpr Duration kPillCountdown{4000};
    static constexpr int kRecentAppLimit = 12;
    static constexpr int kLaunchedWindowAttempts = 20;
    static constexpr quint16 kEscapeKeyCode = 53;

    struct Dependencies {
        std::shared_ptr<platform::Workspace> workspace;
        std::shared_ptr<platform::Displays> displays;
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<platform::HotKeys> hotKeys;
        // Presses and keys in other programs' windows; none: only the program's own are seen.
        std::vector<std::shared_ptr<platform::EventMonitor>> globalMonitors;
        std::optional<WindowFrameEngine> engine;
        QuaymarkConfigurationStore* configuration = nullptr;
        Scheduler* scheduler = nullptr;
        PermissionFlowCoordinator* permissionFlow = nullptr; // none: an untrusted process only beeps
        WindowLayoutPaletteSurface* palette = nullptr;
        WindowLayoutAssistSurface* assist = nullptr;
        // Where the frame engine's work runs; none: its serial queue.
        std::function<void(std::function<void()>)> runOnEngineQueue;
        // Runs `work` on the engine's queue after the delay (a launched window's next look).
        std::function<void(Duration delay, std::function<void()> work)> runOnEngineQueueAfter;
        std::function<void()> beep;
        std::function<void()> openSettings; // the Advanced page
        std::function<void(bool)> setMemoryEnabled;
        std::function<void(const platform::RunningApplication&, quint32 displayID, WindowLayout)> recordLayout;
        // The installed applications now, and a refresh when the last scan is old.
        std::function<QList<LaunchpadAppInfo>()> libraryApps;
        std::function<void()> refreshLibrary;
        // The program's own windows to arrange, in order (key window, then main); none: the
        // active window.
        std::function<QList<QWidget*>()> ownWindows;
        qint32 ownPid = 0; // 0: this process
    };

    explicit WindowLayoutController(Dependencies dependencies, QObject* parent = nullptr);
    ~WindowLayoutController() override;

    // The one controller the program made, if any.
    static WindowLayoutController* shared();

    // The panels, made after the controller (they draw from its model).
    void setPalette(WindowLayoutPaletteSurface* palette) { m_deps.palette = palette; }
    void setAssist(WindowLayoutAssistSurface* assist) { m_deps.assist = assist; }

    void start();
    void applySettings();
    void show();
    void dismiss();
    void apply(WindowLayout layout, quint32 displayID);
    void toggleKeepsSize();
    void present(std::optional<WindowFrameEngine::Target> target, const platform::RunningApplication& app, qint64 generation);
    void presentPalette(const platform::RunningApplication& app, std::optional<QSizeF> windowSize, bool canRestoreSize);

    // Sizes before a layout (restoring a window's size).
    void rememberOwnSize(quint32 windowID, const QSizeF& current, const QSizeF& applying);
    std::optional<QSizeF> restorableSize(quint32 windowID, const QSizeF& current) const;
    std::optional<QSizeF> restorableSize(const WindowFrameEngine::Target& target) const;
    void restoreSize();
    QWidget* ownWindowToArrange() const;
    void applyToOwnWindow(QWidget* window, WindowLayout layout, quint32 displayID);
    void restoreOwnWindow(QWidget* window);

    // The other half, after a half was placed.
    void offerAssist(const QList<qint32>& recentPIDs, qint32 placedPID, WindowLayout layout, quint32 displayID,
                     const QRectF& visibleFrame, const QRectF& primaryFrame, qint64 generation);
    ApplicationSearchAliases searchAliases() const;
    void fill(const WindowLayoutFillChoice& choice, WindowLayout layout, quint32 displayID, const QRectF& frame,
              const QRectF& primaryFrame);
    // The recent applications first (in order), then the other regular ones by name.
    static QList<platform::RunningApplication> fillCandidates(const QList<qint32>& recentPIDs,
                                                              const QList<platform::RunningApplication>& running,
                                                              qint32 placedPID, qint32 ownPid);

    void tick();
    void installEventMonitors(qint32 keepingActivePID);
    void removeEventMonitors();
    void startTicker();
    void stopTicker();

    qint64 generation() const { return m_generation; }
    WindowLayoutPaletteModel& model() { return m_model; }
    const std::optional<WindowFrameEngine::Target>& target() const { return m_target; }
    bool isTickerRunning() const { return m_ticker != 0; }
    bool hasEventMonitors() const { return m_monitorsInstalled; }
    const WindowLayoutSizeRecords& sizeRecords() const { return m_sizeRecords; }

    static std::optional<WindowLayout> otherHalf(WindowLayout layout);

Q_SIGNALS:
    // A layout reached the window (after the engine's move answered; `moved` its answer).
    void layoutApplied(qint32 pid, WindowLayout layout, bool moved);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runOnEngine(std::function<void()> work);
    void beep();
    std::optional<platform::Display> display(quint32 displayID) const;
    std::optional<platform::Display> primaryDisplay() const;
    QPointF pointer() const;
    bool isOverOwnPanels(const QPointF& point) const;
    static void focusWindow(platform::Accessibility* accessibility, const WindowFrameEngine::Target& target);
    qint32 ownPid() const;
    static void placeFill(QPointer<WindowLayoutController> self, const WindowFrameEngine& engine,
                          platform::Accessibility* accessibility, const WindowFrameEngine::Target& target,
                          const platform::RunningApplication& app, WindowLayout layout, quint32 displayID, const QRectF& frame,
                          const QRectF& primaryFrame);
    void lookForWindow(qint32 pid, int attempts, std::function<void(WindowFrameEngine::Target)> body);

    Dependencies m_deps;
    WindowLayoutPaletteModel m_model;
    std::optional<WindowFrameEngine::Target> m_target;
    std::optional<platform::RunningApplication> m_targetApp;
    QPointer<QWidget> m_ownWindow;
    std::vector<std::pair<platform::EventMonitor*, platform::EventMonitor::Token>> m_globalTokens;
    bool m_monitorsInstalled = false;
    qint32 m_keptPID = 0;
    QMetaObject::Connection m_activationObserver;
    qint64 m_generation = 0;
    bool m_didStart = false;
    bool m_enabled = false;
    WindowLayoutSizeRecords m_sizeRecords;
    Scheduler::TaskId m_ticker = 0;
    std::optional<QPointF> m_lastMouse;
    std::optional<quint32> m_lastHoverDisplayID;
};

} // namespace quaymark
