#include "Support/X11TestDesktop.hpp"

#include "Support/PrivateBus.hpp"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>
#include <cstring>
#include <optional>
#include <utility>

namespace quaymark::testing {

namespace {

// A window-valued property of the display's root window; nullopt when unset or unreadable.
std::optional<quint32> rootWindowProperty(const QByteArray& display, const char* name)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    std::optional<quint32> value;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            if (property && xcb_get_property_value_length(property) == 4)
                value = *static_cast<const quint32*>(xcb_get_property_value(property));
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return value;
}

// A window-valued property of a window; nullopt when unset, unreadable or the window is gone.
std::optional<quint32> windowProperty(const QByteArray& display, std::optional<quint32> window, const char* name)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    std::optional<quint32> value;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t target = window.value_or(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root);
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, target, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            if (property && xcb_get_property_value_length(property) == 4)
                value = *static_cast<const quint32*>(xcb_get_property_value(property));
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return value;
}

// Whether the display's root window has the property at all (an empty list counts).
bool rootPropertySet(const QByteArray& display, const char* name)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    bool set = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* property =
                xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
            set = property && property->type != XCB_ATOM_NONE;
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return set;
}

// The check window of the display's running window manager: the root names it and it names itself.
quint32 announcedCheck(const QByteArray& display)
{
    const std::optional<quint32> rootCheck = windowProperty(display, std::nullopt, "_NET_SUPPORTING_WM_CHECK");
    if (!rootCheck || *rootCheck == 0)
        return 0;
    return windowProperty(display, *rootCheck, "_NET_SUPPORTING_WM_CHECK") == rootCheck ? *rootCheck : 0;
}

// Whether the display's window manager announced itself (_NET_SUPPORTING_WM_CHECK on the root).
bool windowManagerRuns(const QByteArray& display)
{
    return rootWindowProperty(display, "_NET_SUPPORTING_WM_CHECK").has_value();
}

// Whether a client owns the selection (a compositing manager's _NET_WM_CM_S0).
bool selectionOwned(const QByteArray& display, const char* name)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

} // namespace

QString xfconfDaemonProgram()
{
    for (const QFileInfo& folder : QDir(QStringLiteral("/usr/lib")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QFileInfo daemon(folder.filePath() + QStringLiteral("/xfce4/xfconf/xfconfd"));
        if (daemon.isExecutable())
            return daemon.filePath();
    }
    return {};
}

// xfwm4's settings: its daemon on a bus of its own.
struct PrivateX11Desktop::SettingsSession {
    platform::testing::PrivateBus bus;
    QProcess daemon;
    ~SettingsSession()
    {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished(10000);
        }
    }
};

bool PrivateX11Desktop::startXfconf(QProcessEnvironment& environment)
{
    const QString daemon = xfconfDaemonProgram();
    m_settings = std::make_unique<SettingsSession>();
    if (daemon.isEmpty() || !m_settings->bus.isUp())
        return false;
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_settings->bus.address());
    // No accessibility bus: nothing on the private bus starts one.
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    m_settings->daemon.setProcessEnvironment(environment);
    m_settings->daemon.setStandardOutputFile(QProcess::nullDevice());
    m_settings->daemon.setStandardErrorFile(QProcess::nullDevice());
    m_settings->daemon.start(daemon, {});
    if (!m_settings->daemon.waitForStarted(20000))
        return false;
    QDBusConnection bus = m_settings->bus.connect(QStringLiteral("x11-desktop-settings"));
    return processEventsUntil([&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.xfce.Xfconf")).value(); }, 60000);
}

quint32 PrivateX11Desktop::windowManagerCheck() const
{
    return m_display.isEmpty() ? 0 : announcedCheck(m_display);
}

bool PrivateX11Desktop::startWindowManager(const QStringList& arguments, quint32 before)
{
    auto next = std::make_unique<QProcess>();
    next->setProcessEnvironment(m_windowManagerEnvironment);
    next->setStandardOutputFile(QProcess::nullDevice());
    next->setStandardErrorFile(QProcess::nullDevice());
    next->start(QStandardPaths::findExecutable(QStringLiteral("openbox")), arguments);
    if (!next->waitForStarted(20000))
        return false;
    const QByteArray display = m_display;
    const bool announced = processEventsUntil(
        [&] {
            const quint32 check = announcedCheck(display);
            return check != 0 && check != before;
        },
        60000);
    std::unique_ptr<QProcess> previous = std::exchange(m_windowManager, std::move(next));
    if (previous->state() != QProcess::NotRunning && !previous->waitForFinished(30000))
        return false;
    return announced;
}

bool PrivateX11Desktop::replaceWindowManager()
{
    if (m_display.isEmpty())
        return false;
    return startWindowManager({QStringLiteral("--sm-disable"), QStringLiteral("--replace")}, announcedCheck(m_display));
}

bool PrivateX11Desktop::killWindowManager()
{
    if (m_windowManager->state() == QProcess::NotRunning)
        return true;
    m_windowManager->kill();
    return m_windowManager->waitForFinished(30000);
}

bool PrivateX11Desktop::startWindowManager()
{
    if (m_display.isEmpty())
        return false;
    return startWindowManager({QStringLiteral("--sm-disable")}, 0);
}

quint32 PrivateX11Desktop::activeWindow() const
{
    return m_display.isEmpty() ? 0 : rootWindowProperty(m_display, "_NET_ACTIVE_WINDOW").value_or(0);
}

bool PrivateX11Desktop::retitle(quint32 window, const QByteArray& title) const
{
    if (m_display.isEmpty())
        return false;
    xcb_connection_t* connection = xcb_connect(m_display.constData(), nullptr);
    bool done = false;
    if (!xcb_connection_has_error(connection)) {
        const auto atom = [&](const char* name) {
            xcb_intern_atom_reply_t* reply =
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return value;
        };
        const xcb_atom_t name = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING");
        if (name != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
            xcb_generic_error_t* error = xcb_request_check(
                connection, xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, name, utf8, 8,
                                                        uint32_t(title.size()), title.constData()));
            done = !error;
            std::free(error);
        }
    }
    xcb_disconnect(connection);
    return done;
}

PrivateX11Desktop::PrivateX11Desktop(QSize screen, const QStringList& serverArguments, NewWindows newWindows, WindowManager windowManager)
    : m_server(screen, serverArguments)
{
    if (m_server.display().isEmpty()) {
        m_skipReason = QStringLiteral("Xvfb did not start");
        return;
    }
    const bool xfwm4 = windowManager == WindowManager::xfwm4 || windowManager == WindowManager::xfwm4Compositing;
    const QString name = xfwm4 ? QStringLiteral("xfwm4")
                         : windowManager == WindowManager::fluxbox ? QStringLiteral("fluxbox")
                                                                    : QStringLiteral("openbox");
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        m_skipReason = QStringLiteral("%1 is not installed (scripts/bootstrap installs it)").arg(name);
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.display()));
    // Its own configuration and cache folders: nothing of the user's session is read.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configuration.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_configuration.path() + QStringLiteral("/cache"));
    // fluxbox and xfwm4 read the home's own files (".fluxbox"; ".themes" and the toolkit's): a
    // home of its own.
    if (windowManager != WindowManager::openbox) {
        QDir().mkpath(m_configuration.path() + QStringLiteral("/home"));
        environment.insert(QStringLiteral("HOME"), m_configuration.path() + QStringLiteral("/home"));
    }
    QStringList arguments;
    if (xfwm4) {
        if (!startXfconf(environment)) {
            m_skipReason = QStringLiteral("xfwm4's settings daemon did not start (scripts/bootstrap installs xfconf)");
            return;
        }
        arguments << (windowManager == WindowManager::xfwm4Compositing ? QStringLiteral("--compositor=on") : QStringLiteral("--compositor=off"));
    } else if (windowManager == WindowManager::openbox) {
        arguments << QStringLiteral("--sm-disable");
    }
    if (newWindows == NewWindows::leftUnfocused) {
        // A configuration of its own: new windows keep out of the focus, a click focuses and
        // raises, four desktops as usual; openbox's defaults for the rest.
        QDir().mkpath(m_configuration.path() + QStringLiteral("/config/openbox"));
        QFile rc(m_configuration.path() + QStringLiteral("/config/openbox/rc.xml"));
        if (!rc.open(QIODevice::WriteOnly)) {
            m_skipReason = QStringLiteral("openbox's configuration could not be written");
            return;
        }
        rc.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                 "  <focus><focusNew>no</focusNew><followMouse>no</followMouse></focus>\n"
                 "  <desktops><number>4</number></desktops>\n"
                 "  <mouse><context name=\"Client\"><mousebind button=\"Left\" action=\"Press\">"
                 "<action name=\"Focus\"/><action name=\"Raise\"/></mousebind></context></mouse>\n"
                 "</openbox_config>\n");
    }
    m_windowManagerEnvironment = environment;
    m_windowManager->setProcessEnvironment(environment);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    m_windowManager->start(program, arguments);
    if (!m_windowManager->waitForStarted(20000)) {
        m_skipReason = QStringLiteral("%1 did not start").arg(name);
        return;
    }
    const QByteArray display = m_server.display();
    const bool compositing = windowManager == WindowManager::xfwm4Compositing;
    // openbox names its check window before it takes map requests (one made meanwhile is lost): it
    // is ready once it has listed the windows already there (an empty client list). xfwm4 lists
    // none until a window comes.
    const auto ready = [&] {
        return windowManagerRuns(display) && (xfwm4 || rootPropertySet(display, "_NET_CLIENT_LIST"))
               && (!compositing || selectionOwned(display, "_NET_WM_CM_S0"));
    };
    if (!processEventsUntil(ready, 30000)) {
        m_skipReason = QStringLiteral("%1 did not announce itself (state %2, exit %3, display %4)").arg(name).arg(int(m_windowManager->state())).arg(m_windowManager->exitCode()).arg(QString::fromLatin1(display));
        return;
    }
    m_display = display;
}

PrivateX11Desktop::~PrivateX11Desktop()
{
    for (const auto& client : m_clients) {
        client->kill();
        client->waitForFinished(10000);
    }
    // Killed, not asked to end: fluxbox saves its settings on the way out with a sync that waits
    // for the whole disk's writes (seconds on a busy machine).
    if (m_windowManager->state() != QProcess::NotRunning) {
        m_windowManager->kill();
        m_windowManager->waitForFinished(10000);
    }
    m_settings.reset();
}

PrivateX11Desktop::Client PrivateX11Desktop::startProgram(const QString& program, const QStringList& arguments)
{
    auto process = std::make_shared<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    process->setProcessEnvironment(environment);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program, arguments);
    m_clients.append(process);
    Client client{process.get(), 0};
    if (process->waitForStarted(20000))
        client.processId = qint32(process->processId());
    return client;
}

PrivateX11Desktop::Client PrivateX11Desktop::startClient(const QStringList& options)
{
    auto process = std::make_shared<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(QUAYMARK_X11_TEST_CLIENT), options);
    m_clients.append(process);
    Client client{process.get(), 0};
    if (!process->waitForStarted(20000))
        return client;
    client.processId = qint32(process->processId());
    QByteArray line;
    while (!line.contains('\n') && process->state() == QProcess::Running && process->waitForReadyRead(30000))
        line += process->readAllStandardOutput();
    client.window = line.trimmed().toUInt();
    if (client.window == 0)
        qWarning("test client gave no window: state %d, exit %d, output \"%s\" \"%s\"", int(process->state()), process->exitCode(),
                 line.constData(), process->readAllStandardError().constData());
    return client;
}

namespace {

std::unique_ptr<PrivateX11Desktop>& ownDesktop()
{
    static std::unique_ptr<PrivateX11Desktop> desktop;
    return desktop;
}

} // namespace

PrivateX11Desktop* programDesktop()
{
    return ownDesktop().get();
}

bool startProgramDesktop(QString& reason)
{
    const QByteArray screen = qgetenv("QUAYMARK_TEST_X11_SCREEN");
    if (screen.isEmpty())
        return true;
    const QList<QByteArray> sides = screen.split('x');
    const QSize size(sides.value(0).toInt(), sides.value(1).toInt());
    if (sides.size() != 2 || size.isEmpty()) {
        reason = QStringLiteral("QUAYMARK_TEST_X11_SCREEN is not <width>x<height>");
        return false;
    }
    // The window manager by name (QUAYMARK_TEST_X11_WINDOW_MANAGER): openbox unless named.
    const QByteArray managerName = qgetenv("QUAYMARK_TEST_X11_WINDOW_MANAGER");
    std::optional<PrivateX11Desktop::WindowManager> manager;
    if (managerName.isEmpty() || managerName == "openbox")
        manager = PrivateX11Desktop::WindowManager::openbox;
    else if (managerName == "fluxbox")
        manager = PrivateX11Desktop::WindowManager::fluxbox;
    else if (managerName == "xfwm4")
        manager = PrivateX11Desktop::WindowManager::xfwm4;
    else if (managerName == "xfwm4Compositing")
        manager = PrivateX11Desktop::WindowManager::xfwm4Compositing;
    if (!manager) {
        reason = QStringLiteral("QUAYMARK_TEST_X11_WINDOW_MANAGER is none of openbox, fluxbox, xfwm4, xfwm4Compositing");
        return false;
    }
    ownDesktop() = std::make_unique<PrivateX11Desktop>(size, QStringList(), PrivateX11Desktop::NewWindows::focused, *manager);
    if (ownDesktop()->display().isEmpty()) {
        reason = ownDesktop()->skipReason();
        ownDesktop().reset();
        return false;
    }
    qputenv("DISPLAY", ownDesktop()->display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The toolkit's own accessibility bridge would join the bus a test's accessibility session
    // announces on the display's root window: it is given a bus no one serves instead, as the
    // offscreen runs have none (an accessibility session hands its own programs the real one).
    qputenv("AT_SPI_BUS_ADDRESS", "unix:abstract=quaymark-test-no-accessibility-bus");
    return true;
}

void endProgramDesktop()
{
    ownDesktop().reset();
}

} // namespace quaymark::testing
