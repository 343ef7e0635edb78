#include "Files/BoundedFiles.hpp"

#include "Files/OwnedDescriptor.hpp"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {

std::optional<QByteArray> regularFileBytes(const QString& path, qint64 limit)
{
    if (limit < 0 || path.isEmpty())
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    const OwnedDescriptor file(fd);
    struct stat info{};
    if (!file.isValid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || qint64(info.st_size) > limit)
        return std::nullopt;
    // One byte past the limit: a file that grew after the look is still refused.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > limit)
                return std::nullopt;
            bytes.resize(qsizetype(std::min<qint64>(limit + 1, total * 2 + 4096)));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        total += got;
        if (total > limit)
            return std::nullopt;
    }
    bytes.truncate(qsizetype(total));
    return bytes;
}

} // namespace quaymark::platform
