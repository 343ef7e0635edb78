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
    start();
}

GsettingsColorSchemeFollower::~GsettingsColorSchemeFollower()
{
    if (m_monitor) {
        m_monitor->disconnect(this);
        m_monitor->kill();
        m_monitor->waitForFinished(1000);
    }
}

ColorScheme GsettingsColorSchemeFollower::schemeOf(const QString& value)
{
    return value == QLatin1String("prefer-dark") ? ColorScheme::Dark : ColorScheme::Light;
}

bool GsettingsColorSchemeFollower::isFollowing() const
{
    return m_monitor && m_monitor->state() == QProcess::Running;
}

AppearancePreferences GsettingsColorSchemeFollower::preferences() const
{
    AppearancePreferences result = m_fallback ? m_fallback->preferences() : AppearancePreferences{};
    if (m_changed != ColorScheme::Unknown)
        result.colorScheme = m_changed;
    return result;
}

void GsettingsColorSchemeFollower::start()
{
    delete m_monitor;
    m_monitor = new QProcess(this);
    m_monitor->setProgram(m_options.gsettings);
    m_monitor->setArguments({QStringLiteral("monitor"), schema, QString::fromLatin1(key)});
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

void GsettingsColorSchemeFollower::readLines()
{
    m_pending += m_monitor->readAllStandardOutput();
    std::optional<QString> last;
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        if (const std::optional<QString> value = GsettingsAnswers::parseMonitoredString(m_pending.left(end), key))
            last = value;
        m_pending.remove(0, end + 1);
    }
    if (m_pending.size() > GsettingsAnswers::maximumBytes)
        m_pending.clear(); // a line this long is no change of the key
    if (!last)
        return;
    const ColorScheme scheme = schemeOf(*last);
    if (scheme == m_changed)
        return;
    m_changed = scheme;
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
