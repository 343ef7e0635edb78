#include "Services/Apps/NotificationBadgeService.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Platform/Accessibility/StatusLabels.hpp"
#include "Storage/SqliteDatabase.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace quaymark {

struct NotificationBadgeService::ReadRequest {
    FullDiskAccessSnapshot fullDiskAccess;
    QList<RegularRunningApps::Entry> applications;
    std::shared_ptr<platform::StatusLabels> statusLabels;
    Configuration configuration;
    QString databasePath;
    std::optional<std::pair<DatabaseStamp, Badges>> lastDatabaseRead;
};

NotificationBadgeService::NotificationBadgeService(std::shared_ptr<RegularRunningApps> runningApps,
                                                   std::shared_ptr<platform::StatusLabels> statusLabels,
                                                   Configuration configuration, QObject* parent)
    : QObject(parent), m_runningApps(std::move(runningApps)), m_statusLabels(std::move(statusLabels)),
      m_configuration(std::move(configuration))
{
}

NotificationBadgeService::NotificationBadgeService(std::shared_ptr<RegularRunningApps> runningApps,
                                                   std::shared_ptr<platform::StatusLabels> statusLabels,
                                                   QObject* parent)
    : NotificationBadgeService(std::move(runningApps), std::move(statusLabels), Configuration{}, parent)
{
}

NotificationBadgeService::~NotificationBadgeService() = default;

QString NotificationBadgeService::notificationDatabasePath() const
{
    // The notification centre's database exists only on the Mac: the user's own desktop has none
    // to read or watch.
    if (QuaymarkDesktopWords::isOwnDesktop())
        return {};
    return QDir(m_configuration.homeDirectory)
        .filePath(QStringLiteral("Library/Group Containers/group.com.apple.usernoted/db2/db"));
}

void NotificationBadgeService::refresh(const FullDiskAccessSnapshot& fullDiskAccessSnapshot,
                                       std::function<void()> completion)
{
    if (completion)
        m_refreshCompletions.push_back(std::move(completion));
    if (m_isRefreshing)
        return;
    m_isRefreshing = true;

    // The workspace belongs to the main thread: its application list is taken here, the slow reads
    // (database, labels, the fallback tool) run on a worker.
    auto request = std::make_shared<ReadRequest>(ReadRequest{
        fullDiskAccessSnapshot, m_runningApps ? m_runningApps->current() : QList<RegularRunningApps::Entry>{},
        m_statusLabels, m_configuration, notificationDatabasePath(), m_lastDatabaseRead});
    QPointer<NotificationBadgeService> self(this);
    SerialQueue::runConcurrently([self, request] {
        ReadResult result = readBadges(*request);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result = std::move(result)]() mutable {
                if (self)
                    self->publish(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void NotificationBadgeService::publish(ReadResult result)
{
    if (result.openedDatabase)
        ++m_databaseReads;
    m_lastDatabaseRead = std::move(result.database);
    Badges badges = std::move(result.badges);
    const bool changed = badges != m_badges;
    m_badges = std::move(badges);
    m_isRefreshing = false;
    auto completions = std::exchange(m_refreshCompletions, {});
    if (changed)
        Q_EMIT badgesChanged();
    for (auto& completion : completions)
        completion();
}

NotificationBadgeService::DatabaseStamp NotificationBadgeService::databaseStamp(const QString& databasePath)
{
    return DatabaseStamp{FileStamp::of(databasePath), FileStamp::of(databasePath + QStringLiteral("-wal"))};
}

NotificationBadgeService::ReadResult NotificationBadgeService::readBadges(const ReadRequest& request)
{
    ReadResult result;
    Badges database;
    if (!request.databasePath.isEmpty() && request.fullDiskAccess.effectiveState == FullDiskAccessEffectiveState::effective) {
        const DatabaseStamp stamp = databaseStamp(request.databasePath);
        if (request.lastDatabaseRead && request.lastDatabaseRead->first == stamp) {
            database = request.lastDatabaseRead->second;
        } else {
            database = readNotificationCenterBadges(request.databasePath, request.configuration.databaseBusyTimeout);
            result.openedDatabase = true;
        }
        // Kept only when the files did not change while they were read and their change times lie
        // clear of now: a write in the same tick of the file system's clock leaves the same time.
        const qint64 nowNanoseconds = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
        const auto modified = [](const std::optional<FileStamp>& file) { return file ? file->modifiedNanoseconds : 0; };
        const qint64 newest = std::max(modified(stamp.database), modified(stamp.log));
        if (databaseStamp(request.databasePath) == stamp && nowNanoseconds - newest > 2'000'000'000LL)
            result.database = std::pair(stamp, database);
    }
    const Badges labels = readLaunchServicesBadges(request.applications, request.statusLabels.get(), request.configuration);
    result.badges = mergedBadges(database, labels);
    return result;
}

NotificationBadgeService::Badges NotificationBadgeService::mergedBadges(const Badges& databaseBadges,
                                                                        const Badges& statusLabelBadges)
{
    Badges result = databaseBadges;
    for (auto it = statusLabelBadges.cbegin(); it != statusLabelBadges.cend(); ++it) {
        if (it.value() > 0)
            result.insert(it.key(), it.value());
        else
            result.remove(it.key());
    }
    return result;
}

NotificationBadgeService::Badges NotificationBadgeService::readNotificationCenterBadges(const QString& databasePath,
                                                                                       Duration busyTimeout)
{
    Badges badges;
    SqliteDatabase::Options options;
    options.busyTimeout = busyTimeout;
    auto database = SqliteDatabase::openReadOnly(databasePath, options);
    if (!database)
        return badges;
    auto statement =
        database->prepare(QStringLiteral("select identifier, badge from app where badge is not null and badge > 0"));
    if (!statement)
        return badges;
    while (true) {
        auto row = statement->step();
        if (!row || !*row)
            break;
        const auto identifier = statement->text(0);
        if (!identifier)
            continue;
        badges.insert(*identifier, statement->int32(1));
    }
    return badges;
}

NotificationBadgeService::Badges
NotificationBadgeService::readLaunchServicesBadges(const QList<RegularRunningApps::Entry>& applications,
                                                   const platform::StatusLabels* statusLabels,
                                                   const Configuration& configuration)
{
    Badges badges;
    if (statusLabels && statusLabels->isAvailable()) {
        for (const auto& application : applications) {
            if (!application.bundleIdentifier)
                continue;
            const auto label = statusLabels->applicationStatusLabel(application.processID, *application.bundleIdentifier);
            if (!label)
                continue;
            const qint64 count = parseBadgeLabel(*label);
            badges.insert(*application.bundleIdentifier, std::max(count, badges.value(*application.bundleIdentifier, 0)));
        }
        return badges;
    }

    QSet<QString> identifiers;
    for (const auto& application : applications) {
        if (application.bundleIdentifier)
            identifiers.insert(*application.bundleIdentifier);
    }
    for (const QString& identifier : identifiers) {
        if (const auto count = readLaunchServicesBadge(identifier, configuration))
            badges.insert(identifier, *count);
    }
    return badges;
}

std::optional<qint64> NotificationBadgeService::readLaunchServicesBadge(const QString& bundleIdentifier,
                                                                        const Configuration& configuration)
{
    ProcessRequest request;
    request.program = configuration.statusLabelTool;
    request.arguments = {QStringLiteral("info"), QStringLiteral("-only"), QStringLiteral("StatusLabel"), bundleIdentifier};
    request.timeout = configuration.statusLabelTimeout;
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result || result->exitCode != 0)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString output = decoder.decode(result->standardOutput + result->standardError);
    if (decoder.hasError())
        return std::nullopt;
    return parseStatusLabelToolOutput(output);
}

qint64 NotificationBadgeService::parseStatusLabelToolOutput(const QString& output)
{
    static const QRegularExpression labelPattern(QStringLiteral(R"re("label"\s*=\s*"(\d+)")re"));
    static const QRegularExpression digits(QStringLiteral(R"(\d+)"));
    QString text = output;
    text.remove(QLatin1Char(','));
    const auto match = labelPattern.match(text);
    if (!match.hasMatch())
        return 0;
    const auto number = digits.match(match.captured(0));
    if (!number.hasMatch())
        return 0;
    return parseBadgeLabel(number.captured(0));
}

qint64 NotificationBadgeService::parseBadgeLabel(const std::optional<QString>& label)
{
    if (!label)
        return 0;
    QString text = *label;
    text.remove(QLatin1Char(','));
    if (text.isEmpty())
        return 0;
    qsizetype start = 0;
    if (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))
        start = 1;
    if (start == text.size())
        return 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok); // fails on overflow
    return ok && value > 0 ? value : 0;
}

} // namespace quaymark
