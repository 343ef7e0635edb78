#include "Files/ProcOpenFiles.hpp"

#include "Files/ProcFileProcessRecords.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace quaymark::platform {

ProcOpenFiles::ProcOpenFiles(QString root, std::optional<quint32> userId)
    : m_root(std::move(root)), m_userId(userId ? *userId : quint32(::geteuid()))
{
}

std::optional<QString> ProcOpenFiles::filePath(QByteArrayView linkText)
{
    if (linkText.isEmpty() || linkText.front() != '/' || linkText.size() > maximumLinkBytes || linkText.contains('\0'))
        return std::nullopt;
    if (linkText.endsWith(" (deleted)") || linkText.startsWith("/memfd:"))
        return std::nullopt;
    for (const QByteArrayView tree : {QByteArrayView("/proc"), QByteArrayView("/sys"), QByteArrayView("/dev")}) {
        if (linkText == tree || (linkText.startsWith(tree) && linkText.at(tree.size()) == '/'))
            return std::nullopt;
    }
    return NativePath::fromNative(linkText.toByteArray());
}

bool ProcOpenFiles::belongsToUser(const QString& processFolder) const
{
    QFile status(processFolder + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const auto fields = ProcFileProcessRecords::parseStatus(status.read(ProcFileProcessRecords::maximumProcessFileBytes));
    return fields && fields->userId == m_userId;
}

QStringList ProcOpenFiles::openFiles(const QList<qint32>& pids) const
{
    QStringList found;
    QSet<QString> seen;
    QSet<qint32> readPids;
    for (const qint32 pid : pids) {
        if (pid <= 0 || readPids.size() >= maximumProcesses || readPids.contains(pid))
            continue;
        readPids.insert(pid);
        const QString folder = m_root + QLatin1Char('/') + QString::number(pid);
        if (!belongsToUser(folder))
            continue;
        const QByteArray fdFolder = NativePath::toNative(folder + QStringLiteral("/fd"));
        const int folderFd = ::open(fdFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            continue;
        // fdopendir takes the descriptor over; closedir closes it.
        std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(folderFd), &::closedir);
        if (!directory) {
            ::close(folderFd);
            continue;
        }
        int descriptors = 0;
        char link[maximumLinkBytes + 1];
        while (const dirent* entry = ::readdir(directory.get())) {
            if (entry->d_name[0] == '.')
                continue;
            if (++descriptors > maximumDescriptorsPerProcess)
                break;
            const ssize_t length = ::readlinkat(folderFd, entry->d_name, link, sizeof link);
            if (length <= 0 || length > maximumLinkBytes)
                continue;
            const auto path = filePath(QByteArrayView(link, length));
            if (!path || seen.contains(*path))
                continue;
            // What the descriptor holds, through its link: a regular file, not a folder or device.
            struct stat held {};
            if (::fstatat(folderFd, entry->d_name, &held, 0) != 0 || !S_ISREG(held.st_mode))
                continue;
            seen.insert(*path);
            found.append(*path);
        }
    }
    return found;
}

} // namespace quaymark::platform
