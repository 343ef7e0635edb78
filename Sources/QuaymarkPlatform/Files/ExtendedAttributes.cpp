#include "Files/ExtendedAttributes.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quaymark::platform::ExtendedAttributes {

namespace {

// getxattrat(2), Linux 6.13 and later; the C library has no wrapper yet.
#if defined(__x86_64__)
constexpr long kGetXattrAtCall = 464;
#else
constexpr long kGetXattrAtCall = -1;
#endif

struct XattrAtArguments {
    alignas(8) std::uint64_t value = 0;
    std::uint32_t size = 0;
    std::uint32_t flags = 0;
};

// Cleared once the kernel refuses the call; every read then walks the path.
std::atomic<bool> getXattrAtWorks{kGetXattrAtCall > 0};

} // namespace

std::optional<QByteArray> readAt(int folderFd, const char* entryName, const QByteArray& folderPath, const char* name)
{
    if (getXattrAtWorks.load(std::memory_order_relaxed)) {
        // Most values are short: one call with a small buffer, the path read for a longer one.
        char buffer[512];
        XattrAtArguments arguments;
        arguments.value = reinterpret_cast<std::uintptr_t>(buffer);
        arguments.size = sizeof buffer;
        const long got = ::syscall(kGetXattrAtCall, folderFd, entryName, 0u, name, &arguments, sizeof arguments);
        if (got >= 0)
            return QByteArray(buffer, qsizetype(got));
        if (isMissingAttribute(errno))
            return std::nullopt;
        if (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG)
            getXattrAtWorks.store(false, std::memory_order_relaxed);
    }
    return read(NativePath::fromNative(folderPath + '/' + entryName), name);
}

std::optional<QByteArray> read(const QString& path, const char* name)
{
    return readValue(path, name).value;
}

ReadOutcome readValue(const QString& path, const char* name)
{
    const QByteArray native = NativePath::toNative(path);
    // The value can grow between the size query and the read: try again with the new size.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::getxattr(native.constData(), name, nullptr, 0);
        if (size < 0)
            return {std::nullopt, errno};
        QByteArray value(static_cast<qsizetype>(size), Qt::Uninitialized);
        if (size == 0)
            return {value, 0};
        const ssize_t got = ::getxattr(native.constData(), name, value.data(), static_cast<size_t>(size));
        if (got >= 0) {
            value.truncate(static_cast<qsizetype>(got));
            return {value, 0};
        }
        if (errno != ERANGE)
            return {std::nullopt, errno};
    }
    return {std::nullopt, ERANGE};
}

int writeValue(const QString& path, const char* name, const QByteArray& value)
{
    const QByteArray native = NativePath::toNative(path);
    return ::setxattr(native.constData(), name, value.constData(), static_cast<size_t>(value.size()), 0) == 0 ? 0 : errno;
}

int remove(const QString& path, const char* name)
{
    const QByteArray native = NativePath::toNative(path);
    if (::removexattr(native.constData(), name) == 0)
        return 0;
    const int error = errno;
    return isMissingAttribute(error) ? 0 : error;
}

bool isMissingAttribute(int error)
{
    return error == ENODATA;
}

bool write(const QString& path, const char* name, const QByteArray& value)
{
    return writeValue(path, name, value) == 0;
}

std::optional<QStringList> tagNames(const QString& path)
{
    const std::optional<QByteArray> value = read(path, tagsName);
    if (!value)
        return std::nullopt;
    QStringList names;
    for (const QByteArray& part : value->split(','))
        names << QString::fromUtf8(part);
    return names;
}

} // namespace quaymark::platform::ExtendedAttributes
