#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedApplicationBundles.hpp"

#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/EventMonitor.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Simulated/Workspace/SimulatedMouseEvents.hpp"
#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"
#include "Simulated/SimulatedNetworkConfigurationTool.hpp"
#include "Simulated/Media/SimulatedMediaRemote.hpp"
#include "Simulated/Media/SimulatedAudioActivity.hpp"
#include "Simulated/Workspace/SimulatedOpenCommand.hpp"
#include "Simulated/Accessibility/SimulatedStatusLabels.hpp"
#include "Simulated/SimulatedLoginItems.hpp"
#include "Simulated/SimulatedPermissions.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Simulated/SimulatedVolumes.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace quaymark::platform {

namespace {
using quaymark::platform::ax::kWindowCreated;
const QString kElementDestroyed = QStringLiteral("AXUIElementDestroyed");
using quaymark::platform::ax::kWindowMoved;
using quaymark::platform::ax::kWindowResized;
using quaymark::platform::ax::kTitleChanged;
using quaymark::platform::ax::kFocusedWindowChanged;
using quaymark::platform::ax::kMainWindowChanged;
using quaymark::platform::ax::kApplicationActivated;
using quaymark::platform::ax::kApplicationDeactivated;
using quaymark::platform::ax::kApplicationHidden;
using quaymark::platform::ax::kApplicationShown;
using quaymark::platform::ax::kWindowMiniaturized;
using quaymark::platform::ax::kWindowDeminiaturized;
using quaymark::platform::ax::kValueChanged;
using quaymark::platform::ax::kCreated;

// Drawn icons keep the usual application-icon grid: the artwork takes 824 of 1024 units of the
// canvas, centred, with corners of 185 units.
constexpr int iconSize = 128;
constexpr double iconArtworkShare = 824.0 / 1024;
constexpr double iconCornerShare = 185.0 / 824;
constexpr qint32 firstLaunchPid = 2000;
} // namespace

SimulatedDesktop::SimulatedDesktop(SimulatedDesktopState state, const Clock& clock)
    : m_state(std::move(state))
    , m_clock(clock)
    , m_workspace(std::make_unique<SimulatedWorkspace>(*this))
    , m_windowServer(std::make_unique<SimulatedWindowServer>(*this))
    , m_displays(std::make_unique<SimulatedDisplays>(*this))
    , m_accessibility(std::make_unique<SimulatedAccessibility>(*this))
    , m_scriptRunner(std::make_unique<SimulatedScriptRunner>(*this))
    , m_loginItems(std::make_unique<SimulatedLoginItems>(*this))
    , m_permissions(std::make_unique<SimulatedPermissions>(*this))
    , m_keyEvents(std::make_unique<SimulatedKeyEvents>(*this))
    , m_mouseEvents(std::make_unique<SimulatedMouseEvents>(*this))
    , m_tabStrip(std::make_unique<SimulatedTabStripActions>(*this))
    , m_statusLabels(std::make_unique<SimulatedStatusLabels>())
    , m_networkConfiguration(std::make_unique<SimulatedNetworkConfigurationTool>())
    , m_mediaRemote(std::make_unique<SimulatedMediaRemote>(clock))
    , m_volumes(std::make_unique<SimulatedVolumes>(*this))
    , m_eventMonitor(std::make_unique<SimulatedEventMonitor>())
    , m_browserBehavior(std::make_unique<SimulatedBrowserBehavior>(*this))
    , m_openCommand(std::make_unique<SimulatedOpenCommand>(*this))
    , m_ownScheduler(std::make_unique<QtScheduler>(clock))
{
    m_statusLabels->sync(m_state);
    m_networkConfiguration->setServices(m_state.networkServices);
    m_mediaRemote->setSessions(m_state.mediaSessions);
    // Labels follow the processes: a launch or a quit changes which pids have one.
    connect(m_workspace.get(), &Workspace::applicationLaunched, this, [this] { m_statusLabels->sync(m_state); });
    connect(m_workspace.get(), &Workspace::applicationTerminated, this, [this] { m_statusLabels->sync(m_state); });
}

SimulatedDesktop::~SimulatedDesktop() = default;

std::expected<std::shared_ptr<SimulatedDesktop>, FixtureError> SimulatedDesktop::fromFile(const QString& path, const Clock& clock)
{
    auto state = DesktopFixture::loadFile(path);
    if (!state)
        return std::unexpected(state.error());
    return std::make_shared<SimulatedDesktop>(std::move(*state), clock);
}

std::expected<void, FixtureError> SimulatedDesktop::loadFixture(const QString& path)
{
    const auto guard = lock();
    auto state = DesktopFixture::loadFile(path);
    if (!state)
        return std::unexpected(state.error());
    m_state = std::move(*state);
    m_iconCache.clear();
    m_accessibility->reset();
    m_tabStrip->reset();
    m_browserBehavior->reset();
    m_statusLabels->sync(m_state);
    m_networkConfiguration->setServices(m_state.networkServices);
    m_mediaRemote->setSessions(m_state.mediaSessions);
    Q_EMIT m_displays->screenParametersChanged();
    Q_EMIT m_permissions->permissionsChanged();
    windowListChanged();
    return {};
}

Platform SimulatedDesktop::platform()
{
    const std::shared_ptr<SimulatedDesktop> self = shared_from_this();
    Platform platform;
    platform.workspace = std::shared_ptr<Workspace>(self, m_workspace.get());
    platform.windowServer = std::shared_ptr<WindowServer>(self, m_windowServer.get());
    platform.displays = std::shared_ptr<Displays>(self, m_displays.get());
    platform.accessibility = std::shared_ptr<Accessibility>(self, m_accessibility.get());
    platform.scriptRunner = std::shared_ptr<ScriptRunner>(self, m_scriptRunner.get());
    platform.loginItems = std::shared_ptr<LoginItems>(self, m_loginItems.get());
    platform.permissions = std::shared_ptr<Permissions>(self, m_permissions.get());
    platform.keyEvents = std::shared_ptr<KeyEvents>(self, m_keyEvents.get());
    platform.mouseEvents = std::shared_ptr<MouseEvents>(self, m_mouseEvents.get());
    platform.statusLabels = std::shared_ptr<StatusLabels>(self, m_statusLabels.get());
    platform.networkConfiguration = std::shared_ptr<NetworkConfigurationTool>(self, m_networkConfiguration.get());
    platform.mediaRemote = std::shared_ptr<MediaRemote>(self, m_mediaRemote.get());
    platform.audioActivity = std::make_shared<SimulatedAudioActivity>(platform.mediaRemote);
    platform.volumes = std::shared_ptr<Volumes>(self, m_volumes.get());
    platform.eventMonitor = std::shared_ptr<EventMonitor>(self, m_eventMonitor.get());
    platform.openCommand = std::shared_ptr<OpenCommand>(self, m_openCommand.get());
    platform.applicationBundles = std::make_shared<SimulatedApplicationBundles>(self);
    platform.beep = [weak = std::weak_ptr<SimulatedDesktop>(self)] {
        if (const auto desktop = weak.lock())
            ++desktop->m_beeps;
    };
    platform.backend = self;
    return platform;
}

// --- lookups -----------------------------------------------------------------------------------

const SimulatedApplication* SimulatedDesktop::runningApplication(qint32 pid) const
{
    const auto guard = lock();
    if (pid <= 0)
        return nullptr;
    for (const auto& app : m_state.applications) {
        if (app.isRunning && app.info.pid == pid)
            return &app;
    }
    return nullptr;
}

SimulatedApplication* SimulatedDesktop::mutableRunning(qint32 pid)
{
    return const_cast<SimulatedApplication*>(runningApplication(pid));
}

const SimulatedApplication* SimulatedDesktop::installedApplication(const QString& bundleIdentifier) const
{
    const auto guard = lock();
    const SimulatedApplication* found = nullptr;
    for (const auto& app : m_state.applications) {
        if (!bundleIdentifier.isEmpty() && app.info.bundleIdentifier.compare(bundleIdentifier, Qt::CaseInsensitive) == 0) {
            if (app.isRunning)
                return &app;
            found = found ? found : &app;
        }
    }
    return found;
}

const SimulatedApplication* SimulatedDesktop::installedApplicationAtPath(const QString& bundlePath) const
{
    const auto guard = lock();
    const QString wanted = QDir::cleanPath(bundlePath);
    const SimulatedApplication* found = nullptr;
    for (const auto& app : m_state.applications) {
        if (!app.info.bundlePath.isEmpty() && QDir::cleanPath(app.info.bundlePath) == wanted) {
            if (app.isRunning)
                return &app;
            found = found ? found : &app;
        }
    }
    return found;
}

const SimulatedWindow* SimulatedDesktop::window(quint32 number) const
{
    const auto guard = lock();
    for (const auto& window : m_state.windows) {
        if (window.number == number)
            return &window;
    }
    return nullptr;
}

SimulatedWindow* SimulatedDesktop::mutableWindow(quint32 number)
{
    return const_cast<SimulatedWindow*>(window(number));
}

QList<const SimulatedWindow*> SimulatedDesktop::windowsOf(qint32 pid) const
{
    const auto guard = lock();
    QList<const SimulatedWindow*> result;
    for (const auto& window : m_state.windows) {
        if (window.ownerPid == pid)
            result.append(&window);
    }
    return result;
}

bool SimulatedDesktop::isOnCurrentSpace(const SimulatedWindow& window) const
{
    const auto guard = lock();
    if (window.space == 0)
        return true;
    for (const auto& display : m_state.displays) {
        if (display.currentSpace == window.space)
            return true;
    }
    return false;
}

bool SimulatedDesktop::isWindowOnScreen(const SimulatedWindow& window) const
{
    const auto guard = lock();
    const auto* app = runningApplication(window.ownerPid);
    return app && !app->info.isHidden && window.isVisible && !window.isMinimized && isOnCurrentSpace(window);
}

const SimulatedWindow* SimulatedDesktop::focusedWindow(qint32 pid) const
{
    const auto guard = lock();
    for (const auto& window : m_state.windows) {
        if (window.ownerPid == pid && window.layer == 0 && window.isVisible && !window.isMinimized && isOnCurrentSpace(window))
            return &window;
    }
    return nullptr;
}

std::optional<qint32> SimulatedDesktop::frontmostPid() const
{
    const auto guard = lock();
    for (const auto& app : m_state.applications) {
        if (app.isRunning && app.info.isActive)
            return app.info.pid;
    }
    return std::nullopt;
}

const SimulatedBrowserWindow* SimulatedDesktop::browserWindowFor(quint32 windowNumber) const
{
    return const_cast<SimulatedDesktop*>(this)->mutableBrowserWindow(windowNumber);
}

SimulatedBrowserWindow* SimulatedDesktop::mutableBrowserWindow(quint32 windowNumber, SimulatedApplication** owner)
{
    const auto guard = lock();
    const auto* window = this->window(windowNumber);
    auto* app = window ? mutableRunning(window->ownerPid) : nullptr;
    if (!app)
        return nullptr;
    for (auto& browserWindow : app->browserWindows) {
        if (browserWindow.window == windowNumber) {
            if (owner)
                *owner = app;
            return &browserWindow;
        }
    }
    return nullptr;
}

std::pair<SimulatedBrowserWindow*, int> SimulatedDesktop::findTab(qint32 pid, const QString& tabId)
{
    const auto guard = lock();
    if (auto* app = mutableRunning(pid)) {
        for (auto& browserWindow : app->browserWindows) {
            for (int i = 0; i < browserWindow.tabs.size(); ++i) {
                if (browserWindow.tabs[i].id == tabId)
                    return {&browserWindow, i};
            }
        }
    }
    return {nullptr, -1};
}

const SimulatedDisplay* SimulatedDesktop::primaryDisplay() const
{
    const auto guard = lock();
    for (const auto& display : m_state.displays) {
        if (display.display.isPrimary)
            return &display;
    }
    return m_state.displays.isEmpty() ? nullptr : &m_state.displays.first();
}

QImage SimulatedDesktop::iconImage(const SimulatedApplication& application) const
{
    const auto guard = lock();
    const QString key = application.info.bundlePath + QLatin1Char('|') + application.info.name;
    if (const auto it = m_iconCache.constFind(key); it != m_iconCache.cend())
        return *it;
    QImage image;
    if (!application.icon.file.isEmpty())
        image = QImage(application.icon.file);
    if (image.isNull()) {
        image = QImage(iconSize, iconSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = iconSize * iconArtworkShare;
        const QRectF artwork((iconSize - side) / 2, (iconSize - side) / 2, side, side);
        QPainterPath rounded;
        rounded.addRoundedRect(artwork, side * iconCornerShare, side * iconCornerShare);
        painter.fillPath(rounded, application.icon.color);
        // Text needs the font database, which only a GUI application has.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !application.icon.letter.isEmpty()) {
            QFont font = painter.font();
            font.setBold(true);
            font.setPixelSize(int(side / 2));
            painter.setFont(font);
            painter.setPen(application.icon.color.lightnessF() > 0.7 ? Qt::black : Qt::white);
            painter.drawText(artwork, Qt::AlignCenter, application.icon.letter);
        }
    }
    m_iconCache.insert(key, image);
    return image;
}

quint32 SimulatedDesktop::freeWindowNumber() const
{
    const auto guard = lock();
    quint32 highest = 100;
    for (const auto& window : m_state.windows)
        highest = std::max(highest, window.number);
    return highest + 1;
}

qint32 SimulatedDesktop::freePid() const
{
    const auto guard = lock();
    qint32 highest = firstLaunchPid;
    for (const auto& app : m_state.applications)
        highest = std::max(highest, app.info.pid);
    return highest + 1;
}

quint64 SimulatedDesktop::spaceForNewWindow(const QRectF& bounds) const
{
    const auto guard = lock();
    const auto* primary = primaryDisplay();
    if (!primary)
        return 0;
    for (const auto& display : m_state.displays) {
        const QRectF topLeft = QRectF(display.display.frame.x(),
                                      primary->display.frame.height() - (display.display.frame.y() + display.display.frame.height()),
                                      display.display.frame.width(), display.display.frame.height());
        if (topLeft.contains(bounds.center()))
            return display.currentSpace;
    }
    return primary->currentSpace;
}

QRectF SimulatedDesktop::defaultWindowBounds() const
{
    const auto guard = lock();
    const auto* primary = primaryDisplay();
    const QRectF frame = primary ? primary->display.frame : QRectF(0, 0, 1440, 900);
    const int cascade = int(m_state.windows.size() % 8) * 24;
    return QRectF(frame.width() * 0.15 + cascade, 80 + cascade, frame.width() * 0.6, frame.height() * 0.65);
}

// --- notifications -----------------------------------------------------------------------------

SimulatedDesktop::FocusSnapshot SimulatedDesktop::focusSnapshot() const
{
    const auto guard = lock();
    FocusSnapshot snapshot;
    snapshot.frontmost = frontmostPid();
    for (const auto& window : m_state.windows) {
        if (isWindowOnScreen(window))
            snapshot.onScreen.append(window.number);
    }
    if (const auto* key = snapshot.frontmost ? focusedWindow(*snapshot.frontmost) : nullptr)
        snapshot.keyWindow = key->number;
    for (const auto& app : m_state.applications) {
        if (!app.isRunning)
            continue;
        const auto* focused = focusedWindow(app.info.pid);
        snapshot.focused.insert(app.info.pid, focused ? focused->number : 0);
    }
    return snapshot;
}

void SimulatedDesktop::announceFocusChanges(const FocusSnapshot& before)
{
    const auto guard = lock();
    // The window server orders windows out before it orders others in (a destroyed window was
    // announced as such).
    QSet<quint32> onScreenNow;
    for (const auto& window : m_state.windows) {
        if (isWindowOnScreen(window))
            onScreenNow.insert(window.number);
    }
    const QSet<quint32> onScreenBefore(before.onScreen.cbegin(), before.onScreen.cend());
    for (const quint32 number : before.onScreen) {
        if (!onScreenNow.contains(number) && window(number))
            postWindowServerEvent(WindowServerEventKind::windowOrderedOut, number);
    }
    for (const auto& window : m_state.windows) {
        if (onScreenNow.contains(window.number) && !onScreenBefore.contains(window.number))
            postWindowServerEvent(WindowServerEventKind::windowOrderedIn, window.number);
    }
    const auto frontmost = frontmostPid();
    const auto* key = frontmost ? focusedWindow(*frontmost) : nullptr;
    if (key && key->number != before.keyWindow)
        postWindowServerEvent(WindowServerEventKind::windowFocused, key->number);
    if (frontmost != before.frontmost) {
        if (before.frontmost) {
            if (const auto* old = runningApplication(*before.frontmost)) {
                postAccessibility(m_accessibility->applicationElement(old->info.pid), kApplicationDeactivated);
                Q_EMIT m_workspace->applicationDeactivated(*m_workspace->application(old->info.pid));
            }
        }
        if (frontmost) {
            postAccessibility(m_accessibility->applicationElement(*frontmost), kApplicationActivated);
            Q_EMIT m_workspace->applicationActivated(*m_workspace->application(*frontmost));
        }
    }
    for (const auto& app : m_state.applications) {
        if (!app.isRunning)
            continue;
        const auto* focused = focusedWindow(app.info.pid);
        const quint32 now = focused ? focused->number : 0;
        if (now != 0 && before.focused.value(app.info.pid, 0) != now) {
            const auto element = m_accessibility->windowElement(now);
            postAccessibility(element, kMainWindowChanged);
            postAccessibility(element, kFocusedWindowChanged);
        }
    }
}

void SimulatedDesktop::windowListChanged()
{
    Q_EMIT m_windowServer->windowListChanged();
}

void SimulatedDesktop::postWindowServerEvent(WindowServerEventKind kind, quint32 windowNumber)
{
    m_windowServer->post(WindowServerEvent{kind, windowNumber});
}

void SimulatedDesktop::postAccessibility(const AccessibilityElement& element, const QString& notification)
{
    m_accessibility->post(element, notification);
}

void SimulatedDesktop::postWindowNotification(quint32 number, const QString& notification)
{
    postAccessibility(m_accessibility->windowElement(number), notification);
}

// A browser window shows its active tab's title.
void SimulatedDesktop::browserWindowChanged(quint32 windowNumber, const QString& previousTitle)
{
    const auto guard = lock();
    auto* browserWindow = mutableBrowserWindow(windowNumber);
    auto* window = mutableWindow(windowNumber);
    if (!browserWindow || !window)
        return;
    browserWindow->activeTabIndex = std::clamp(browserWindow->activeTabIndex, 1, int(std::max<qsizetype>(1, browserWindow->tabs.size())));
    window->title = browserWindow->tabs.at(browserWindow->activeTabIndex - 1).title + browserWindow->titleSuffix;
    postAccessibility(m_accessibility->tabGroupElement(windowNumber), kValueChanged);
    if (window->title != previousTitle)
        postWindowNotification(windowNumber, kTitleChanged);
    windowListChanged();
}

// --- applications ------------------------------------------------------------------------------

void SimulatedDesktop::installApplication(SimulatedApplication application)
{
    const auto guard = lock();
    if (application.isRunning && application.info.pid <= 0)
        application.info.pid = freePid();
    const bool running = application.isRunning;
    const qint32 pid = application.info.pid;
    m_state.applications.append(std::move(application));
    if (running)
        Q_EMIT m_workspace->applicationLaunched(*m_workspace->application(pid));
}

bool SimulatedDesktop::setMenuBar(qint32 pid, QList<SimulatedMenuItem> menuBar)
{
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app)
        return false;
    app->menuBar = std::move(menuBar);
    return true;
}

std::optional<qint32> SimulatedDesktop::launch(const QString& bundleIdentifier, bool activates, bool withWindow)
{
    const auto guard = lock();
    const auto* installed = installedApplication(bundleIdentifier);
    if (!installed)
        return std::nullopt;
    if (installed->isRunning) {
        if (activates)
            activate(installed->info.pid);
        return installed->info.pid;
    }
    // A launched application joins the end of the workspace's list.
    const auto index = installed - m_state.applications.constData();
    SimulatedApplication app = m_state.applications.takeAt(index);
    app.isRunning = true;
    app.info.pid = freePid();
    app.info.launchDate = m_clock.now();
    app.info.isActive = false;
    app.info.isHidden = false;
    app.browserWindows.clear();
    const qint32 pid = app.info.pid;
    m_state.applications.append(std::move(app));
    Q_EMIT m_workspace->applicationLaunched(*m_workspace->application(pid));
    if (withWindow && m_state.applications.last().info.activationPolicy == ActivationPolicy::Regular) {
        SimulatedWindow window;
        window.ownerPid = pid;
        window.title = m_state.applications.last().info.name;
        openWindow(window);
    }
    if (activates)
        activate(pid);
    return pid;
}

bool SimulatedDesktop::quit(qint32 pid, bool force)
{
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app || (!force && (app->refusesToQuit || defersQuit(*app))))
        return false;
    m_pendingQuits.remove(pid);
    const FocusSnapshot before = focusSnapshot();
    const bool wasFrontmost = app->info.isActive;
    RunningApplication ended = *m_workspace->application(pid);
    app->isRunning = false;
    app->info.isActive = false;
    app->info.isHidden = false;
    app->browserWindows.clear();
    QList<quint32> closed;
    m_state.windows.removeIf([&](const SimulatedWindow& window) {
        if (window.ownerPid != pid)
            return false;
        closed.append(window.number);
        return true;
    });
    app->info.pid = 0;
    ended.isActive = false;
    if (!closed.isEmpty())
        windowListChanged();
    for (const quint32 number : std::as_const(closed))
        postWindowServerEvent(WindowServerEventKind::windowDestroyed, number);
    Q_EMIT m_workspace->applicationTerminated(ended);
    if (wasFrontmost) {
        // The owner of the front-most remaining window comes forward.
        for (const auto& window : m_state.windows) {
            if (isWindowOnScreen(window) && window.layer == 0) {
                mutableRunning(window.ownerPid)->info.isActive = true;
                break;
            }
        }
    }
    FocusSnapshot withoutEnded = before;
    if (withoutEnded.frontmost == pid)
        withoutEnded.frontmost.reset(); // an ended application is not deactivated
    announceFocusChanges(withoutEnded);
    return true;
}

bool SimulatedDesktop::activate(qint32 pid, ActivationOption options)
{
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app)
        return false;
    const FocusSnapshot before = focusSnapshot();
    if (app->info.isHidden) {
        app->info.isHidden = false;
        postAccessibility(m_accessibility->applicationElement(pid), kApplicationShown);
        Q_EMIT m_workspace->applicationUnhidden(*m_workspace->application(pid));
    }
    QList<SimulatedWindow> front;
    QList<SimulatedWindow> rest;
    bool movedOne = false;
    for (const auto& window : std::as_const(m_state.windows)) {
        const bool bringForward = window.ownerPid == pid
            && (options == ActivationOption::AllWindows || (!movedOne && focusedWindow(pid) == &window));
        if (bringForward) {
            front.append(window);
            movedOne = true;
        } else {
            rest.append(window);
        }
    }
    const bool orderChanged = !front.isEmpty() && m_state.windows.first().number != front.first().number;
    m_state.windows = front + rest;
    for (auto& other : m_state.applications)
        other.info.isActive = other.isRunning && other.info.pid == pid;
    if (orderChanged)
        windowListChanged();
    announceFocusChanges(before);
    return true;
}

bool SimulatedDesktop::setHidden(qint32 pid, bool hidden)
{
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app)
        return false;
    if (app->info.isHidden == hidden)
        return true;
    const FocusSnapshot before = focusSnapshot();
    app->info.isHidden = hidden;
    if (hidden && app->info.isActive) {
        app->info.isActive = false;
        for (const auto& window : m_state.windows) {
            if (window.ownerPid != pid && isWindowOnScreen(window) && window.layer == 0) {
                mutableRunning(window.ownerPid)->info.isActive = true;
                break;
            }
        }
    }
    windowListChanged();
    postAccessibility(m_accessibility->applicationElement(pid), hidden ? kApplicationHidden : kApplicationShown);
    const RunningApplication info = *m_workspace->application(pid);
    if (hidden)
        Q_EMIT m_workspace->applicationHidden(info);
    else
        Q_EMIT m_workspace->applicationUnhidden(info);
    announceFocusChanges(before);
    return true;
}

// --- windows -----------------------------------------------------------------------------------

std::optional<quint32> SimulatedDesktop::openWindow(SimulatedWindow window, bool inFront)
{
    const auto guard = lock();
    if (!runningApplication(window.ownerPid))
        return std::nullopt;
    if (window.number == 0)
        window.number = freeWindowNumber();
    else if (this->window(window.number))
        return std::nullopt;
    if (window.bounds.isEmpty())
        window.bounds = defaultWindowBounds();
    if (window.space == 0)
        window.space = spaceForNewWindow(window.bounds);
    const FocusSnapshot before = focusSnapshot();
    const quint32 number = window.number;
    if (inFront)
        m_state.windows.prepend(std::move(window));
    else
        m_state.windows.append(std::move(window));
    windowListChanged();
    postWindowServerEvent(WindowServerEventKind::windowCreated, number);
    postWindowNotification(number, kWindowCreated);
    announceFocusChanges(before);
    return number;
}

bool SimulatedDesktop::closeWindow(quint32 number)
{
    const auto guard = lock();
    const auto* existing = window(number);
    if (!existing)
        return false;
    const FocusSnapshot before = focusSnapshot();
    const auto element = m_accessibility->windowElement(number);
    if (auto* app = mutableRunning(existing->ownerPid))
        app->browserWindows.removeIf([&](const SimulatedBrowserWindow& w) { return w.window == number; });
    m_state.windows.removeIf([&](const SimulatedWindow& w) { return w.number == number; });
    windowListChanged();
    postWindowServerEvent(WindowServerEventKind::windowDestroyed, number);
    postAccessibility(element, kElementDestroyed);
    announceFocusChanges(before);
    return true;
}

bool SimulatedDesktop::moveWindow(quint32 number, const QRectF& bounds)
{
    const auto guard = lock();
    auto* window = mutableWindow(number);
    if (!window || bounds.width() < 0 || bounds.height() < 0)
        return false;
    const QRectF old = window->bounds;
    window->bounds = bounds;
    if (old == bounds)
        return true;
    windowListChanged();
    if (old.topLeft() != bounds.topLeft())
        postWindowNotification(number, kWindowMoved);
    if (old.size() != bounds.size())
        postWindowNotification(number, kWindowResized);
    return true;
}

bool SimulatedDesktop::retitleWindow(quint32 number, const QString& title)
{
    const auto guard = lock();
    auto* window = mutableWindow(number);
    if (!window)
        return false;
    if (window->title == title)
        return true;
    window->title = title;
    windowListChanged();
    postWindowNotification(number, kTitleChanged);
    return true;
}

bool SimulatedDesktop::setWindowMinimized(quint32 number, bool minimized)
{
    const auto guard = lock();
    auto* window = mutableWindow(number);
    if (!window)
        return false;
    if (window->isMinimized == minimized)
        return true;
    const FocusSnapshot before = focusSnapshot();
    window->isMinimized = minimized;
    windowListChanged();
    postWindowNotification(number, minimized ? kWindowMiniaturized : kWindowDeminiaturized);
    announceFocusChanges(before);
    return true;
}

bool SimulatedDesktop::raiseWindow(quint32 number, bool unminimizes)
{
    const auto guard = lock();
    const auto index = std::find_if(m_state.windows.cbegin(), m_state.windows.cend(),
                                    [&](const SimulatedWindow& w) { return w.number == number; })
        - m_state.windows.cbegin();
    if (index >= m_state.windows.size())
        return false;
    const FocusSnapshot before = focusSnapshot();
    if (unminimizes && m_state.windows[index].isMinimized)
        m_state.windows[index].isMinimized = false;
    if (index != 0) {
        m_state.windows.move(index, 0);
        windowListChanged();
    }
    announceFocusChanges(before);
    return true;
}

bool SimulatedDesktop::moveWindowToSpace(quint32 number, quint64 space)
{
    const auto guard = lock();
    auto* window = mutableWindow(number);
    if (!window)
        return false;
    if (space != 0) {
        const auto spaces = m_windowServer->spaces();
        if (std::none_of(spaces.cbegin(), spaces.cend(), [&](const Space& s) { return s.id == space; }))
            return false;
    }
    const FocusSnapshot before = focusSnapshot();
    const quint64 previousSpace = window->space;
    window->space = space;
    windowListChanged();
    if (previousSpace != space) {
        if (previousSpace != 0)
            postWindowServerEvent(WindowServerEventKind::windowRemovedFromSpace, number);
        if (space != 0)
            postWindowServerEvent(WindowServerEventKind::windowAddedToSpace, number);
    }
    announceFocusChanges(before);
    return true;
}

// --- browsers ----------------------------------------------------------------------------------

std::optional<quint32> SimulatedDesktop::openBrowserWindow(qint32 pid, SimulatedBrowserWindow browserWindow, QRectF bounds)
{
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app || app->browserKind == SimulatedBrowserKind::None || browserWindow.tabs.isEmpty())
        return std::nullopt;
    if (browserWindow.id.isEmpty()) {
        qint64 highest = 0;
        for (const auto& existing : app->browserWindows)
            highest = std::max(highest, existing.id.toLongLong());
        browserWindow.id = QString::number(highest + 1);
    }
    browserWindow.activeTabIndex = std::clamp(browserWindow.activeTabIndex, 1, int(browserWindow.tabs.size()));
    SimulatedWindow window;
    window.ownerPid = pid;
    window.bounds = bounds;
    window.title = browserWindow.tabs.at(browserWindow.activeTabIndex - 1).title + browserWindow.titleSuffix;
    // Register the browser window first so that observers of the new window see its tabs.
    window.number = freeWindowNumber();
    browserWindow.window = window.number;
    app->browserWindows.append(browserWindow);
    return openWindow(window);
}

bool SimulatedDesktop::addTab(quint32 windowNumber, SimulatedTab tab, int position, bool select)
{
    const auto guard = lock();
    SimulatedApplication* app = nullptr;
    auto* browserWindow = mutableBrowserWindow(windowNumber, &app);
    if (!browserWindow)
        return false;
    if (tab.id.isEmpty()) {
        qint64 highest = 0;
        for (const auto& w : app->browserWindows)
            for (const auto& t : w.tabs)
                highest = std::max(highest, t.id.toLongLong());
        tab.id = QString::number(highest + 1);
    } else if (findTab(app->info.pid, tab.id).first) {
        return false;
    }
    const QString previousTitle = window(windowNumber)->title;
    const int at = (position < 0 || position > browserWindow->tabs.size()) ? int(browserWindow->tabs.size()) : position;
    browserWindow->tabs.insert(at, tab);
    if (select)
        browserWindow->activeTabIndex = at + 1;
    else if (at < browserWindow->activeTabIndex)
        ++browserWindow->activeTabIndex;
    postAccessibility(m_accessibility->tabElement(app->info.pid, tab.id), kCreated);
    browserWindowChanged(windowNumber, previousTitle);
    return true;
}

bool SimulatedDesktop::closeTab(qint32 pid, const QString& tabId)
{
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow)
        return false;
    const quint32 windowNumber = browserWindow->window;
    // The browser remembers the tab for reopening it.
    if (auto* app = mutableRunning(pid))
        app->closedTabs.append({windowNumber, index, browserWindow->tabs.at(index)});
    if (browserWindow->tabs.size() == 1)
        return closeWindow(windowNumber); // the last tab takes its window along
    const QString previousTitle = window(windowNumber)->title;
    const auto element = m_accessibility->tabElement(pid, tabId);
    browserWindow->tabs.removeAt(index);
    if (index + 1 < browserWindow->activeTabIndex)
        --browserWindow->activeTabIndex;
    postAccessibility(element, kElementDestroyed);
    browserWindowChanged(windowNumber, previousTitle);
    return true;
}

bool SimulatedDesktop::moveTab(qint32 pid, const QString& tabId, quint32 toWindowNumber, int position)
{
    const auto guard = lock();
    auto [source, index] = findTab(pid, tabId);
    SimulatedApplication* targetOwner = nullptr;
    auto* target = mutableBrowserWindow(toWindowNumber, &targetOwner);
    if (!source || !target || targetOwner->info.pid != pid)
        return false;
    const quint32 sourceNumber = source->window;
    const QString sourceTitle = window(sourceNumber)->title;
    const QString targetTitle = window(toWindowNumber)->title;
    const SimulatedTab tab = source->tabs.takeAt(index);
    if (source == target) {
        const int at = (position < 0 || position > target->tabs.size()) ? int(target->tabs.size()) : position;
        target->tabs.insert(at, tab);
        target->activeTabIndex = at + 1;
        browserWindowChanged(toWindowNumber, targetTitle);
        return true;
    }
    if (index + 1 < source->activeTabIndex)
        --source->activeTabIndex;
    const int at = (position < 0 || position > target->tabs.size()) ? int(target->tabs.size()) : position;
    target->tabs.insert(at, tab);
    target->activeTabIndex = at + 1; // a tab dropped into a window becomes its active one
    const bool sourceEmpty = source->tabs.isEmpty();
    browserWindowChanged(toWindowNumber, targetTitle);
    if (sourceEmpty)
        closeWindow(sourceNumber);
    else
        browserWindowChanged(sourceNumber, sourceTitle);
    return true;
}

bool SimulatedDesktop::selectTab(qint32 pid, const QString& tabId)
{
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow)
        return false;
    if (browserWindow->activeTabIndex == index + 1)
        return true;
    const QString previousTitle = window(browserWindow->window)->title;
    browserWindow->activeTabIndex = index + 1;
    browserWindowChanged(browserWindow->window, previousTitle);
    return true;
}

bool SimulatedDesktop::updateTab(qint32 pid, const QString& tabId, const QString& title, const QString& url)
{
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow)
        return false;
    const QString previousTitle = window(browserWindow->window)->title;
    browserWindow->tabs[index].title = title;
    browserWindow->tabs[index].url = url;
    postAccessibility(m_accessibility->tabElement(pid, tabId), kTitleChanged);
    browserWindowChanged(browserWindow->window, previousTitle);
    return true;
}

bool SimulatedDesktop::setTabMedia(qint32 pid, const QString& tabId, std::optional<SimulatedTabMedia> media)
{
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow)
        return false;
    browserWindow->tabs[index].media = std::move(media);
    return true;
}

bool SimulatedDesktop::setTabLoading(qint32 pid, const QString& tabId, bool loading)
{
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow)
        return false;
    browserWindow->tabs[index].isLoading = loading;
    return true;
}

// --- displays, pointer, permissions ------------------------------------------------------------

void SimulatedDesktop::setDisplays(QList<SimulatedDisplay> displays)
{
    const auto guard = lock();
    if (displays.isEmpty())
        return;
    const FocusSnapshot before = focusSnapshot();
    std::stable_partition(displays.begin(), displays.end(), [](const SimulatedDisplay& d) { return d.display.isPrimary; });
    m_state.displays = std::move(displays);
    // Windows of Spaces that went away move to the primary display's current Space.
    const auto spaces = m_windowServer->spaces();
    for (auto& window : m_state.windows) {
        if (window.space != 0 && std::none_of(spaces.cbegin(), spaces.cend(), [&](const Space& s) { return s.id == window.space; }))
            window.space = primaryDisplay()->currentSpace;
    }
    Q_EMIT m_displays->screenParametersChanged();
    windowListChanged();
    announceFocusChanges(before);
}

bool SimulatedDesktop::switchSpace(quint32 displayId, quint64 space)
{
    const auto guard = lock();
    for (auto& display : m_state.displays) {
        if (display.display.id != displayId)
            continue;
        if (std::none_of(display.spaces.cbegin(), display.spaces.cend(), [&](const Space& s) { return s.id == space; }))
            return false;
        if (display.currentSpace == space)
            return true;
        const FocusSnapshot before = focusSnapshot();
        display.currentSpace = space;
        Q_EMIT m_windowServer->activeSpaceChanged();
        windowListChanged();
        postWindowServerEvent(WindowServerEventKind::spaceCurrentChanged);
        postWindowServerEvent(WindowServerEventKind::activeSpaceChanged);
        announceFocusChanges(before);
        return true;
    }
    return false;
}

void SimulatedDesktop::movePointer(const QPointF& appKitLocation)
{
    const auto guard = lock();
    m_state.pointerLocation = appKitLocation;
}

void SimulatedDesktop::setPressedMouseButtons(unsigned buttons)
{
    const auto guard = lock();
    m_state.pressedMouseButtons = buttons;
}

void SimulatedDesktop::setLastWindowEvent(std::optional<WindowEvent> event)
{
    const auto guard = lock();
    m_state.lastWindowEvent = event;
}

void SimulatedDesktop::setKeyWindowDisplay(std::optional<quint32> displayID)
{
    const auto guard = lock();
    m_state.keyWindowDisplay = displayID;
}

void SimulatedDesktop::setPermission(PrivacyPermission permission, PermissionStatus status)
{
    const auto guard = lock();
    auto& permissions = m_state.permissions;
    PermissionStatus* target = nullptr;
    switch (permission) {
    case PrivacyPermission::FullDiskAccess:
        target = &permissions.fullDiskAccess;
        break;
    case PrivacyPermission::ScreenRecording:
        target = &permissions.screenRecording;
        break;
    case PrivacyPermission::Accessibility:
        target = &permissions.accessibility;
        break;
    }
    if (*target == status)
        return;
    *target = status;
    Q_EMIT m_permissions->permissionsChanged();
}

void SimulatedDesktop::setAutomationPermission(const QString& targetBundleIdentifier, PermissionStatus status)
{
    const auto guard = lock();
    if (m_state.permissions.automation.value(targetBundleIdentifier, PermissionStatus::NotDetermined) == status
        && m_state.permissions.automation.contains(targetBundleIdentifier))
        return;
    m_state.permissions.automation.insert(targetBundleIdentifier, status);
    Q_EMIT m_permissions->permissionsChanged();
}

void SimulatedDesktop::setLoginItemStatus(LoginItemStatus status)
{
    const auto guard = lock();
    m_state.loginItem = status;
}

void SimulatedDesktop::setAccessibilityResponds(qint32 pid, bool responds)
{
    const auto guard = lock();
    if (auto* app = mutableRunning(pid))
        app->accessibilityResponds = responds;
}

void SimulatedDesktop::setAllowsJavaScriptFromAppleEvents(qint32 pid, bool allows)
{
    const auto guard = lock();
    if (auto* app = mutableRunning(pid))
        app->allowsJavaScriptFromAppleEvents = allows;
}

void SimulatedDesktop::setAccessibilityAnswerDelay(qint32 pid, std::optional<Duration> delay)
{
    const auto guard = lock();
    if (auto* app = mutableRunning(pid))
        app->accessibilityAnswerDelay = delay;
}

void SimulatedDesktop::setWindowNumberLookupAvailable(bool available)
{
    const auto guard = lock();
    m_state.windowNumberLookupAvailable = available;
}

} // namespace quaymark::platform

namespace quaymark::platform {

bool SimulatedDesktop::setStatusLabel(qint32 pid, std::optional<QString> label)
{
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app)
        return false;
    app->statusLabel = std::move(label);
    m_statusLabels->sync(m_state);
    return true;
}

std::optional<bool> SimulatedDesktop::isNetworkServiceConnected(const QString& name) const
{
    for (const auto& service : m_networkConfiguration->services()) {
        if (service.name == name)
            return service.isConnected;
    }
    return std::nullopt;
}

} // namespace quaymark::platform

namespace quaymark::platform {

bool SimulatedDesktop::mountVolume(MountedVolume volume)
{
    const auto guard = lock();
    if (volume.path.isEmpty())
        return false;
    if (std::any_of(m_state.volumes.cbegin(), m_state.volumes.cend(), [&](const MountedVolume& v) { return v.path == volume.path; }))
        return false;
    m_state.volumes.append(volume);
    m_volumes->announceMount(volume);
    return true;
}

bool SimulatedDesktop::unmountVolume(const QString& path)
{
    const auto guard = lock();
    const auto it = std::find_if(m_state.volumes.cbegin(), m_state.volumes.cend(), [&](const MountedVolume& v) { return v.path == path; });
    if (it == m_state.volumes.cend())
        return false;
    const MountedVolume volume = *it;
    m_state.volumes.erase(it);
    m_volumes->announceUnmount(volume);
    return true;
}

} // namespace quaymark::platform
