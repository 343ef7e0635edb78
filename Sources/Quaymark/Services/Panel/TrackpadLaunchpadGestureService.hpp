#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Workspace/Multitouch.hpp"
#include "Platform/Workspace/ShowDesktop.hpp"

#include <QList>
#include <QObject>
#include <QPointF>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quaymark {

class QuaymarkConfigurationStore;

// What the gestures do to the panel. Start-up wires them to the panel controller; each runs on
// the main thread, in a later turn of its loop than the frame that asked for it.
struct TrackpadGestureActions {
    // The top-centre tap: hides a shown panel, else shows it.
    std::function<void()> toggleMainPanel;
    // The pinch: the panel with the application drawer beside it.
    std::function<void()> showApplicationDrawer;
    // The spread after a gesture-opened drawer: that drawer and its panel presentation go away.
    std::function<void()> closeGestureApplicationDrawer;
};

// Turns trackpad contact frames into three gestures: a pinch of four or more fingers opens the
// application drawer, a spread of four or more shows the desktop, and a short one-finger tap at
// the top centre of the surface toggles the main panel. A pinch after a spread that showed the
// desktop shows it again (back), and a spread after a pinch whose drawer is still open closes that
// drawer. Frames arrive on the device's thread; the listener is driven from the main thread.
class TrackpadLaunchpadGestureService final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        platform::Multitouch* multitouch = nullptr;
        platform::ShowDesktop* showDesktop = nullptr;
        Scheduler* scheduler = nullptr;
        QuaymarkConfigurationStore* configuration = nullptr;
        NotificationCenter* notifications = nullptr; // nullptr: the shared one
    };

    static constexpr int minimumFingerCount = 4;
    static constexpr int maximumContactCount = 11;
    static constexpr double triggerRadiusRatio = 0.72;
    static constexpr double showDesktopRadiusRatio = 1.28;
    static constexpr double minimumRadiusDrop = 0.035;
    static constexpr double minimumRadiusExpansion = 0.035;
    static constexpr double minimumStartRadius = 0.06;
    static constexpr double maximumShowDesktopStartRadius = 0.5;
    static constexpr Duration triggerCooldown = Duration(900);
    static constexpr Duration topCenterToggleCooldown = Duration(300);
    static constexpr double topCenterXMinimum = 0.42;
    static constexpr double topCenterXMaximum = 0.58;
    static constexpr double topCenterYThreshold = 0.96;
    static constexpr Duration topCenterTapMaximumDuration = Duration(1500);
    static constexpr double topCenterTapMaximumTravel = 0.07;
    static constexpr Duration topCenterTapReleaseGrace = Duration(140);
    static constexpr Duration contactDiagnosticInterval = Duration(2000);
    static constexpr Duration deviceStopDelay = Duration(80);

    explicit TrackpadLaunchpadGestureService(Environment environment, QObject* parent = nullptr);
    // Unregisters from every device and stops them at once.
    ~TrackpadLaunchpadGestureService() override;

    // The process-wide service once start-up installed one; nullptr before.
    static TrackpadLaunchpadGestureService* shared();
    static void installShared(TrackpadLaunchpadGestureService* service);

    void setActions(TrackpadGestureActions actions);

    // Main thread. Reads both gesture options and starts or stops the listener.
    void applyGestureSettings();
    // Main thread. Re-applies the options after every configuration change; installed once.
    void installDefaultsObserverIfNeeded();
    void startListeningIfNeeded();
    void stopListening();

    // The gesture-opened application drawer's session ended elsewhere. Any thread.
    void clearApplicationDrawerGestureFlag();

    bool isListening() const;
    bool isTopCenterTapEnabled() const;
    bool hasShownDesktopFromGesture() const;
    bool hasOpenedApplicationDrawerFromGesture() const;

    // The mean distance of the points from their centroid; NaN for no points.
    static double averageRadius(const QList<QPointF>& points);

private:
    struct GestureState {
        int fingerCount = 0;
        double startRadius = 0;
    };
    struct TopCenterTapState {
        qint32 identifier = 0;
        Duration startedAt{};
        QPointF startPoint;
    };
    // What one deferred device stop needs; the bridge stays loaded until the stop ran.
    struct StopBatch {
        std::shared_ptr<platform::MultitouchBridge> bridge;
        QList<platform::MultitouchDevice> devices;
    };

    // Any thread: the contact callback.
    void handleContactFrame(const platform::MultitouchFrame& frame);
    void updateGesture(int fingerCount, double radius);
    bool updateTopCenterTap(const platform::MultitouchFrame& frame);
    bool finishTopCenterTapIfNeeded(std::optional<quint64> generation, const QString& reason);
    void scheduleSyntheticTopCenterRelease(quint64 generation);
    void cancelSyntheticTopCenterReleaseLocked();
    void resetTopCenterTap();
    void logContactFrameIfNeeded(const platform::MultitouchFrame& frame);
    void triggerMainPanelFromTrackpad();
    void showDesktop();
    // Runs `work` on the main thread: at once when called there, else in its next turn.
    void onOwnerThread(std::function<void()> work);
    // Always in a later turn of the main loop.
    void later(std::function<void()> work);
    Duration now() const;
    static QList<platform::MultitouchDevice> devices(const QList<platform::MultitouchDevice>& list);

    Environment m_environment;
    NotificationCenter& m_notifications;
    TrackpadGestureActions m_actions;

    mutable std::mutex m_lock;
    std::shared_ptr<platform::MultitouchBridge> m_bridge;
    QList<platform::MultitouchDevice> m_deviceList;
    QList<platform::MultitouchDevice> m_startedDevices;
    std::optional<NotificationCenter::ObserverId> m_defaultsObserver;
    bool m_isListening = false;
    bool m_isTopCenterTapEnabled = false;
    std::optional<GestureState> m_activeGesture;
    std::optional<TopCenterTapState> m_activeTopCenterTap;
    std::optional<qint32> m_completedTopCenterTouchIdentifier;
    quint64 m_topCenterTapGeneration = 0;
    std::optional<Duration> m_lastContactDiagnosticAt;
    std::optional<Duration> m_lastTriggerAt;
    std::optional<Duration> m_lastTopCenterTriggerAt;
    bool m_hasShownDesktopFromGesture = false;
    bool m_hasOpenedApplicationDrawerFromGesture = false;

    // Main thread only.
    ScheduledTask m_releaseTask;
};

} // namespace quaymark
