#include "Simulated/FileManager/SimulatedFinder.hpp"

#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace quaymark::platform {

namespace {

// The text of the script's first string after `POSIX file "`, its "\\" and "\"" undone; none when
// the script holds no such string or it never ends.
std::optional<QString> finderPosixFileLiteral(const QString& script)
{
    static const QString opening = QStringLiteral("POSIX file \"");
    const qsizetype start = script.indexOf(opening);
    if (start < 0)
        return std::nullopt;
    QString path;
    for (qsizetype i = start + opening.size(); i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('"'))
            return path;
        if (c == QLatin1Char('\\')) {
            if (++i >= script.size())
                return std::nullopt;
            path.append(script.at(i));
            continue;
        }
        path.append(c);
    }
    return std::nullopt;
}

bool finderItemExists(const QString& path)
{
    struct stat status {};
    return !path.isEmpty() && ::lstat(NativePath::toNative(path).constData(), &status) == 0;
}

FileManagerScriptRun finderAnswer(bool value)
{
    return {true, 0, value ? QByteArray("true\n") : QByteArray("false\n"), {}};
}

FileManagerScriptRun finderNotFound()
{
    return {true, 1, {}, "execution error: Finder got an error: File wasn’t found. (-43)\n"};
}

} // namespace

std::optional<FileManagerScriptRun> SimulatedFinder::trashWindowAnswer(const QString& language, const QString& script)
{
    if (language != QLatin1String("AppleScript"))
        return std::nullopt;
    const bool reveals = script.contains(QLatin1String("reveal targetItem"));
    const bool checksSelection = !reveals && script.contains(QLatin1String("(selection as list)"));
    const bool asksExistence = script.contains(QLatin1String("to return exists (POSIX file \""));
    if (!reveals && !checksSelection && !asksExistence)
        return std::nullopt;
    const std::optional<QString> path = finderPosixFileLiteral(script);
    if (!path)
        return FileManagerScriptRun{true, 1, {}, "syntax error: Expected string but found end of script. (-2741)\n"};
    if (asksExistence)
        return finderAnswer(finderItemExists(*path));
    if (!finderItemExists(*path))
        return finderNotFound();
    if (reveals) {
        select(*path);
        return finderAnswer(true);
    }
    return finderAnswer(selection() == *path);
}

std::optional<QString> SimulatedFinder::selection() const
{
    const std::lock_guard lock(m_mutex);
    return m_selection;
}

void SimulatedFinder::setPutBackObserver(std::function<void(bool available)> observer)
{
    const std::lock_guard lock(m_mutex);
    m_putBackObserver = std::move(observer);
}

void SimulatedFinder::setRecycler(std::shared_ptr<FileRecycler> recycler)
{
    const std::lock_guard lock(m_mutex);
    m_recycler = std::move(recycler);
}

bool SimulatedFinder::isInTrashFolders(const QString& path) const
{
    const QString parent = QFileInfo(QDir::cleanPath(path)).path();
    for (const QString& folder : m_trashFolders ? m_trashFolders() : QStringList{})
        if (QDir::cleanPath(folder) == parent)
            return true;
    return false;
}

void SimulatedFinder::select(std::optional<QString> path)
{
    const bool available = path && isInTrashFolders(*path);
    std::function<void(bool)> observer;
    {
        const std::lock_guard lock(m_mutex);
        m_selection = std::move(path);
        observer = m_putBackObserver;
    }
    // Told outside the lock: the observer may take the desktop's.
    if (observer)
        observer(available);
}

bool SimulatedFinder::putBackSelection()
{
    std::optional<QString> selected;
    std::shared_ptr<FileRecycler> recycler;
    {
        const std::lock_guard lock(m_mutex);
        selected = m_selection;
        recycler = m_recycler;
    }
    if (!selected || !isInTrashFolders(*selected))
        return false;
    if (!recycler)
        recycler = std::make_shared<FreedesktopTrash>();
    if (recycler->putBack(*selected).error != 0)
        return false;
    select(std::nullopt);
    return true;
}

QList<std::pair<QString, QHash<QString, QString>>> SimulatedFinder::commandTitleTables() const
{
    const QString key = QStringLiteral("N153.1");
    return {
        {QStringLiteral("en"), {{key, QStringLiteral("Put Back")}}},
        {QStringLiteral("de"), {{key, QStringLiteral("Zurücklegen")}}},
        {QStringLiteral("fr"), {{key, QStringLiteral("Remettre")}}},
        {QStringLiteral("zh-Hans"), {{key, QStringLiteral("放回原处")}}},
        // A language without its own text names the key.
        {QStringLiteral("Base"), {{key, key}}},
    };
}

} // namespace quaymark::platform
