#include "Files/MountBlockers.hpp"
#include "Foundation/NativePath.hpp"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace quaymark::platform {

namespace {

QString blockerLinkTarget(int folder, const char* name)
{
    char buffer[4096];
    const ssize_t length = ::readlinkat(folder, name, buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return {};
    return QString::fromLocal8Bit(buffer, length);
}

// The numeric names of a folder, ascending, at most `limit`.
std::vector<long> blockerNumericEntries(int folder, int limit)
{
    std::vector<long> numbers;
    const int copy = ::dup(folder);
    if (copy < 0)
        return numbers;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return numbers;
    }
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || number < 0)
            continue;
        numbers.push_back(number);
        if (int(numbers.size()) >= limit)
            break;
    }
    ::closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool blockerHoldsPathUnder(int processFolder, const QString& mountPoint)
{
    if (MountBlockers::isUnder(blockerLinkTarget(processFolder, "cwd"), mountPoint))
        return true;
    const int fds = ::openat(processFolder, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0)
        return false;
    bool found = false;
    for (const long fd : blockerNumericEntries(fds, MountBlockers::maximumDescriptorsPerProcess)) {
        if (MountBlockers::isUnder(blockerLinkTarget(fds, QByteArray::number(qint64(fd)).constData()), mountPoint)) {
            found = true;
            break;
        }
    }
    ::close(fds);
    return found;
}

QString blockerCommandName(int processFolder)
{
    const int file = ::openat(processFolder, "comm", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {};
    char buffer[256];
    const ssize_t length = ::read(file, buffer, sizeof buffer);
    ::close(file);
    if (length <= 0)
        return {};
    return QString::fromUtf8(buffer, length).trimmed();
}

} // namespace

bool MountBlockers::isUnder(const QString& path, const QString& mountPoint)
{
    if (path.isEmpty() || mountPoint.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return false;
    const QString root = mountPoint.endsWith(QLatin1Char('/')) && mountPoint.size() > 1 ? mountPoint.chopped(1) : mountPoint;
    if (root == QLatin1String("/"))
        return true;
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

QStringList MountBlockers::namesUsing(const QString& mountPoint, const QString& procRoot)
{
    QStringList names;
    // The links hold resolved paths: compare with the mount point's own.
    const QString canonical = QFileInfo(mountPoint).canonicalFilePath();
    const QString root = canonical.isEmpty() ? QDir::cleanPath(mountPoint) : canonical;
    const int proc = ::open(NativePath::toNative(procRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return names;
    for (const long pid : blockerNumericEntries(proc, maximumProcesses)) {
        const int folder = ::openat(proc, QByteArray::number(qint64(pid)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            continue;
        if (blockerHoldsPathUnder(folder, root)) {
            const QString name = blockerCommandName(folder);
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
        ::close(folder);
        if (names.size() >= maximumNames)
            break;
    }
    ::close(proc);
    return names;
}

} // namespace quaymark::platform
