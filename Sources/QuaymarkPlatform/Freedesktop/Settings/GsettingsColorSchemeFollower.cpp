#include "Freedesktop/Settings/GsettingsColorSchemeFollower.hpp"

#include "Freedesktop/Settings/SystemToolAnswers.hpp"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace quaymark::platform {

namespace {

// How long a monitor that ended waits before it starts again.
constexpr int kRestartDelayMilliseconds = 1000;

} // namespace

GsettingsColorSchemeFollower::GsettingsColorSchemeFollower(Options options, std::shared_ptr<DesktopAppearance> fallback,
                                                           QObject* parent)
    : DesktopAppearance(parent), m_options(std::move(options)), m_fallback(std::move(fallback))
{
    if (m_fallback)
        connect(m_fallback.get(), &DesktopAppearance::changed, this, &DesktopAppearance::changed);
    // The monitor first: a change after the read at start is not missed.
    start();
    readStart(key);
    readStart(themeKey);
}

GsettingsColorSchemeFollower::~GsettingsColorSchemeFollower()
{
    for (QProcess* process : m_readers + QList<QProcess*>{m_monitor}) {
        if (!process)
            continue;
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
    }
}

ColorScheme GsettingsColorSchemeFollower::schemeOf(const QString& value)
{
    return value == QLatin1String("prefer-dark") ? ColorScheme::Dark : ColorScheme::Light;
}

ColorScheme GsettingsColorSchemeFollower::schemeOf(const std::optional<QString>& colorScheme, const std::optional<QString>& theme)
{
    if (colorScheme && *colorScheme != QLatin1String("default"))
        return schemeOf(*colorScheme);
    // No preference: the widget theme tells, as GTK's own programs draw by it.
    if (theme && theme->endsWith(QLatin1String("-dark"), Qt::CaseInsensitive))
        return ColorScheme::Dark;
    return colorScheme || theme ? ColorScheme::Light : ColorScheme::Unknown;
}

bool GsettingsColorSchemeFollower::isFollowing() const
{
    return m_monitor && m_monitor->state() == QProcess::Running;
}

AppearancePreferences GsettingsColorSchemeFollower::preferences() const
{
    AppearancePreferences result = m_fallback ? m_fallback->preferences() : AppearancePreferences{};
    if (m_scheme != ColorScheme::Unknown)
        result.colorScheme = m_scheme;
    return result;
}

void GsettingsColorSchemeFollower::start()
{
    delete m_monitor;
    m_monitor = new QProcess(this);
    m_monitor->setProgram(m_options.gsettings);
    // Every key of the schema: the lines name theirs.
    m_monitor->setArguments({QStringLiteral("monitor"), schema});
    if (m_options.environment)
        m_monitor->setEnvironment(*m_options.environment);
    m_monitor->setStandardErrorFile(QProcess::nullDevice());
    // It ends with the program, however the program ends.
    m_monitor->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(m_monitor, &QProcess::readyReadStandardOutput, this, &GsettingsColorSchemeFollower::readLines);
    connect(m_monitor, &QProcess::finished, this, &GsettingsColorSchemeFollower::ended);
    connect(m_monitor, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended();
    });
    m_monitor->start(QIODevice::ReadOnly);
}

void GsettingsColorSchemeFollower::readStart(const char* name)
{
    auto* reader = new QProcess(this);
    m_readers.append(reader);
    reader->setProgram(m_options.gsettings);
    reader->setArguments({QStringLiteral("get"), schema, QString::fromLatin1(name)});
    if (m_options.environment)
        reader->setEnvironment(*m_options.environment);
    reader->setStandardErrorFile(QProcess::nullDevice());
    reader->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    const QString keyName = QString::fromLatin1(name);
    const auto done = [this, reader, keyName] {
        if (!m_readers.removeOne(reader))
            return;
        reader->deleteLater();
        if (reader->exitStatus() != QProcess::NormalExit || reader->exitCode() != 0 || m_monitored.contains(keyName))
            return;
        if (const std::optional<QString> value = GsettingsAnswers::parseString(reader->read(GsettingsAnswers::maximumBytes + 1)))
            take(keyName, *value);
    };
    connect(reader, &QProcess::finished, this, done);
    connect(reader, &QProcess::errorOccurred, this, [this, reader](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && m_readers.removeOne(reader))
            reader->deleteLater();
    });
    reader->start(QIODevice::ReadOnly);
}

void GsettingsColorSchemeFollower::readLines()
{
    m_pending += m_monitor->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        for (const char* name : {key, themeKey}) {
            if (const std::optional<QString> value = GsettingsAnswers::parseMonitoredString(line, name)) {
                m_monitored.insert(QString::fromLatin1(name));
                take(QString::fromLatin1(name), *value);
            }
        }
    }
    if (m_pending.size() > GsettingsAnswers::maximumBytes)
        m_pending.clear(); // a line this long is no change of the keys
}

void GsettingsColorSchemeFollower::take(const QString& name, const QString& value)
{
    m_values.insert(name, value);
    const auto known = [this](const char* name) -> std::optional<QString> {
        const auto found = m_values.constFind(QString::fromLatin1(name));
        return found == m_values.cend() ? std::nullopt : std::optional(*found);
    };
    const ColorScheme scheme = schemeOf(known(key), known(themeKey));
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    Q_EMIT changed();
}

void GsettingsColorSchemeFollower::ended()
{
    // A missing tool or schema ends at once, each time: a few tries, then the key is left.
    if (m_restarts >= maximumRestarts)
        return;
    ++m_restarts;
    QTimer::singleShot(kRestartDelayMilliseconds, this, [this] {
        if (!isFollowing())
            start();
    });
}

} // namespace quaymark::platform
