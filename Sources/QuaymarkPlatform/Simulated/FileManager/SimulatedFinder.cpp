#include "Simulated/FileManager/SimulatedFinder.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <sys/stat.h>

#include <cmath>

namespace quaymark::platform {

namespace {

struct FinderTrashEntry {
    QString path;
    QString name;
    bool isFolder = false;
    qint64 bytes = 0;
};

QList<FinderTrashEntry> finderTrashEntries(const QStringList& folders)
{
    QList<FinderTrashEntry> found;
    for (const QString& folder : folders) {
        const QDir directory(folder);
        const QStringList names = directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            if (found.size() >= SimulatedFinder::maximumTrashItems)
                return found;
            FinderTrashEntry entry{directory.filePath(name), name};
            struct stat status {};
            if (::lstat(NativePath::toNative(entry.path).constData(), &status) != 0)
                continue;
            entry.isFolder = S_ISDIR(status.st_mode);
            entry.bytes = qint64(status.st_size);
            found.append(entry);
        }
    }
    return found;
}

// The sizes of everything in a folder, links not followed.
qint64 nestedBytes(const QString& folder)
{
    qint64 bytes = 0;
    int walked = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext() && ++walked <= SimulatedFinder::maximumWalkedEntries) {
        const QString path = it.next();
        struct stat status {};
        if (::lstat(NativePath::toNative(path).constData(), &status) == 0 && !S_ISDIR(status.st_mode))
            bytes += qint64(status.st_size);
    }
    return bytes;
}

// A number as the script language writes it: whole below 2^29, else a real in exponent form.
QByteArray scriptNumber(qint64 value)
{
    if (value < (qint64(1) << 29))
        return QByteArray::number(value);
    const int exponent = int(std::floor(std::log10(double(value))));
    const double mantissa = double(value) / std::pow(10.0, exponent);
    return QByteArray::number(mantissa, 'g', 15) + "E+" + QByteArray::number(exponent);
}

} // namespace

SimulatedFinder::SimulatedFinder(std::function<QStringList()> trashFolders, std::shared_ptr<const Permissions> permissions,
                                 std::function<QStringList()> windowFolders)
    : m_trashFolders(std::move(trashFolders)), m_windowFolders(std::move(windowFolders)), m_permissions(std::move(permissions))
{
}

void SimulatedFinder::setStalled(bool stalled)
{
    {
        const std::lock_guard lock(m_mutex);
        m_stalled = stalled;
    }
    m_released.notify_all();
}

QList<SimulatedFinder::Run> SimulatedFinder::runs() const
{
    const std::lock_guard lock(m_mutex);
    return m_runs;
}

FileManagerScriptRun SimulatedFinder::run(const QString& language, const QString& script, Duration timeout)
{
    {
        std::unique_lock lock(m_mutex);
        m_runs.append(Run{language, script, timeout});
        if (m_runs.size() > maximumRecordedRuns)
            m_runs.removeFirst();
        if (!m_released.wait_for(lock, timeout, [this] { return !m_stalled; }))
            return {};
    }
    if (m_permissions && m_permissions->automationStatus(fileManagerBundleIdentifier) != PermissionStatus::Allowed)
        return {true, 1, {}, "execution error: Not authorized to send Apple events to Finder. (-1743)\n"};
    if (language == QLatin1String("JavaScript") && script.contains(QLatin1String("finder.trash.items.url()")))
        return {true, 0, listing() + '\n', {}};
    if (language == QLatin1String("AppleScript") && script.contains(QLatin1String("set totalBytes to 0")))
        return {true, 0, summary() + '\n', {}};
    if (language == QLatin1String("AppleScript") && script.contains(QLatin1String("repeat with w in Finder windows")))
        return {true, 0, windowFolderLines(), {}};
    if (auto answer = trashWindowAnswer(language, script))
        return *answer;
    return {true, 1, {}, "syntax error: A identifier can’t go after this identifier. (-2741)\n"};
}

QByteArray SimulatedFinder::listing() const
{
    QJsonArray answer;
    for (const FinderTrashEntry& entry : finderTrashEntries(m_trashFolders ? m_trashFolders() : QStringList{})) {
        answer.append(QJsonObject{
            {QStringLiteral("url"), QUrl::fromLocalFile(entry.path).toString(QUrl::FullyEncoded)},
            {QStringLiteral("name"), entry.name},
            {QStringLiteral("bytes"), entry.isFolder ? QJsonValue(QJsonValue::Null) : QJsonValue(double(entry.bytes))},
        });
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QByteArray SimulatedFinder::windowFolderLines() const
{
    QByteArray lines;
    for (const QString& folder : m_windowFolders ? m_windowFolders() : QStringList{}) {
        // A window without a folder (a search, Recents) has no target to take as an alias.
        if (!folder.isEmpty())
            lines += folder.toUtf8() + (folder.endsWith(QLatin1Char('/')) ? "\n" : "/\n");
    }
    return lines;
}

QByteArray SimulatedFinder::summary() const
{
    const QList<FinderTrashEntry> entries = finderTrashEntries(m_trashFolders ? m_trashFolders() : QStringList{});
    qint64 total = 0;
    for (const FinderTrashEntry& entry : entries)
        total += entry.isFolder ? nestedBytes(entry.path) : entry.bytes;
    return QByteArray::number(entries.size()) + '\n' + scriptNumber(total);
}

} // namespace quaymark::platform
