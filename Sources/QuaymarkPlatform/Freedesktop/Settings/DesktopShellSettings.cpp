#include "Freedesktop/Settings/DesktopShellSettings.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Freedesktop/Settings/GVariantStringArrayText.hpp"
#include "Freedesktop/Settings/SystemToolAnswers.hpp"

#include <QFile>

#include <functional>

#include <algorithm>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {

const QStringList kDingKeys{QStringLiteral("show-home"), QStringLiteral("show-trash"), QStringLiteral("show-volumes")};
const QString kMateIconsKey = QStringLiteral("show-desktop-icons");
const QString kDockFixedKey = QStringLiteral("dock-fixed");
const QString kDockAutoHideKey = QStringLiteral("autohide");
const QString kXfceIconStyle = QStringLiteral("/desktop-icons/style");
const QString kXfcePanels = QStringLiteral("/panels");
// Xfce's icon styles: none, and the files and launchers (its default).
constexpr int kXfceNoIcons = 0;
constexpr int kXfceFileIcons = 2;
const QString kPlankDocksKey = QStringLiteral("enabled-docks");
const QString kPlankHideModeKey = QStringLiteral("hide-mode");
const QString kPlankDocksPath = QStringLiteral("/net/launchpad/plank/docks/");
// plank's hide modes: none shows the dock always; every other hides it at times.
const QString kPlankNeverHides = QStringLiteral("none");
const QString kPlankDefaultHides = QStringLiteral("intelligent");
const QStringList kPlankHideModes{QStringLiteral("none"),           QStringLiteral("intelligent"),  QStringLiteral("auto"),
                                  QStringLiteral("dodge-maximized"), QStringLiteral("window-dodge"), QStringLiteral("dodge-active")};
// Entries of the process folder looked at at most.
constexpr int kPlankProcessEntries = 1 << 20;
// Xfce's panel hiding: never, and always.
constexpr int kXfceNeverHide = 0;
constexpr int kXfceAlwaysHide = 2;

std::unexpected<SystemSettingError> shellSettingFailed(const QString& message)
{
    return std::unexpected(SystemSettingError{false, message});
}

QString shellToolText(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes.left(1024)).trimmed();
}

// A dock name plank keeps its settings under: one path element of letters, digits, "-" and "_".
bool isPlankDockName(const QString& name)
{
    return !name.isEmpty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    });
}

QStringList outputLines(const QByteArray& output)
{
    QStringList lines;
    for (const QByteArray& line : output.left(GsettingsAnswers::maximumBytes * 4).split('\n'))
        if (const QByteArray trimmed = line.trimmed(); !trimmed.isEmpty())
            lines << QString::fromUtf8(trimmed);
    return lines;
}

} // namespace

bool DesktopShellSettings::handles(SystemSetting setting)
{
    switch (setting) {
    case SystemSetting::hideDesktopIcons:
    case SystemSetting::dockAutoHide:
    case SystemSetting::menuBarAutoHide:
    case SystemSetting::backgroundSounds: return true;
    default: return false;
    }
}

DesktopShellSettings::Answer DesktopShellSettings::run(const QString& program, const QStringList& arguments) const
{
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.timeout = m_options.timeout;
    request.environment = m_options.environment;
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result)
        return {1, result.error().standardOutput, result.error().message.toUtf8(), result.error().kind != ProcessErrorKind::ProgramMissing};
    return {result->exitCode, result->standardOutput, result->standardError, true};
}

bool DesktopShellSettings::schemaHasKeys(const QString& schema, const QStringList& keys) const
{
    const Answer answer = run(m_options.gsettings, {QStringLiteral("list-keys"), schema});
    if (!answer.started || answer.exitCode != 0)
        return false;
    const QStringList listed = outputLines(answer.output);
    return std::all_of(keys.begin(), keys.end(), [&listed](const QString& key) { return listed.contains(key); });
}

const DesktopShellSettings::Routes& DesktopShellSettings::routes()
{
    std::call_once(m_probed, [this] {
        Routes found;
        if (schemaHasKeys(dingSchema, kDingKeys))
            found.icons = Route::ding;
        else if (schemaHasKeys(mateBackgroundSchema, {kMateIconsKey}))
            found.icons = Route::mateBackground;
        // The dock beside plank's (which is asked at each call): GNOME's dock, else an Xfce panel.
        found.plankDocks = plankDocks();
        if (schemaHasKeys(dashToDockSchema, {kDockFixedKey, kDockAutoHideKey}))
            found.dock = Route::dashToDock;
        // Xfce's channels exist where its settings daemon answers.
        const Answer channels = run(m_options.xfconfQuery, {QStringLiteral("-l")});
        if (channels.started && channels.exitCode == 0) {
            const QStringList listed = outputLines(channels.output);
            if (found.icons == Route::none && listed.contains(xfceDesktopChannel))
                found.icons = Route::xfceDesktop;
            if (listed.contains(xfcePanelChannel)) {
                const Answer panels = run(m_options.xfconfQuery, {QStringLiteral("-c"), xfcePanelChannel, QStringLiteral("-p"), kXfcePanels});
                if (panels.exitCode == 0)
                    found.xfcePanels = XfconfAnswers::parseIntegerArray(panels.output).value_or(QList<int>{});
                // The last panel is the dock (Xfce's own layout puts its launchers at the bottom);
                // with two or more, the first is the top bar.
                if (found.dock == Route::none && !found.xfcePanels.isEmpty())
                    found.dock = Route::xfceDockPanel;
                if (found.xfcePanels.size() >= 2)
                    found.menuBar = Route::xfceTopPanel;
            }
        }
        m_routes = std::move(found);
    });
    return m_routes;
}

DesktopShellSettings::Route DesktopShellSettings::route(SystemSetting setting)
{
    const Routes& known = routes();
    switch (setting) {
    case SystemSetting::hideDesktopIcons: return known.icons;
    case SystemSetting::dockAutoHide:
        // The user's own running plank is the dock on this display.
        if (!known.plankDocks.isEmpty() && plankRunsHere())
            return Route::plank;
        return known.dock;
    case SystemSetting::menuBarAutoHide: return known.menuBar;
    default: return Route::none;
    }
}

std::unexpected<SystemSettingError> DesktopShellSettings::unavailable(SystemSetting setting) const
{
    switch (setting) {
    case SystemSetting::hideDesktopIcons:
        return std::unexpected(SystemSettingError{true, QStringLiteral("no desktop-icons setting (GNOME's desktop-icons extension, MATE, Xfce)")});
    case SystemSetting::dockAutoHide:
        if (!m_routes.plankDocks.isEmpty())
            return std::unexpected(SystemSettingError{true, QStringLiteral("plank is installed but does not run on this display"),
                                                      SystemSettingError::Lack::dockNotRunning});
        return std::unexpected(SystemSettingError{true, QStringLiteral("no dock hiding setting (GNOME's dock extensions, plank, an Xfce panel)")});
    case SystemSetting::menuBarAutoHide:
        return std::unexpected(SystemSettingError{true, QStringLiteral("no top bar hiding setting (a second Xfce panel)")});
    default:
        return std::unexpected(SystemSettingError{true, QStringLiteral("no background sounds on this desktop")});
    }
}

std::expected<bool, SystemSettingError> DesktopShellSettings::gsettingsFlag(const QString& schema, const QString& key) const
{
    const Answer answer = run(m_options.gsettings, {QStringLiteral("get"), schema, key});
    if (!answer.started)
        return std::unexpected(SystemSettingError{true, QStringLiteral("gsettings is not installed")});
    if (answer.exitCode != 0)
        return shellSettingFailed(shellToolText(answer.error));
    const std::optional<bool> value = GsettingsAnswers::parseBoolean(answer.output);
    if (!value)
        return shellSettingFailed(QStringLiteral("gsettings gave no true or false"));
    return *value;
}

std::expected<void, SystemSettingError> DesktopShellSettings::gsettings(const QStringList& arguments) const
{
    const Answer answer = run(m_options.gsettings, arguments);
    if (!answer.started)
        return std::unexpected(SystemSettingError{true, QStringLiteral("gsettings is not installed")});
    if (answer.exitCode != 0)
        return shellSettingFailed(shellToolText(answer.error));
    return {};
}

std::expected<int, SystemSettingError> DesktopShellSettings::xfconfInteger(const QString& channel, const QString& property, int absent) const
{
    const Answer answer = run(m_options.xfconfQuery, {QStringLiteral("-c"), channel, QStringLiteral("-p"), property});
    if (!answer.started)
        return std::unexpected(SystemSettingError{true, QStringLiteral("xfconf-query is not installed")});
    if (answer.exitCode != 0) {
        if (XfconfAnswers::isMissingProperty(answer.error + answer.output))
            return absent;
        return shellSettingFailed(shellToolText(answer.error));
    }
    const std::optional<int> value = XfconfAnswers::parseInteger(answer.output);
    if (!value)
        return shellSettingFailed(QStringLiteral("xfconf-query gave no number"));
    return *value;
}

std::expected<void, SystemSettingError> DesktopShellSettings::setXfconfInteger(const QString& channel, const QString& property, int value) const
{
    const Answer answer = run(m_options.xfconfQuery, {QStringLiteral("-c"), channel, QStringLiteral("-p"), property, QStringLiteral("-n"),
                                                      QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"), QString::number(value)});
    if (!answer.started)
        return std::unexpected(SystemSettingError{true, QStringLiteral("xfconf-query is not installed")});
    if (answer.exitCode != 0)
        return shellSettingFailed(shellToolText(answer.error + answer.output));
    return {};
}

namespace {

// An X display name without its screen (":0.0" is ":0").
QByteArrayView withoutScreen(QByteArrayView display)
{
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return display;
    const qsizetype dot = display.indexOf('.', colon);
    return dot < 0 ? display : display.first(dot);
}

// A small file of /proc read whole, at most `limit` bytes; none when it can't be opened.
std::optional<QByteArray> readProcessFile(const QByteArray& path, qsizetype limit)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[4096];
    while (bytes.size() < limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, qsizetype(std::min<qint64>(got, qint64(limit) - bytes.size())));
    }
    ::close(fd);
    return bytes;
}

// Whether a process of this kernel name (at most 15 bytes) under `processRoot` also passes
// `passes`, given its folder; the walk is bounded.
bool anyProcessNamed(const QString& processRoot, const QByteArray& name, const std::function<bool(const QByteArray& process)>& passes)
{
    const QByteArray root = QFile::encodeName(processRoot);
    DIR* folder = ::opendir(root.constData());
    if (!folder)
        return false;
    const QByteArray wanted = name.left(15);
    bool found = false;
    int seen = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (++seen > kPlankProcessEntries)
            break;
        const QByteArrayView number(entry->d_name);
        if (number.isEmpty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const QByteArray process = root + '/' + number.toByteArray();
        const std::optional<QByteArray> comm = readProcessFile(process + "/comm", 64);
        if (!comm || QByteArrayView(*comm).trimmed() != wanted || !passes(process))
            continue;
        found = true;
        break;
    }
    ::closedir(folder);
    return found;
}

} // namespace


bool DesktopShellSettings::ownProcessRuns(const QString& processRoot, const QByteArray& name, unsigned uid, const QByteArray& display,
                                          const QByteArray& waylandDisplay)
{
    if (display.isEmpty() && waylandDisplay.isEmpty())
        return false;
    return anyProcessNamed(processRoot, name, [&](const QByteArray& process) {
        // The process folder belongs to the process's user.
        struct stat owner {};
        if (::stat(process.constData(), &owner) != 0 || owner.st_uid != uid)
            return false;
        const std::optional<QByteArray> environment = readProcessFile(process + "/environ", maximumEnvironmentBytes);
        if (!environment)
            return false;
        const ProcessEnvironmentAnswers::DisplayNames names = ProcessEnvironmentAnswers::displayNames(*environment);
        return (!display.isEmpty() && !names.display.isEmpty() && withoutScreen(names.display) == withoutScreen(display))
               || (!waylandDisplay.isEmpty() && names.waylandDisplay == waylandDisplay);
    });
}

QByteArray DesktopShellSettings::environmentValue(const char* name) const
{
    if (!m_options.environment)
        return qgetenv(name);
    const QString prefix = QString::fromLatin1(name) + u'=';
    for (const QString& entry : *m_options.environment)
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size()).toLocal8Bit();
    return {};
}

bool DesktopShellSettings::plankRunsHere() const
{
    return ownProcessRuns(m_options.processRoot, QByteArrayLiteral("plank"), m_options.uid.value_or(unsigned(::getuid())),
                          environmentValue("DISPLAY"), environmentValue("WAYLAND_DISPLAY"));
}

QStringList DesktopShellSettings::plankDocks() const
{
    const Answer answer = run(m_options.gsettings, {QStringLiteral("get"), plankSchema, kPlankDocksKey});
    if (!answer.started || answer.exitCode != 0)
        return {};
    const std::optional<QStringList> names = gvariant_string_array_text::parse(answer.output);
    if (!names)
        return {};
    QStringList docks;
    for (const QString& name : *names) {
        if (docks.size() >= maximumPlankDocks)
            break;
        if (!isPlankDockName(name))
            continue;
        const QString dock = plankDockSchema + u':' + kPlankDocksPath + name + u'/';
        if (!docks.contains(dock) && schemaHasKeys(dock, {kPlankHideModeKey}))
            docks << dock;
    }
    return docks;
}

std::expected<QString, SystemSettingError> DesktopShellSettings::plankHideMode(const QString& dock) const
{
    const Answer answer = run(m_options.gsettings, {QStringLiteral("get"), dock, kPlankHideModeKey});
    if (!answer.started)
        return std::unexpected(SystemSettingError{true, QStringLiteral("gsettings is not installed")});
    if (answer.exitCode != 0)
        return shellSettingFailed(shellToolText(answer.error));
    const std::optional<QString> mode = GsettingsAnswers::parseString(answer.output);
    if (!mode || !kPlankHideModes.contains(*mode))
        return shellSettingFailed(QStringLiteral("plank gave no hide mode it knows"));
    return *mode;
}

QString DesktopShellSettings::panelProperty(SystemSetting setting)
{
    const QList<int>& panels = routes().xfcePanels;
    const int panel = setting == SystemSetting::menuBarAutoHide ? panels.constFirst() : panels.constLast();
    return QStringLiteral("/panels/panel-%1/autohide-behavior").arg(panel);
}

std::expected<bool, SystemSettingError> DesktopShellSettings::flag(SystemSetting setting)
{
    switch (route(setting)) {
    case Route::none: return unavailable(setting);
    case Route::ding: {
        // Hidden while none of the extension's icons shows.
        for (const QString& key : kDingKeys) {
            const auto shown = gsettingsFlag(dingSchema, key);
            if (!shown)
                return std::unexpected(shown.error());
            if (*shown)
                return false;
        }
        return true;
    }
    case Route::mateBackground: {
        const auto shown = gsettingsFlag(mateBackgroundSchema, kMateIconsKey);
        if (!shown)
            return std::unexpected(shown.error());
        return !*shown;
    }
    case Route::dashToDock: {
        const auto fixed = gsettingsFlag(dashToDockSchema, kDockFixedKey);
        if (!fixed)
            return std::unexpected(fixed.error());
        if (*fixed)
            return false;
        return gsettingsFlag(dashToDockSchema, kDockAutoHideKey);
    }
    case Route::plank: {
        // The first dock answers for them all; each is written alike.
        const auto mode = plankHideMode(routes().plankDocks.constFirst());
        if (!mode)
            return std::unexpected(mode.error());
        return *mode != kPlankNeverHides;
    }
    case Route::xfceDesktop: {
        const auto style = xfconfInteger(xfceDesktopChannel, kXfceIconStyle, kXfceFileIcons);
        if (!style)
            return std::unexpected(style.error());
        return *style == kXfceNoIcons;
    }
    case Route::xfceDockPanel:
    case Route::xfceTopPanel: {
        const auto behaviour = xfconfInteger(xfcePanelChannel, panelProperty(setting), kXfceNeverHide);
        if (!behaviour)
            return std::unexpected(behaviour.error());
        return *behaviour != kXfceNeverHide;
    }
    }
    return unavailable(setting);
}

std::expected<void, SystemSettingError> DesktopShellSettings::setFlag(SystemSetting setting, bool on)
{
    const QString value = on ? QStringLiteral("false") : QStringLiteral("true");
    switch (route(setting)) {
    case Route::none: return unavailable(setting);
    case Route::ding:
        // Hiding turns each icon off; showing gives the keys back their defaults.
        for (const QString& key : kDingKeys) {
            const auto done = on ? gsettings({QStringLiteral("set"), dingSchema, key, QStringLiteral("false")})
                                 : gsettings({QStringLiteral("reset"), dingSchema, key});
            if (!done)
                return done;
        }
        return {};
    case Route::mateBackground:
        return gsettings({QStringLiteral("set"), mateBackgroundSchema, kMateIconsKey, value});
    case Route::dashToDock:
        if (on) {
            if (const auto done = gsettings({QStringLiteral("set"), dashToDockSchema, kDockAutoHideKey, QStringLiteral("true")}); !done)
                return done;
        }
        return gsettings({QStringLiteral("set"), dashToDockSchema, kDockFixedKey, value});
    case Route::plank:
        for (const QString& dock : routes().plankDocks) {
            const auto current = plankHideMode(dock);
            // A dock that hides itself already keeps its own way of hiding; one already shown
            // keeps the way it had.
            if (current && (*current != kPlankNeverHides) == on)
                continue;
            QString wanted = kPlankNeverHides;
            if (on) {
                const std::lock_guard lock(m_hideModesLock);
                wanted = m_hideModes.take(dock);
                if (wanted.isEmpty())
                    wanted = kPlankDefaultHides;
            }
            const QString mode = QLatin1Char('\'') + wanted + QLatin1Char('\'');
            if (const auto done = gsettings({QStringLiteral("set"), dock, kPlankHideModeKey, mode}); !done)
                return done;
            if (!on && current) {
                const std::lock_guard lock(m_hideModesLock);
                m_hideModes.insert(dock, *current);
            }
        }
        return {};
    case Route::xfceDesktop:
        return setXfconfInteger(xfceDesktopChannel, kXfceIconStyle, on ? kXfceNoIcons : kXfceFileIcons);
    case Route::xfceDockPanel:
    case Route::xfceTopPanel: {
        const QString property = panelProperty(setting);
        const auto current = xfconfInteger(xfcePanelChannel, property, kXfceNeverHide);
        // A panel that hides already keeps its own way of hiding ("intelligently" or "always");
        // one shown again hides as it did before.
        if (current && (*current != kXfceNeverHide) == on)
            return {};
        int wanted = kXfceNeverHide;
        if (on) {
            const std::lock_guard lock(m_hideModesLock);
            bool known = false;
            const int before = m_hideModes.take(property).toInt(&known);
            wanted = known && before != kXfceNeverHide ? before : kXfceAlwaysHide;
        }
        if (const auto done = setXfconfInteger(xfcePanelChannel, property, wanted); !done)
            return done;
        if (!on && current) {
            const std::lock_guard lock(m_hideModesLock);
            m_hideModes.insert(property, QString::number(*current));
        }
        return {};
    }
    }
    return unavailable(setting);
}

} // namespace quaymark::platform
