#include "Support/KWinTestSession.hpp"

#include "Support/CompositorReadyFile.hpp"
#include "Support/NormalUser.hpp"

#include "Wayland/KWinScreenShot.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUuid>

#include <QThread>

#include <fake-input-client.h>
#include <wayland-client.h>

#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::testing {

namespace {

constexpr int kKWinStartDeadlineMilliseconds = 120000;
const QString kSocketName = QStringLiteral("quaymark-kwin");

bool writeFile(const QString& path, const QByteArray& text, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Exec quoting of the desktop entry format.
QByteArray quotedExec(const QString& program)
{
    QByteArray quoted = QFile::encodeName(program);
    quoted.replace('\\', "\\\\\\\\");
    for (const char reserved : {'"', '`', '$'})
        quoted.replace(QByteArray(1, reserved), QByteArray("\\\\") + reserved);
    return '"' + quoted + '"';
}

} // namespace

KWinTestSession::KWinTestSession(Options options) : m_output(options.output)
{
    const QString kwin = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (kwin.isEmpty() || bus.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty()
        || (dropsToNormalUser() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())) {
        m_failure = QStringLiteral("kwin_wayland, dbus-daemon, Xwayland or setpriv is missing (scripts/bootstrap installs them)");
        return;
    }
    if (!m_root.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    const QDir root(m_root.path());
    // The session's user reads the session's files and owns its runtime, home and KWin's folders.
    ::chmod(QFile::encodeName(m_root.path()).constData(), 0755);
    m_runtime = root.filePath(QStringLiteral("runtime"));
    const QStringList sessionFolders{QStringLiteral("runtime"), QStringLiteral("home"), QStringLiteral("config"), QStringLiteral("cache"),
                                   QStringLiteral("data")};
    for (const QString& folder : sessionFolders)
        QDir().mkpath(root.filePath(folder));
    ::chmod(QFile::encodeName(m_runtime).constData(), 0700);
    // A copy of the binary: no file capabilities come with it.
    const QString program = root.filePath(QStringLiteral("bin/kwin_wayland"));
    QDir().mkpath(root.filePath(QStringLiteral("bin")));
    if (!QFile::copy(kwin, program) || ::chmod(QFile::encodeName(program).constData(), 0755) != 0) {
        m_failure = QStringLiteral("kwin_wayland cannot be copied");
        return;
    }
    QByteArray entry = "[Desktop Entry]\nType=Application\nName=Quaymark tests\nExec="
                       + quotedExec(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()) + "\n";
    QByteArrayList interfaces;
    if (options.windowList)
        interfaces << "org_kde_plasma_window_management" << "org_kde_plasma_virtual_desktop_management";
    if (options.fakeInput)
        interfaces << "org_kde_kwin_fake_input";
    if (!interfaces.isEmpty())
        entry += "X-KDE-Wayland-Interfaces=" + interfaces.join(',') + "\n";
    if (options.screenShots)
        entry += "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n";
    const QByteArray config = "[Desktops]\nNumber=" + QByteArray::number(options.desktops) + "\nRows=1\n"
                              "[Compositing]\nEnabled=false\n";
    // Once Wayland and XWayland are up KWin starts this, which writes the session's environment.
    // XWayland lets in KWin's user only: a root test's X11 reads need root let in too.
    const QByteArray letRootIn = dropsToNormalUser() ? "xhost +si:localuser:root >/dev/null 2>&1\n" : "";
    const QByteArray ready = "#!/bin/sh\n" + letRootIn
                             + "env > \"$XDG_RUNTIME_DIR/ready.tmp\" && mv \"$XDG_RUNTIME_DIR/ready.tmp\" "
                               "\"$XDG_RUNTIME_DIR/ready\"\n"
                               // The session lasts while KWin does: a plain long sleep outlived it.
                               "while kill -0 \"$PPID\" 2>/dev/null; do sleep 1; done\n";
    // The session bus lets in its user and the test's (a session bus admits its own user only).
    QByteArray users = "    <allow user=\"" + QByteArray::number(sessionUser()) + "\"/>\n";
    if (::geteuid() != sessionUser())
        users += "    <allow user=\"" + QByteArray::number(::geteuid()) + "\"/>\n";
    const QByteArray busConfig = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n  <include>/usr/share/dbus-1/session.conf</include>\n"
                                 "  <policy context=\"default\">\n" + users + "  </policy>\n</busconfig>\n";
    if (!writeFile(root.filePath(QStringLiteral("share/applications/quaymark-tests.desktop")), entry, 0644)
        || !writeFile(root.filePath(QStringLiteral("config/kwinrc")), config, 0644)
        || !writeFile(root.filePath(QStringLiteral("ready.sh")), ready, 0755)
        || !writeFile(root.filePath(QStringLiteral("bus.conf")), busConfig, 0644)) {
        m_failure = QStringLiteral("the session's files cannot be written");
        return;
    }
    for (const QString& folder : sessionFolders)
        if (!giveToSessionUser(root.filePath(folder))) {
            m_failure = QStringLiteral("the session's folders cannot be given to uid %1").arg(kNormalUser);
            return;
        }

    const QString busSocket = QDir(m_runtime).filePath(QStringLiteral("bus"));
    m_busAddress = QStringLiteral("unix:path=") + busSocket;
    m_bus.setProcessChannelMode(QProcess::MergedChannels);
    m_bus.setStandardOutputFile(root.filePath(QStringLiteral("bus.log")));
    startAsSessionUser(m_bus, bus, {QStringLiteral("--config-file=") + root.filePath(QStringLiteral("bus.conf")), QStringLiteral("--nofork"),
                                    QStringLiteral("--address=") + m_busAddress});
    if (!m_bus.waitForStarted(20000)) {
        m_failure = QStringLiteral("dbus-daemon did not start");
        return;
    }
    const QDeadlineTimer busDeadline(20000);
    while (!QFile::exists(busSocket) && m_bus.state() == QProcess::Running && !busDeadline.hasExpired())
        m_bus.waitForFinished(50);

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("share")) + QStringLiteral(":/usr/local/share:/usr/share"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    m_kwin.setProcessEnvironment(environment);
    m_kwin.setWorkingDirectory(m_runtime);
    m_kwin.setProcessChannelMode(QProcess::MergedChannels);
    m_kwin.setStandardOutputFile(root.filePath(QStringLiteral("kwin.log")));
    // KWin knows a client by its /proc/PID/exe, which uid 65534 may read of a root test's process
    // only with CAP_SYS_PTRACE: kept where the entry names interfaces for the test program.
    const bool namesInterfaces = !interfaces.isEmpty() || options.screenShots;
    startAsSessionUser(m_kwin, program,
                       {QStringLiteral("--virtual"), QStringLiteral("--xwayland"), QStringLiteral("--socket"), kSocketName,
                        QStringLiteral("--no-lockscreen"), QStringLiteral("--no-global-shortcuts"), QStringLiteral("--no-kactivities"),
                        QStringLiteral("--width"), QString::number(options.output.width()), QStringLiteral("--height"),
                        QString::number(options.output.height()), root.filePath(QStringLiteral("ready.sh"))},
                       namesInterfaces ? QStringList{QStringLiteral("sys_ptrace")} : QStringList{});
    if (!m_kwin.waitForStarted(20000)) {
        m_failure = QStringLiteral("kwin_wayland did not start");
        return;
    }
    const auto written = waitForCompositorReadyFile(m_kwin, m_runtime + QStringLiteral("/ready"),
                                                    root.filePath(QStringLiteral("kwin.log")), QStringLiteral("KWin"),
                                                    kKWinStartDeadlineMilliseconds);
    if (!written) {
        m_failure = written.error();
        return;
    }
    const QByteArray wayland = written->value("WAYLAND_DISPLAY");
    const QByteArray display = written->value("DISPLAY");
    if (wayland.isEmpty() || display.isEmpty()) {
        m_failure = QStringLiteral("KWin's session names no Wayland or X display");
        return;
    }
    m_waylandDisplay = wayland.startsWith('/') ? wayland : QFile::encodeName(m_runtime) + '/' + wayland;
    m_x11Display = display;
}

struct KWinTestSession::FakePointer {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    org_kde_kwin_fake_input* input = nullptr;
    ~FakePointer()
    {
        if (input)
            org_kde_kwin_fake_input_destroy(input);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
};

bool KWinTestSession::movePointer(QPoint point)
{
    if (m_waylandDisplay.isEmpty())
        return false;
    if (!m_pointer) {
        auto pointer = std::make_unique<FakePointer>();
        pointer->display = wl_display_connect(m_waylandDisplay.constData());
        if (!pointer->display)
            return false;
        pointer->registry = wl_display_get_registry(pointer->display);
        static const wl_registry_listener listener{
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
                auto* self = static_cast<FakePointer*>(data);
                // Absolute motion came with version 3.
                if (qstrcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && !self->input && version >= 3)
                    self->input = static_cast<org_kde_kwin_fake_input*>(
                        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3));
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(pointer->registry, &listener, pointer.get());
        if (wl_display_roundtrip(pointer->display) < 0 || !pointer->input)
            return false;
        org_kde_kwin_fake_input_authenticate(pointer->input, "Quaymark tests", "moves the pointer as a mouse does");
        if (wl_display_roundtrip(pointer->display) < 0)
            return false;
        m_pointer = std::move(pointer);
    }
    org_kde_kwin_fake_input_pointer_motion_absolute(m_pointer->input, wl_fixed_from_int(point.x()), wl_fixed_from_int(point.y()));
    if (wl_display_roundtrip(m_pointer->display) < 0)
        return false;
    m_pointerAt = point;
    return true;
}

bool KWinTestSession::movePointerAlong(const QList<QPoint>& path, int steps, int stepMs)
{
    if (path.isEmpty())
        return false;
    QPoint from = m_pointerAt.value_or(path.first());
    for (const QPoint& to : path) {
        for (int step = 1; step <= std::max(1, steps); ++step) {
            const QPoint at = from + (to - from) * step / std::max(1, steps);
            if (!movePointer(at))
                return false;
            QThread::msleep(static_cast<unsigned long>(std::max(0, stepMs)));
            QCoreApplication::processEvents();
        }
        from = to;
    }
    return true;
}

bool KWinTestSession::click()
{
    if (!m_pointer)
        return false;
    constexpr quint32 leftButton = 0x110; // BTN_LEFT
    for (const quint32 state : {1u, 0u}) {
        org_kde_kwin_fake_input_button(m_pointer->input, leftButton, state);
        if (wl_display_roundtrip(m_pointer->display) < 0)
            return false;
        QThread::msleep(40);
    }
    return true;
}

QString KWinTestSession::screenshot(const QString& path) const
{
    const QString name = QStringLiteral("quaymark-kwin-shot-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString why;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, name);
        const quaymark::platform::KWinScreenShot shots(bus);
        // The whole output, every window on it and the panel.
        const QVariantMap options{{QStringLiteral("include-cursor"), false}, {QStringLiteral("native-resolution"), false}};
        const auto picture = shots.capture(QStringLiteral("CaptureArea"),
                                           {0, 0, uint(m_output.width()), uint(m_output.height()), options}, std::chrono::seconds(20));
        if (!picture)
            why = picture.error();
        else if (!picture->save(path, "PNG"))
            why = QStringLiteral("the picture cannot be saved to ") + path;
    }
    QDBusConnection::disconnectFromBus(name);
    return why;
}

KWinTestSession::~KWinTestSession()
{
    m_pointer.reset();
    for (QProcess* process : {&m_kwin, &m_bus}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(20000)) {
            process->kill();
            process->waitForFinished(20000);
        }
    }
}

std::unique_ptr<QProcess> KWinTestSession::startGtkWindow(const QString& appId, const QString& title, const QString& colour)
{
    const QString script = QDir(m_root.path()).filePath(QStringLiteral("window.py"));
    if (!QFile::exists(script))
        (void)writeFile(script,
                        "import sys\nimport gi\ngi.require_version('Gtk', '3.0')\ngi.require_version('Gdk', '3.0')\n"
                        "from gi.repository import Gtk, Gdk, GLib\n"
                        "GLib.set_prgname(sys.argv[1])\nwindow = Gtk.Window(title=sys.argv[2])\nwindow.set_default_size(400, 300)\n"
                        "if len(sys.argv) > 3:\n"
                        "    css = Gtk.CssProvider()\n"
                        "    css.load_from_data(('window, window * { background: %s; }' % sys.argv[3]).encode())\n"
                        "    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, 800)\n"
                        "window.connect('destroy', Gtk.main_quit)\nwindow.show_all()\nGtk.main()\n",
                        0644);
    auto window = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(m_waylandDisplay));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    environment.remove(QStringLiteral("DISPLAY"));
    if (dropsToNormalUser())
        environment.insert(QStringLiteral("HOME"), QDir(m_root.path()).filePath(QStringLiteral("home")));
    window->setProcessEnvironment(environment);
    window->setProcessChannelMode(QProcess::MergedChannels);
    window->setStandardOutputFile(QProcess::nullDevice());
    // Debian's Python, which has the GTK bindings.
    QStringList arguments{script, appId, title};
    if (!colour.isEmpty())
        arguments << colour;
    startAsSessionUser(*window, QStringLiteral("/usr/bin/python3"), arguments);
    window->waitForStarted(20000);
    return window;
}

std::unique_ptr<QProcess> KWinTestSession::startXterm(const QString& className, const QString& title, const QString& background)
{
    auto xterm = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(m_x11Display));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (dropsToNormalUser())
        environment.insert(QStringLiteral("HOME"), QDir(m_root.path()).filePath(QStringLiteral("home")));
    xterm->setProcessEnvironment(environment);
    xterm->setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments{QStringLiteral("-class"), className, QStringLiteral("-T"), title};
    if (!background.isEmpty())
        arguments << QStringLiteral("-bg") << background << QStringLiteral("-geometry") << QStringLiteral("80x24+0+0");
    arguments << QStringLiteral("-e") << QStringLiteral("sleep") << QStringLiteral("100000");
    startAsSessionUser(*xterm, QStringLiteral("xterm"), arguments);
    xterm->waitForStarted(20000);
    return xterm;
}

namespace {

QDBusMessage askKWin(const QString& busAddress, const QString& method, const QVariantList& arguments)
{
    const QString name = QStringLiteral("kwin-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QDBusMessage answer;
    {
        QDBusConnection connection = QDBusConnection::connectToBus(busAddress, name);
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"),
                                                           QStringLiteral("org.kde.KWin"), method);
        call.setArguments(arguments);
        answer = connection.call(call, QDBus::Block, 20000);
    }
    QDBusConnection::disconnectFromBus(name);
    return answer;
}

} // namespace

int KWinTestSession::currentDesktop() const
{
    const QDBusMessage answer = askKWin(m_busAddress, QStringLiteral("currentDesktop"), {});
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() ? answer.arguments().first().toInt() : 0;
}

bool KWinTestSession::setCurrentDesktop(int desktop) const
{
    const QDBusMessage answer = askKWin(m_busAddress, QStringLiteral("setCurrentDesktop"), {desktop});
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() && answer.arguments().first().toBool();
}

} // namespace quaymark::testing
