#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedMultitouch.hpp"

#include "Simulated/Workspace/SimulatedOwnWindowStacking.hpp"
#include "Simulated/SimulatedSystemSettings.hpp"
#include "Simulated/SimulatedKeyboardCapture.hpp"
#include "Simulated/SimulatedPowerAssertions.hpp"
#include "Simulated/SimulatedSessionCommands.hpp"
#include "Simulated/SimulatedSessionEvents.hpp"
#include "Simulated/SimulatedServiceManagement.hpp"
#include "Simulated/FileManager/SimulatedFinder.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Simulated/Workspace/SimulatedApplicationBundles.hpp"
#include "Freedesktop/Applications/DesktopEntryApplicationCatalogue.hpp"
#include "Simulated/Workspace/SimulatedDesktopProcessRecords.hpp"
#include "Simulated/Workspace/SimulatedDockPreferences.hpp"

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
#include "Simulated/Settings/SimulatedAutomationConsent.hpp"
#include "Simulated/Settings/SimulatedSettingsPanes.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Simulated/SimulatedVolumes.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <unistd.h>

namespace quaymark::platform {

namespace {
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
    , m_settingsPanes(std::make_unique<SimulatedSettingsPanes>(*this))
    , m_automationConsent(std::make_unique<SimulatedAutomationConsent>(*this))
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
    , m_processRecords(std::make_unique<SimulatedDesktopProcessRecords>(*this, quint32(::geteuid())))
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
    auto desktop = std::make_shared<SimulatedDesktop>(std::move(*state), clock);
    desktop->m_applicationsFolder = QFileInfo(path).absoluteDir().filePath(QStringLiteral("applications"));
    return desktop;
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
    platform.settingsPanes = std::shared_ptr<SettingsPanes>(self, m_settingsPanes.get());
    platform.automationConsent = std::shared_ptr<AutomationConsent>(self, m_automationConsent.get());
    platform.keyEvents = std::shared_ptr<KeyEvents>(self, m_keyEvents.get());
    platform.mouseEvents = std::shared_ptr<MouseEvents>(self, m_mouseEvents.get());
    // No window manager stacks the program's windows here: a plain one's rule does.
    platform.ownWindowStacking = std::make_shared<SimulatedOwnWindowStacking>();
    platform.statusLabels = std::shared_ptr<StatusLabels>(self, m_statusLabels.get());
    platform.networkConfiguration = std::shared_ptr<NetworkConfigurationTool>(self, m_networkConfiguration.get());
    platform.mediaRemote = std::shared_ptr<MediaRemote>(self, m_mediaRemote.get());
    platform.audioActivity = std::make_shared<SimulatedAudioActivity>(platform.mediaRemote);
    platform.volumes = std::shared_ptr<Volumes>(self, m_volumes.get());
    platform.eventMonitor = std::shared_ptr<EventMonitor>(self, m_eventMonitor.get());
    platform.openCommand = std::shared_ptr<OpenCommand>(self, m_openCommand.get());
    platform.processRecords = std::shared_ptr<ProcessRecords>(self, m_processRecords.get());
    platform.applicationBundles = std::make_shared<SimulatedApplicationBundles>(self);
    platform.applicationCatalogue = std::make_shared<DesktopEntryApplicationCatalogue>(
        DesktopEntryApplicationCatalogue::optionsFromEnvironment(m_applicationsFolder.isEmpty() ? QStringList() : QStringList{m_applicationsFolder}));
    platform.dockPreferences = std::make_shared<SimulatedDockPreferences>();
    // Its trackpad, which tells where each finger touches.
    platform.multitouch = std::make_shared<SimulatedMultitouch>();
    platform.serviceManagement = std::make_shared<SimulatedServiceManagement>();
    platform.preferenceDomains = m_preferenceDomains;
    platform.restartSystemProcess = [weak = std::weak_ptr<SimulatedDesktop>(self)](const QString& name) {
        const auto desktop = weak.lock();
        return desktop && desktop->restartSystemProcess(name);
    };
    platform.systemSettings = std::make_shared<SimulatedSystemSettings>(m_preferenceDomains);
    if (!m_powerAssertions) {
        m_powerAssertions = std::make_shared<SimulatedPowerAssertions>();
        m_sessionEvents = std::make_shared<SimulatedSessionEvents>();
        m_keyboardCapture = std::make_shared<SimulatedKeyboardCapture>();
        m_sessionCommands = std::make_shared<SimulatedSessionCommands>(m_sessionEvents);
    }
    platform.powerAssertions = m_powerAssertions;
    platform.sessionEvents = m_sessionEvents;
    platform.keyboardCapture = m_keyboardCapture;
    platform.sessionCommands = m_sessionCommands;
    // Its Finder shows the user's own Trash, and its windows the folders of the running Finder's windows.
    if (!m_fileManager) {
        m_fileManager = std::make_shared<SimulatedFinder>(
            [] { return QStringList{FreedesktopTrash::Locations::fromEnvironment().homeTrash + QStringLiteral("/files")}; },
            platform.permissions, [weak = std::weak_ptr<SimulatedDesktop>(self)] {
                QStringList folders;
                const auto desktop = weak.lock();
                if (!desktop)
                    return folders;
                const auto held = desktop->lock();
                const SimulatedApplication* finder = desktop->installedApplication(fileManagerBundleIdentifier);
                if (!finder || !finder->isRunning)
                    return folders;
                for (const SimulatedWindow* window : desktop->windowsOf(finder->info.pid)) {
                    if (window->layer == 0)
                        folders.append(window->folderPath);
                }
                return folders;
            });
        m_fileManager->setPutBackObserver([weak = std::weak_ptr<SimulatedDesktop>(self)](bool available) {
            if (const auto desktop = weak.lock())
                desktop->setFileManagerPutBackAvailable(available);
        });
    }
    platform.fileManagerScripting = m_fileManager;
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
    noteChange();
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
    noteChange();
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
    const auto guard = lock();
    const auto* window = this->window(windowNumber);
    const auto* app = window ? runningApplication(window->ownerPid) : nullptr;
    if (!app)
        return nullptr;
    for (const auto& browserWindow : app->browserWindows) {
        if (browserWindow.window == windowNumber)
            return &browserWindow;
    }
    return nullptr;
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

} // namespace quaymark::platform
