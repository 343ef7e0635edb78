#include "Processes/PactlAudioActivity.hpp"

#include "Foundation/ProcessRunner.hpp"

#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace quaymark::platform {

namespace {

constexpr Duration readTimeout = seconds(2);
const QString defaultTopic; // the default device's listeners

} // namespace

std::optional<QString> PactlAudioActivity::findClient()
{
    const QString path = ProcessRunner::resolveProgram(QStringLiteral("pactl"));
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

bool PactlAudioActivity::serverListens(const QByteArray& pulseServer, const QByteArray& runtimeDirectory)
{
    if (!pulseServer.isEmpty())
        return true;
    if (runtimeDirectory.isEmpty() || !runtimeDirectory.startsWith('/'))
        return false;
    const QByteArray socket = runtimeDirectory + (runtimeDirectory.endsWith('/') ? "pulse/native" : "/pulse/native");
    struct stat info = {};
    return ::stat(socket.constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::shared_ptr<PactlAudioActivity> PactlAudioActivity::ifInstalled()
{
    if (!serverListens(qgetenv("PULSE_SERVER"), qgetenv("XDG_RUNTIME_DIR")))
        return nullptr;
    const std::optional<QString> path = findClient();
    return path ? std::make_shared<PactlAudioActivity>(*path) : nullptr;
}

PactlAudioActivity::PactlAudioActivity(QString clientPath)
    : m_clientPath(std::move(clientPath))
{
}

PactlAudioActivity::~PactlAudioActivity()
{
    if (m_subscription) {
        m_subscription->disconnect(this);
        m_subscription->terminate();
        if (!m_subscription->waitForFinished(int(ProcessRunner::terminateGrace.count()))) {
            m_subscription->kill();
            m_subscription->waitForFinished(int(ProcessRunner::terminateGrace.count()));
        }
    }
}

std::optional<QString> PactlAudioActivity::parseDefaultSink(const QByteArray& output)
{
    const QString name = QString::fromUtf8(output).trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('\n')) || name == QLatin1String("@DEFAULT_SINK@"))
        return std::nullopt;
    return name;
}

std::optional<QString> PactlAudioActivity::parseSinkState(const QByteArray& output, const QString& sink)
{
    // "<index>\t<name>\t<driver>\t<sample spec>\t<state>"
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('\t');
        if (fields.size() >= 5 && QString::fromUtf8(fields[1]) == sink)
            return QString::fromUtf8(fields[4]).trimmed().toUpper();
    }
    return std::nullopt;
}

PactlAudioActivity::Event PactlAudioActivity::parseEvent(const QByteArray& line)
{
    // "Event 'change' on sink #56", "Event 'new' on sink-input #12", "Event 'change' on server #-1"
    static const QRegularExpression form(QStringLiteral("^Event '([a-z]+)' on ([a-z-]+) #-?\\d+$"));
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(line).trimmed());
    if (!match.hasMatch())
        return Event::none;
    const QString facility = match.captured(2);
    if (facility == QLatin1String("server"))
        return Event::serverChanged;
    if (facility == QLatin1String("sink") || facility == QLatin1String("sink-input"))
        return Event::sinkChanged;
    return Event::none;
}

std::optional<QByteArray> PactlAudioActivity::runClient(const QStringList& arguments) const
{
    ProcessRequest request;
    request.program = m_clientPath;
    request.arguments = arguments;
    request.timeout = readTimeout;
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result || result->exitCode != 0)
        return std::nullopt;
    return result->standardOutput;
}

std::optional<QString> PactlAudioActivity::defaultOutputDevice()
{
    const std::optional<QByteArray> output = runClient({QStringLiteral("get-default-sink")});
    return output ? parseDefaultSink(*output) : std::nullopt;
}

std::optional<bool> PactlAudioActivity::isRunningSomewhere(const QString& device)
{
    const std::optional<QByteArray> output = runClient({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    if (!output)
        return std::nullopt;
    const std::optional<QString> state = parseSinkState(*output, device);
    if (!state)
        return std::nullopt;
    return *state == QLatin1String("RUNNING");
}

AudioActivity::ListenerID PactlAudioActivity::addDefaultDeviceListener(std::function<void()> listener)
{
    const ListenerID id = m_listeners.add(defaultTopic, std::move(listener));
    QMetaObject::invokeMethod(this, &PactlAudioActivity::ensureSubscribed, Qt::QueuedConnection);
    return id;
}

AudioActivity::ListenerID PactlAudioActivity::addRunningListener(const QString& device, std::function<void()> listener)
{
    const ListenerID id = m_listeners.add(device, std::move(listener));
    QMetaObject::invokeMethod(this, &PactlAudioActivity::ensureSubscribed, Qt::QueuedConnection);
    return id;
}

void PactlAudioActivity::removeListener(ListenerID id)
{
    m_listeners.remove(id);
}

void PactlAudioActivity::ensureSubscribed()
{
    if (m_subscription)
        return;
    // Long-running by design: it lives as long as this object and is stopped with it.
    m_subscription = new QProcess(this);
    m_subscription->setProgram(m_clientPath);
    m_subscription->setArguments({QStringLiteral("subscribe")});
    m_subscription->setStandardErrorFile(QProcess::nullDevice());
    connect(m_subscription, &QProcess::readyReadStandardOutput, this, &PactlAudioActivity::readEvents);
    m_subscription->start(QIODevice::ReadOnly);
}

void PactlAudioActivity::readEvents()
{
    m_pending += m_subscription->readAllStandardOutput();
    bool sinks = false;
    bool server = false;
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const Event event = parseEvent(m_pending.left(end));
        m_pending.remove(0, end + 1);
        sinks = sinks || event == Event::sinkChanged;
        server = server || event == Event::serverChanged;
    }
    if (m_pending.size() > 4096)
        m_pending.clear(); // a line this long is no event
    if (server)
        m_listeners.notify(defaultTopic);
    if (sinks) {
        QSet<QString> devices;
        for (const QString& topic : m_listeners.topics())
            if (!topic.isEmpty())
                devices.insert(topic);
        for (const QString& device : devices)
            m_listeners.notify(device);
    }
}

} // namespace quaymark::platform
