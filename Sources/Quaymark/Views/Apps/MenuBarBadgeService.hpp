#pragma once

#include "Foundation/Scheduler.hpp"
#include "Support/Apps/MenuBarBadgeView.hpp"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

class QMenu;

namespace quaymark {

namespace platform {
class FileEvents;
class StatusLabels;
} // namespace platform

class AppState;
class FullDiskAccessSnapshotStore;
class NotificationBadgeSourceWatch;
class PanelController;
class QuaymarkConfigurationStore;
class QuaymarkMainMenu;

// What one shown application looks like in the item; the item is redrawn only when the list of
// these changes.
struct MenuBarBadgeSignature {
    QString id;
    int badgeCount = 0;
    qint64 iconSignature = 0; // the icon object's identity, 0 without an icon
    bool operator==(const MenuBarBadgeSignature&) const = default;
};

// The program's one status item: a tray icon showing the program's glyph and, while the badge
// option is on, an icon and count per running application with a Dock badge; its context menu is
// the program menu. Where every source of the counts announces its changes (labels read directly
// and announced, the notification database's folder watched), each announcement reads the counts;
// elsewhere a repeating timer (0.5 s with direct badge reads, else 10 s) does; where the desktop
// keeps no badges, nothing reads them. A full refresh (Full
// Disk Access sampled again, counts written into the central state) runs when 10 s have passed
// since the last one and as soon as a read differs.
//
// A left click on an application's icon activates it; a click elsewhere, a right click or a
// Ctrl-click opens the menu. Tray hosts report no click position: where the host tells where the
// icon is, the pointer position is mapped onto the drawn strip; where it does not, a left click
// opens the menu. Main thread only.
class MenuBarBadgeService final : public QObject {
    Q_OBJECT
public:
    static inline const QString autosaveName = QStringLiteral("Quaymark.mainMenu");
    static constexpr Duration directReadInterval = Duration(500);
    static constexpr Duration toolReadInterval = seconds(10);
    static constexpr Duration fullRefreshInterval = seconds(10);

    struct Environment {
        Scheduler* scheduler = nullptr;
        QuaymarkConfigurationStore* configuration = nullptr;
        FullDiskAccessSnapshotStore* fullDiskAccess = nullptr;
        QPointer<PanelController> panel;
        QuaymarkMainMenu* menu = nullptr; // the shared one when empty
        // Whether badge labels are read directly (not through the command-line tool).
        bool directBadgeReads = false;
        // Whether the desktop keeps badges at all: without any (the user's own desktop without
        // status labels) nothing is read, and no timer runs.
        bool hasBadgeSources = true;
        // The sources whose change announcements take the timer's place (none: the timer runs).
        std::shared_ptr<platform::StatusLabels> statusLabels;
        std::shared_ptr<platform::FileEvents> fileEvents;
        MenuBarBadgeView::IconProvider icons; // the shared resolver when empty
        // Tests and bare hosts keep the item's state without a tray icon.
        bool createsTrayIcon = true;
    };

    enum class ClickKind { left, right, key };
    struct Click {
        ClickKind kind = ClickKind::left;
        Qt::KeyboardModifiers modifiers;
        // Where on the strip (points); none when the position is not known.
        std::optional<QPointF> point;
    };

    explicit MenuBarBadgeService(Environment environment, QObject* parent = nullptr);
    ~MenuBarBadgeService() override;

    // Once, after the central state started.
    void start(AppState& state);

    void clickStatusItem(const Click& click);
    // The tray's report of a click; the position comes from the pointer and the icon's geometry.
    void handleTrayActivation(QSystemTrayIcon::ActivationReason reason);
    void menuWillOpen();
    void menuDidClose();

    QSystemTrayIcon* statusItem() const { return m_statusItem.get(); }
    const MenuBarBadgeView* statusView() const { return m_statusView.get(); }
    QMenu* mainMenu() const { return m_mainMenu.get(); }
    // The picture the item shows now (the strip at 1x).
    const QImage& drawnImage() const { return m_drawnImage; }
    int redrawCount() const { return m_redrawCount; }
    const QList<MenuBarBadgeSignature>& displayedSignature() const { return m_displayedSignature; }
    bool isShowingMenu() const { return m_isShowingMenu; }
    bool menuBarBadgesEnabled() const { return m_menuBarBadgesEnabled; }
    bool isStarted() const { return m_isStarted; }
    // Zero when the counts follow change announcements instead of a timer.
    Duration refreshInterval() const { return m_refreshInterval; }
    bool followsChangeAnnouncements() const { return m_sourceWatch != nullptr; }
    bool isRefreshTimerRunning() const { return m_refreshTimer.isPending(); }
    std::optional<Duration> lastFullBadgeRefreshAt() const { return m_lastFullBadgeRefreshAt; }
    int fullRefreshCount() const { return m_fullRefreshCount; }
    int lightCheckCount() const { return m_lightCheckCount; }

    // One firing of the refresh timer (the benchmark drives it directly).
    void refreshTimerFired();

private:
    void createStatusItem();
    void observeMenuBarSettings();
    void updateItems(const QList<RunningAppInfo>& apps);
    void syncMenuBarBadgeSetting(bool force);
    void startRefreshTimer();
    void resizeStatusItem();
    void fitTrayWindowToStrip();
    void showMainMenu();
    void activate(const QString& appID);
    void refreshBadges();
    void runFullBadgeRefresh();
    void checkBadgesLightly();
    void readCountsAfterAccessChange();
    bool shouldRefreshWhileBadgesOff() const;

    Environment m_env;
    QPointer<AppState> m_state;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<MenuBarBadgeView> m_statusView;
    std::unique_ptr<QMenu> m_mainMenu;
    QImage m_drawnImage;
    int m_redrawCount = 0;
    QList<MenuBarBadgeSignature> m_displayedSignature;
    ScheduledTask m_refreshTimer;
    Duration m_refreshInterval{0};
    std::unique_ptr<NotificationBadgeSourceWatch> m_sourceWatch;
    // Monotonic time of the last full refresh; none before the first, so the first is full.
    std::optional<Duration> m_lastFullBadgeRefreshAt;
    bool m_menuBarBadgesEnabled = true;
    bool m_isShowingMenu = false;
    bool m_isStarted = false;
    int m_fullRefreshCount = 0;
    int m_lightCheckCount = 0;
};

} // namespace quaymark
