#include "Services/NowPlaying/NowPlayingProbeRoutes.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/System/SystemLog.hpp"
#include "Services/NowPlaying/MediaProbeServer.hpp"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quaymark {

namespace {

const QString plainRead = QStringLiteral("allowedBrowsers=");
const QString untitled = QStringLiteral("暂无标题");
const QString playingAudio = QStringLiteral("正在播放音频");

std::optional<QString> optionalString(const QJsonObject& object, const QString& key, bool& ok)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        ok = false;
    return value.toString();
}

QString requiredString(const QJsonObject& object, const QString& key, bool& ok)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        ok = false;
    return value.toString();
}

double requiredNumber(const QJsonObject& object, const QString& key, bool& ok)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        ok = false;
    return value.toDouble();
}

bool requiredBool(const QJsonObject& object, const QString& key, bool& ok)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        ok = false;
    return value.toBool();
}

std::optional<ProbeSnapshot> decodeSnapshot(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    bool ok = true;
    ProbeSnapshot snapshot;
    snapshot.id = optionalString(object, QStringLiteral("id"), ok);
    snapshot.title = requiredString(object, QStringLiteral("title"), ok);
    snapshot.subtitle = requiredString(object, QStringLiteral("subtitle"), ok);
    snapshot.source = requiredString(object, QStringLiteral("source"), ok);
    snapshot.sourceURL = optionalString(object, QStringLiteral("sourceURL"), ok);
    snapshot.duration = requiredNumber(object, QStringLiteral("duration"), ok);
    snapshot.elapsed = requiredNumber(object, QStringLiteral("elapsed"), ok);
    snapshot.isPlaying = requiredBool(object, QStringLiteral("isPlaying"), ok);
    snapshot.artworkBase64 = optionalString(object, QStringLiteral("artworkBase64"), ok);
    const std::optional<PlayerPlaybackMode> mode =
        fromRaw<PlayerPlaybackMode>(requiredString(object, QStringLiteral("playbackMode"), ok));
    if (!mode)
        ok = false;
    snapshot.playbackMode = mode.value_or(PlayerPlaybackMode::off);
    snapshot.supportsSingleLoop = requiredBool(object, QStringLiteral("supportsSingleLoop"), ok);
    snapshot.supportsListLoop = requiredBool(object, QStringLiteral("supportsListLoop"), ok);
    snapshot.supportsListShuffle = requiredBool(object, QStringLiteral("supportsListShuffle"), ok);
    if (const QJsonValue primary = object.value(QStringLiteral("isSystemPrimary")); !primary.isUndefined() && !primary.isNull()) {
        if (!primary.isBool())
            ok = false;
        snapshot.isSystemPrimary = primary.toBool();
    }
    if (const QJsonValue rate = object.value(QStringLiteral("playbackRate")); !rate.isUndefined() && !rate.isNull()) {
        if (!rate.isDouble())
            ok = false;
        snapshot.playbackRate = rate.toDouble();
    }
    snapshot.commandTargetBundleIdentifier = optionalString(object, QStringLiteral("commandTargetBundleIdentifier"), ok);
    if (!ok)
        return std::nullopt;
    return snapshot;
}

// Case, diacritics and width folded, white space runs made one space, trimmed.
QString normalised(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return folded.toCaseFolded().replace(spaces, QStringLiteral(" ")).trimmed();
}

bool hasEvidence(const ProbeSnapshot& snapshot)
{
    if (snapshot.duration > 0 || snapshot.elapsed > 0 || (snapshot.artworkBase64 && !snapshot.artworkBase64->isEmpty()))
        return true;
    if (!snapshot.sourceURL || snapshot.sourceURL->isEmpty())
        return false;
    const QUrl url(*snapshot.sourceURL, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    if (!url.isLocalFile())
        return true;
    return QFileInfo(url.path()).suffix().compare(QStringLiteral("app"), Qt::CaseInsensitive) != 0;
}

std::vector<char*> pointers(std::vector<QByteArray>& bytes)
{
    std::vector<char*> result;
    for (QByteArray& entry : bytes)
        result.push_back(entry.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

NowPlayingProbeRoutes::NowPlayingProbeRoutes(Options options, std::shared_ptr<SerialQueue> queue, const Clock& clock)
    : m_options(std::move(options))
    , m_queue(std::move(queue))
    , m_clock(clock)
{
}

NowPlayingProbeRoutes::~NowPlayingProbeRoutes() = default;

QString NowPlayingProbeRoutes::installedLibrary(const QString& applicationDirectory)
{
    if (applicationDirectory.isEmpty())
        return {};
    // A build folder keeps it in lib/, an installed program in lib/quaymark/.
    for (const char* relative : {"/../lib/libQuaymarkMediaProbe.so", "/../lib/quaymark/libQuaymarkMediaProbe.so"}) {
        const QString path = QDir::cleanPath(applicationDirectory + QLatin1String(relative));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString NowPlayingProbeRoutes::installedTool(const QString& applicationDirectory)
{
    if (applicationDirectory.isEmpty())
        return {};
    // Beside the program in a build folder, in libexec/quaymark/ when installed.
    for (const char* relative : {"/QuaymarkMediaProbeTool", "/../libexec/quaymark/QuaymarkMediaProbeTool"}) {
        const QString path = QDir::cleanPath(applicationDirectory + QLatin1String(relative));
        const QFileInfo file(path);
        if (file.isFile() && file.isExecutable())
            return path;
    }
    return {};
}

QString NowPlayingProbeRoutes::loaderScript()
{
    // The host names itself for the probe it runs (its command line and, cut to the kernel's 15
    // bytes, its process name), so ps and top show the probe rather than an interpreter.
    return QStringList{
        QStringLiteral("$0 = \"%1\";").arg(QLatin1String(hostProcessName)),
        QStringLiteral("use DynaLoader;"),
        QStringLiteral("my $h = DynaLoader::dl_load_file($ARGV[0], 0) or die DynaLoader::dl_error();"),
        QStringLiteral("my $s = DynaLoader::dl_find_symbol($h, \"QuaymarkMediaProbeMain\") or die DynaLoader::dl_error();"),
        QStringLiteral("DynaLoader::dl_install_xsub(\"main::run\", $s);"),
        QStringLiteral("run();"),
    }
        .join(QLatin1Char('\n'));
}

QString NowPlayingProbeRoutes::perlRequest(const QStringList& arguments)
{
    if (arguments.size() > 2 && arguments.at(0) == QLatin1String("playbackMode"))
        return QStringLiteral("playbackMode ") + arguments.at(1) + QLatin1Char(' ') + arguments.at(2);
    return QStringLiteral("snapshot");
}

MediaProbeServer* NowPlayingProbeRoutes::perlServer()
{
    if (m_perlServer)
        return m_perlFailureCount <= 2 ? m_perlServer.get() : nullptr;
    // Looked up again at every request until it is there.
    if (m_options.library.isEmpty() || !QFileInfo(m_options.library).isFile())
        return nullptr;
    MediaProbeServer::Options server;
    server.executable = m_options.perl;
    server.arguments = {QStringLiteral("-e"), loaderScript(), m_options.library};
    server.environment = m_options.environment;
    server.coldResponseTimeout = m_options.hostColdTimeout;
    server.warmResponseTimeout = m_options.warmTimeout;
    server.onEvent = [handler = m_options.onSystemChange] {
        if (handler)
            handler();
    };
    MediaProbeServer::ignoreBrokenPipe();
    m_perlServer = std::make_shared<MediaProbeServer>(std::move(server), m_queue, m_clock);
    return m_perlServer.get();
}

MediaProbeServer* NowPlayingProbeRoutes::toolServer()
{
    if (m_toolServer)
        return m_toolServer.get();
    if (m_options.tool.isEmpty() || !QFileInfo(m_options.tool).isExecutable())
        return nullptr;
    MediaProbeServer::Options server;
    server.executable = m_options.tool;
    server.arguments = {QStringLiteral("serve"), plainRead};
    server.environment = m_options.environment;
    server.coldResponseTimeout = m_options.toolColdTimeout;
    server.warmResponseTimeout = m_options.warmTimeout;
    MediaProbeServer::ignoreBrokenPipe();
    m_toolServer = std::make_shared<MediaProbeServer>(std::move(server), m_queue, m_clock);
    return m_toolServer.get();
}

std::optional<QByteArray> NowPlayingProbeRoutes::runProbe(const QStringList& arguments)
{
    if (MediaProbeServer* server = perlServer()) {
        if (std::optional<QByteArray> answer = server->request(perlRequest(arguments))) {
            m_perlFailureCount = 0;
            return answer;
        }
        ++m_perlFailureCount;
        if (m_options.log)
            m_options.log->write(platform::SystemLogType::Error, QStringLiteral("NowPlaying"),
                                 QStringLiteral("Quaymark 播放探针 perl 通道失败 %1 次，本次改走 swift 兜底").arg(m_perlFailureCount));
    }
    if (arguments == QStringList{plainRead}) {
        if (MediaProbeServer* server = toolServer()) {
            if (std::optional<QByteArray> answer = server->request(QStringLiteral("snapshot")))
                return answer;
        }
    }
    return runOneShot(arguments);
}

std::optional<QByteArray> NowPlayingProbeRoutes::runOneShot(const QStringList& arguments) const
{
    if (m_options.tool.isEmpty() || !QFileInfo(m_options.tool).isExecutable())
        return std::nullopt;
    int fromChild[2] = {-1, -1};
    if (::pipe2(fromChild, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<QByteArray> argv{m_options.tool.toLocal8Bit()};
    for (const QString& argument : arguments)
        argv.push_back(argument.toLocal8Bit());
    std::vector<QByteArray> envp = probeEnvironment(m_options.environment);
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envPointers = pointers(envp);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv.front().constData(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fromChild[1]);
    if (spawned != 0) {
        ::close(fromChild[0]);
        return std::nullopt;
    }
    // Read to the end, within the time-out: a stuck run must not hold the service queue.
    using SteadyClock = std::chrono::steady_clock;
    const auto deadline = SteadyClock::now()
                          + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(m_options.oneShotTimeout));
    QByteArray output;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0)
            break;
        pollfd ready{fromChild[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char chunk[65536];
        const ssize_t count = ::read(fromChild[0], chunk, sizeof chunk);
        if (count > 0)
            output.append(chunk, count);
        else if (count == 0 || errno != EINTR)
            ended = true;
    }
    ::close(fromChild[0]);
    int status = 0;
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    }
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    // The answer line without its line feed.
    if (output.endsWith('\n'))
        output.chop(1);
    return output;
}

std::optional<QList<ProbeSnapshot>> NowPlayingProbeRoutes::decodeSnapshots(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (const QJsonValue items = object.value(QStringLiteral("items")); items.isArray()) {
        QList<ProbeSnapshot> snapshots;
        bool all = true;
        for (const QJsonValue& item : items.toArray()) {
            std::optional<ProbeSnapshot> snapshot = decodeSnapshot(item);
            if (!snapshot) {
                all = false;
                break;
            }
            snapshots.append(*snapshot);
        }
        if (all)
            return snapshots;
    }
    if (std::optional<ProbeSnapshot> single = decodeSnapshot(object))
        return QList<ProbeSnapshot>{*single};
    return std::nullopt;
}

bool NowPlayingProbeRoutes::keeps(const ProbeSnapshot& snapshot,
                                  const std::function<bool(const QString&, const QString&)>& isFakeSource)
{
    const QString id = snapshot.id.value_or(QString());
    if (id == NowPlayingInfo::empty().id)
        return false;
    if (!hasEvidence(snapshot)) {
        const QString title = snapshot.title.trimmed();
        const QString source = snapshot.source.trimmed();
        if (title.isEmpty() || title == untitled || snapshot.subtitle.trimmed() == playingAudio)
            return false;
        if (!source.isEmpty() && normalised(snapshot.title) == normalised(snapshot.source))
            return false;
    }
    if (isFakeSource
        && (isFakeSource(snapshot.source, snapshot.title) || isFakeSource(snapshot.source, snapshot.subtitle)
            || isFakeSource(id, snapshot.title)))
        return false;
    return true;
}

NowPlayingInfo NowPlayingProbeRoutes::info(const ProbeSnapshot& snapshot, const QString& fallbackID, const QDateTime& now)
{
    NowPlayingInfo item;
    item.id = snapshot.id.value_or(fallbackID);
    item.title = snapshot.title;
    item.subtitle = snapshot.subtitle;
    item.source = snapshot.source;
    if (snapshot.sourceURL) {
        const QUrl url(*snapshot.sourceURL, QUrl::StrictMode);
        if (url.isValid() && !snapshot.sourceURL->isEmpty())
            item.sourceURL = url;
    }
    if (snapshot.artworkBase64) {
        const auto decoded = QByteArray::fromBase64Encoding(snapshot.artworkBase64->toLatin1(),
                                                            QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !snapshot.artworkBase64->contains(QLatin1Char('\n'))) {
            QImage image = QImage::fromData(*decoded);
            if (!image.isNull())
                item.artwork = image;
        }
    }
    item.duration = snapshot.duration;
    item.elapsed = snapshot.elapsed;
    item.isPlaying = snapshot.isPlaying;
    item.playbackMode = snapshot.playbackMode;
    item.supportsSingleLoop = snapshot.supportsSingleLoop;
    item.supportsListLoop = snapshot.supportsListLoop;
    item.supportsListShuffle = snapshot.supportsListShuffle;
    item.isSystemPrimary = snapshot.isSystemPrimary.value_or(fallbackID == NowPlayingIDs::system);
    const QString target = snapshot.commandTargetBundleIdentifier.value_or(QString());
    item.commandTarget = target.trimmed().isEmpty() ? MediaCommandTarget::uncontrollable()
                                                    : MediaCommandTarget::systemNowPlaying(target);
    item.elapsedSampledAt = now;
    item.playbackRate = snapshot.playbackRate.value_or(snapshot.isPlaying ? 1.0 : 0.0);
    return item;
}

std::optional<QList<NowPlayingInfo>> NowPlayingProbeRoutes::probeItems(const QStringList& arguments)
{
    const std::optional<QByteArray> answer = runProbe(arguments);
    if (!answer || answer->isEmpty())
        return std::nullopt;
    const std::optional<QList<ProbeSnapshot>> snapshots = decodeSnapshots(*answer);
    if (!snapshots)
        return std::nullopt;
    const QDateTime now = m_clock.now();
    QList<NowPlayingInfo> items;
    for (const ProbeSnapshot& snapshot : *snapshots) {
        if (keeps(snapshot, m_options.isFakeSource))
            items.append(info(snapshot, NowPlayingIDs::probeFallback(items.size()), now));
    }
    return m_options.merged ? m_options.merged(items) : items;
}

bool NowPlayingProbeRoutes::stopIdleServers()
{
    bool running = false;
    for (const std::shared_ptr<MediaProbeServer>& server : {m_perlServer, m_toolServer})
        if (server) {
            server->stopIfIdle();
            running = running || server->isRunning();
        }
    return running;
}

} // namespace quaymark
