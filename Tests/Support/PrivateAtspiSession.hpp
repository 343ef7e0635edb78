#pragma once

#include "Support/PrivateBus.hpp"
#include "Support/X11TestServer.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

#include <signal.h>

namespace quaymark::testing {

// A private accessibility session for one test on a given X display: a private session bus,
// Debian's AT-SPI bus launcher on it (accessibility switched on) and the test notebook, a small
// GTK 3 program with a menu bar (File > Mark, File > Add Tab) and a notebook of tabs. Everything
// it starts ends with it.
class PrivateAtspiSession {
public:
    // enabled: the session's accessibility switch is turned on at once (else left as the
    // launcher starts it: off).
    explicit PrivateAtspiSession(const QByteArray& display, bool enabled = true)
    {
        const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
        if (display.isEmpty()) {
            m_skipReason = QStringLiteral("no X display");
            return;
        }
        if (!QFile::exists(launcher) || !QFile::exists(python())) {
            m_skipReason = QStringLiteral("no AT-SPI bus launcher or no system Python (scripts/bootstrap installs at-spi2-core)");
            return;
        }
        if (!m_bus.isUp() || !m_folder.isValid()) {
            m_skipReason = QStringLiteral("no private session bus");
            return;
        }
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(display));
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        // The launcher's socket goes to a folder of this session; no settings are written.
        const QString runtime = m_folder.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        m_environment.remove(QStringLiteral("NO_AT_BRIDGE"));
        // Its programs find its bus as a session's do (the test program's own toolkit may be kept off it).
        m_environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        m_launcher.setProcessEnvironment(m_environment);
        m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_launcher.start(launcher, {QStringLiteral("--launch-immediately")});
        if (!m_launcher.waitForStarted(10000)) {
            m_skipReason = QStringLiteral("the AT-SPI bus launcher did not start");
            return;
        }
        m_connection = std::make_unique<QDBusConnection>(m_bus.connect(QStringLiteral("atspi-test-session")));
        const bool registered = processEventsUntil([&] {
            return m_connection->interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value();
        });
        if (!registered) {
            m_skipReason = QStringLiteral("the AT-SPI bus launcher did not take org.a11y.Bus");
            return;
        }
        // Accessibility on, as the user's switch would turn it on.
        if (enabled && !setEnabled(true)) {
            m_skipReason = QStringLiteral("the AT-SPI bus launcher did not take the switch");
            return;
        }
        m_up = true;
    }

    // The session's accessibility switch (org.a11y.Status IsEnabled).
    bool setEnabled(bool enabled)
    {
        auto set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                  QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(enabled))});
        return m_connection->call(set, QDBus::Block, 10000).type() != QDBusMessage::ErrorMessage;
    }
    ~PrivateAtspiSession()
    {
        if (m_fake.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_fake.processId()), SIGCONT);
            m_fake.write("quit\n");
            m_fake.closeWriteChannel();
            if (!m_fake.waitForFinished(5000)) {
                m_fake.kill();
                m_fake.waitForFinished(5000);
            }
        }
        endNotebook();
        if (m_launcher.state() != QProcess::NotRunning) {
            m_launcher.terminate();
            if (!m_launcher.waitForFinished(5000)) {
                m_launcher.kill();
                m_launcher.waitForFinished(5000);
            }
        }
    }

    // IsEnabled as the launcher answers it; none when it does not.
    std::optional<bool> isEnabled() const
    {
        auto get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                  QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")});
        const QDBusMessage reply = m_connection->call(get, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().front()).variant();
        if (value.typeId() != QMetaType::Bool)
            return std::nullopt;
        return value.toBool();
    }

    bool isUp() const { return m_up; }
    const QString& skipReason() const { return m_skipReason; }
    QDBusConnection sessionBus() const { return *m_connection; }
    // What a program started in this session runs with: its display, bus and runtime folder.
    const QProcessEnvironment& environment() const { return m_environment; }

    // Starts the notebook with these tab titles; its pid once it shows, 0 when it did not come.
    // onTheBus false: it shows off the accessibility bus, and joins it on "join".
    qint32 startNotebook(const QStringList& titles = {}, bool onTheBus = true)
    {
        QProcessEnvironment environment = m_environment;
        if (!onTheBus)
            environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        m_notebook.setProcessEnvironment(environment);
        m_notebook.setProcessChannelMode(QProcess::SeparateChannels);
        m_notebook.start(python(), QStringList{QStringLiteral(QUAYMARK_TEST_FIXTURES "/Atspi/notebook.py")} + titles);
        if (!m_notebook.waitForStarted(10000) || !waitForLine("ready"))
            return 0;
        return qint32(m_notebook.processId());
    }
    // The notebook asked to end (its input closed), killed when it does not; whether it ended.
    bool endNotebook()
    {
        if (m_notebook.state() == QProcess::NotRunning)
            return true;
        ::kill(pid_t(m_notebook.processId()), SIGCONT);
        m_notebook.closeWriteChannel();
        if (!m_notebook.waitForFinished(5000)) {
            m_notebook.kill();
            m_notebook.waitForFinished(5000);
        }
        return m_notebook.state() == QProcess::NotRunning;
    }
    // Runs the event loop until the notebook printed this line (lines read before are kept).
    bool waitForLine(const QByteArray& line)
    {
        return processEventsUntil([&] { return sawLine(line); }, 60000);
    }
    // Whether the notebook printed this line by now (lines read before are kept).
    bool sawLine(const QByteArray& line)
    {
        while (m_notebook.canReadLine())
            m_lines << m_notebook.readLine().trimmed();
        return m_lines.contains(line);
    }
    void send(const QByteArray& line) { m_notebook.write(line + '\n'); }

    // Starts an application whose accessible tree is the JSON given (Fixtures/Atspi/fake_application.py
    // says its form); its pid once it joined the registry, 0 when it did not.
    qint32 startFakeApplication(const QByteArray& tree)
    {
        m_fake.setProcessEnvironment(m_environment);
        m_fake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_fake.start(python(), {QStringLiteral(QUAYMARK_TEST_FIXTURES "/Atspi/fake_application.py"), QString::fromUtf8(tree)});
        if (!m_fake.waitForStarted(10000) || !waitForFakeLine("ready")) {
            qWarning("fake application: state %d, exit %d, %s", int(m_fake.state()), m_fake.exitCode(),
                     m_fake.readAllStandardOutput().constData());
            return 0;
        }
        return qint32(m_fake.processId());
    }
    // Runs the event loop until the fake application printed this line; each line counts once.
    bool waitForFakeLine(const QByteArray& line)
    {
        bool seen = false;
        return processEventsUntil([&] {
            while (m_fake.canReadLine())
                m_fakeLines << m_fake.readLine().trimmed();
            seen = seen || m_fakeLines.removeOne(line);
            return seen;
        }, 60000);
    }
    // Writes a line to the fake application's standard input (its commands: fake_application.py).
    void sendFake(const QByteArray& line) { m_fake.write(line + '\n'); }
    // The fake application's lines so far that start with the prefix, taken.
    QList<QByteArray> takeFakeLines(const QByteArray& prefix)
    {
        while (m_fake.canReadLine())
            m_fakeLines << m_fake.readLine().trimmed();
        QList<QByteArray> taken;
        for (auto it = m_fakeLines.begin(); it != m_fakeLines.end();) {
            if (it->startsWith(prefix)) {
                taken << *it;
                it = m_fakeLines.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }
    void stopNotebook() { ::kill(pid_t(m_notebook.processId()), SIGSTOP); }
    void continueNotebook() { ::kill(pid_t(m_notebook.processId()), SIGCONT); }

private:
    static QString python() { return QStringLiteral("/usr/bin/python3"); }

    platform::testing::PrivateBus m_bus;
    QTemporaryDir m_folder;
    QProcessEnvironment m_environment;
    QProcess m_launcher;
    QProcess m_notebook;
    QProcess m_fake;
    QList<QByteArray> m_fakeLines;
    std::unique_ptr<QDBusConnection> m_connection;
    QList<QByteArray> m_lines;
    QString m_skipReason;
    bool m_up = false;
};

} // namespace quaymark::testing
