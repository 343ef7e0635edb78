#include "Views/Apps/MenuBarBadgeService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Apps/NotificationBadgeService.hpp"
#include "Services/Apps/NotificationBadgeSourceWatch.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Views/QuaymarkMainMenu.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>

#include <cmath>

namespace quaymark {

namespace {

QList<MenuBarBadgeSignature> signatureOf(const QList<RunningAppInfo>& apps)
{
    QList<MenuBarBadgeSignature> signature;
    signature.reserve(apps.size());
    for (const auto& app : apps)
        signature.append({app.id, app.notificationBadgeCount, app.icon ? qint64(app.icon->cacheKey()) : 0});
    return signature;
}

} // namespace

MenuBarBadgeService::MenuBarBadgeService(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (!m_env.menu)
        m_env.menu = &QuaymarkMainMenu::shared();
}

MenuBarBadgeService::~MenuBarBadgeService()
{
    m_refreshTimer.cancel();
    if (m_statusItem)
        m_statusItem->hide();
}

void MenuBarBadgeService::start(AppState& state)
{
    if (m_isStarted)
        return;
    m_isStarted = true;
    m_state = &state;
    createStatusItem();
    observeMenuBarSettings();
    connect(&state, &AppState::runningAppsChanged, this, [this] {
        if (m_state)
            updateItems(m_state->runningApps());
    });
    syncMenuBarBadgeSetting(true);
    startRefreshTimer();
}

void MenuBarBadgeService::createStatusItem()
{
    if (m_statusView)
        return;
    m_statusView = std::make_unique<MenuBarBadgeView>(m_env.icons);
    m_mainMenu.reset(m_env.menu->make(false));
    m_mainMenu->setObjectName(autosaveName);
    connect(m_mainMenu.get(), &QMenu::aboutToShow, this, &MenuBarBadgeService::menuWillOpen);
    connect(m_mainMenu.get(), &QMenu::aboutToHide, this, &MenuBarBadgeService::menuDidClose);
    // The drawing follows the desktop's light or dark scheme.
    connect(&QuaymarkAppearance::shared(), &QuaymarkAppearance::changed, this, &MenuBarBadgeService::resizeStatusItem);

    if (m_env.createsTrayIcon) {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            QuaymarkDiagnostics::info(QStringLiteral("No system tray on this desktop: the menu-bar item is kept but not shown"));
        m_statusItem = std::make_unique<QSystemTrayIcon>();
        m_statusItem->setObjectName(autosaveName);
        m_statusItem->setToolTip(QuaymarkL10n::string("menuBar.statusItem.accessibility", "Quaymark"));
        // The tray host opens the context menu on a right click itself.
        m_statusItem->setContextMenu(m_mainMenu.get());
        connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, &MenuBarBadgeService::handleTrayActivation);
    }
    resizeStatusItem();
    // Without a window system (offscreen, minimal) no tray can ever appear: the item keeps its
    // state and picture only.
    const QString windowSystem = QGuiApplication::platformName();
    if (m_statusItem && windowSystem != QLatin1String("offscreen") && windowSystem != QLatin1String("minimal")) {
        m_statusItem->show();
        fitTrayWindowToStrip();
    }
}

void MenuBarBadgeService::resizeStatusItem()
{
    if (!m_statusView)
        return;
    m_drawnImage = m_statusView->render(1.0);
    ++m_redrawCount;
    if (!m_statusItem)
        return;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(m_drawnImage));
    // A sharper copy only where a screen has more pixels a point.
    const qreal ratio = std::ceil(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    if (ratio > 1.0)
        icon.addPixmap(QPixmap::fromImage(m_statusView->render(ratio)));
    m_statusItem->setIcon(icon);
    fitTrayWindowToStrip();
}

void MenuBarBadgeService::fitTrayWindowToStrip()
{
    // On X11 the icon lives in a small window of ours embedded in the tray, which paints the icon
    // scaled into it; hosts that size their slots by what the window asks for then give the strip
    // its full width.
    if (!m_statusItem || !m_statusView || !m_statusItem->isVisible())
        return;
    const QSize size = m_statusView->intrinsicContentSize().toSize();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != QLatin1String("QSystemTrayIconSys"))
            continue;
        window->setMinimumSize(size);
        window->resize(size.expandedTo(window->size().boundedTo(QSize(size.width(), window->height()))));
    }
}

void MenuBarBadgeService::observeMenuBarSettings()
{
    if (!m_env.configuration)
        return;
    // Every accepted change, whatever it changed; on the main thread.
    connect(m_env.configuration, &QuaymarkConfigurationStore::changed, this, [this] { syncMenuBarBadgeSetting(false); });
}

void MenuBarBadgeService::syncMenuBarBadgeSetting(bool force)
{
    const bool enabled = m_env.configuration
                             ? m_env.configuration->withConfiguration([](const QuaymarkConfiguration& c) { return c.menuBarBadgesEnabled; })
                             : true;
    if (!force && enabled == m_menuBarBadgesEnabled)
        return;
    m_menuBarBadgesEnabled = enabled;
    if (enabled) {
        updateItems(m_state ? m_state->runningApps() : QList<RunningAppInfo>());
        return;
    }
    m_displayedSignature.clear();
    if (m_statusView)
        m_statusView->setApps({});
    resizeStatusItem();
}

void MenuBarBadgeService::updateItems(const QList<RunningAppInfo>& apps)
{
    if (!m_menuBarBadgesEnabled || m_isShowingMenu)
        return;
    QList<RunningAppInfo> shown = MenuBarBadgeLayout::shownApps(apps);
    QList<MenuBarBadgeSignature> signature = signatureOf(shown);
    if (signature == m_displayedSignature)
        return;
    m_displayedSignature = std::move(signature);
    if (m_statusView)
        m_statusView->setApps(std::move(shown));
    resizeStatusItem();
}

void MenuBarBadgeService::startRefreshTimer()
{
    m_refreshTimer.cancel();
    m_sourceWatch.reset();
    m_refreshInterval = Duration(0);
    if (!m_env.scheduler || !m_env.hasBadgeSources)
        return;
    if (m_env.directBadgeReads && m_env.fileEvents && m_state && m_state->badgeService()) {
        auto watch = std::make_unique<NotificationBadgeSourceWatch>(m_env.statusLabels, m_env.fileEvents,
                                                                    m_state->badgeService()->notificationDatabasePath());
        if (watch->coversEverySource()) {
            // Nothing changes unannounced: no timer, each announcement is a firing.
            connect(watch.get(), &NotificationBadgeSourceWatch::changed, this, &MenuBarBadgeService::refreshTimerFired);
            // Full Disk Access opens or closes the database: the counts are read again with the new
            // state (not sampled again here: the store has just been told it).
            if (m_env.fullDiskAccess)
                connect(m_env.fullDiskAccess, &FullDiskAccessSnapshotStore::effectiveStateChanged, this,
                        &MenuBarBadgeService::readCountsAfterAccessChange);
            m_sourceWatch = std::move(watch);
            m_refreshInterval = Duration(0);
            return;
        }
    }
    m_refreshInterval = m_env.directBadgeReads ? directReadInterval : toolReadInterval;
    m_refreshTimer = ScheduledTask(m_env.scheduler,
                                   m_env.scheduler->every(m_refreshInterval, this, [this] { refreshTimerFired(); }));
}

bool MenuBarBadgeService::shouldRefreshWhileBadgesOff() const
{
    // The settings window's preview shows the counts while the panel is up.
    const PanelController* panel = m_env.panel.data();
    return panel && !panel->displayReasons().isEmpty() && panel->panel() && panel->panel()->isOnScreen();
}

void MenuBarBadgeService::refreshTimerFired()
{
    if (!m_state)
        return;
    if (m_menuBarBadgesEnabled || shouldRefreshWhileBadgesOff())
        refreshBadges();
}

void MenuBarBadgeService::refreshBadges()
{
    if (!m_state || !m_env.scheduler)
        return;
    const Duration now = m_env.scheduler->clock().monotonic();
    if (!m_lastFullBadgeRefreshAt || now - *m_lastFullBadgeRefreshAt >= fullRefreshInterval) {
        m_lastFullBadgeRefreshAt = now;
        runFullBadgeRefresh();
        return;
    }
    checkBadgesLightly();
}

void MenuBarBadgeService::runFullBadgeRefresh()
{
    if (!m_state)
        return;
    ++m_fullRefreshCount;
    // Samples Full Disk Access again, reads the counts and writes them into the running apps;
    // the new list reaches the item through runningAppsChanged.
    m_state->refreshBadgesForMenuBar();
}

void MenuBarBadgeService::readCountsAfterAccessChange()
{
    NotificationBadgeService* badges = m_state ? m_state->badgeService() : nullptr;
    if (!badges || !m_env.fullDiskAccess || !(m_menuBarBadgesEnabled || shouldRefreshWhileBadgesOff()))
        return;
    QPointer<AppState> state = m_state;
    badges->refresh(m_env.fullDiskAccess->snapshot(), [state] {
        if (state)
            state->applyMenuBarBadgeCounts();
    });
}

void MenuBarBadgeService::checkBadgesLightly()
{
    NotificationBadgeService* badges = m_state->badgeService();
    if (!badges)
        return;
    ++m_lightCheckCount;
    const FullDiskAccessSnapshot snapshot =
        m_env.fullDiskAccess ? m_env.fullDiskAccess->snapshot() : m_state->fullDiskAccessSnapshot();
    QPointer<MenuBarBadgeService> self(this);
    badges->refresh(snapshot, [self] {
        if (!self || !self->m_state)
            return;
        NotificationBadgeService* service = self->m_state->badgeService();
        if (!service)
            return;
        const auto& counts = service->badges();
        for (const RunningAppInfo& app : self->m_state->runningApps()) {
            const qint64 expected = app.bundleIdentifier ? counts.value(*app.bundleIdentifier, 0) : 0;
            if (app.notificationBadgeCount != expected) {
                self->runFullBadgeRefresh();
                return;
            }
        }
    });
}

void MenuBarBadgeService::handleTrayActivation(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: {
        Click click;
        click.modifiers = QGuiApplication::queryKeyboardModifiers();
        if (m_statusItem && m_statusView)
            click.point = MenuBarBadgeLayout::stripPoint(QCursor::pos(), m_statusItem->geometry(),
                                                         m_statusView->intrinsicContentSize());
        clickStatusItem(click);
        break;
    }
    case QSystemTrayIcon::Context:
        // The host shows the context menu; nothing more to do.
        break;
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}

void MenuBarBadgeService::clickStatusItem(const Click& click)
{
    if (m_isShowingMenu)
        return;
    if (click.kind != ClickKind::left || click.modifiers.testFlag(Qt::ControlModifier)) {
        showMainMenu();
        return;
    }
    if (!m_statusView)
        return;
    // Without a position the application under the pointer is unknown: the menu opens.
    const std::optional<QString> id = click.point ? m_statusView->appID(*click.point) : std::nullopt;
    if (id)
        activate(*id);
    else
        showMainMenu();
}

void MenuBarBadgeService::showMainMenu()
{
    if (m_isShowingMenu || !m_mainMenu)
        return;
    QPoint at = QCursor::pos();
    if (m_statusItem && m_statusItem->geometry().isValid())
        at = m_statusItem->geometry().bottomLeft();
    m_mainMenu->popup(at);
}

void MenuBarBadgeService::menuWillOpen()
{
    m_isShowingMenu = true;
}

void MenuBarBadgeService::menuDidClose()
{
    m_isShowingMenu = false;
    // Changes held back while the menu was open show now.
    updateItems(m_state ? m_state->runningApps() : QList<RunningAppInfo>());
}

void MenuBarBadgeService::activate(const QString& appID)
{
    if (!m_state)
        return;
    const auto& apps = m_state->runningApps();
    const auto found = std::find_if(apps.cbegin(), apps.cend(), [&](const RunningAppInfo& app) { return app.id == appID; });
    if (found == apps.cend())
        return;
    const RunningAppInfo app = *found;
    if (PanelController* panel = m_env.panel.data())
        panel->prepareForContentActivation();
    // Activates as the Dock does, then refreshes the list, its badges and the panel 0.35 s later.
    m_state->activateLikeDock(app);
}

} // namespace quaymark
