#include "Foundation/FileStamp.hpp"

#include "Foundation/NativePath.hpp"

#include <sys/stat.h>

namespace quaymark {

namespace file_stamp_detail {

FileStamp::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileStamp::Kind::regularFile;
    if (S_ISDIR(mode))
        return FileStamp::Kind::folder;
    if (S_ISLNK(mode))
        return FileStamp::Kind::symbolicLink;
    return FileStamp::Kind::other;
}

std::optional<FileStamp> stampOf(int result, const struct stat& info)
{
    if (result != 0)
        return std::nullopt;
    return FileStamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                     qint64(info.st_mtim.tv_sec) * 1'000'000'000LL + qint64(info.st_mtim.tv_nsec), kindOf(info.st_mode)};
}

} // namespace file_stamp_detail

std::optional<FileStamp> FileStamp::of(const QByteArray& nativePath)
{
    struct stat info {};
    return file_stamp_detail::stampOf(::stat(nativePath.constData(), &info), info);
}

std::optional<FileStamp> FileStamp::of(const QString& path)
{
    return of(NativePath::toNative(path));
}

std::optional<FileStamp> FileStamp::ofRegularFile(const QString& path)
{
    std::optional<FileStamp> stamp = of(path);
    if (stamp && !stamp->isRegularFile())
        return std::nullopt;
    return stamp;
}

std::optional<FileStamp> FileStamp::ofEntry(const QByteArray& nativePath)
{
    struct stat info {};
    return file_stamp_detail::stampOf(::lstat(nativePath.constData(), &info), info);
}

std::optional<FileStamp> FileStamp::ofEntry(const QString& path)
{
    return ofEntry(NativePath::toNative(path));
}

std::optional<FileStamp> FileStamp::ofOpenFile(int descriptor)
{
    struct stat info {};
    return file_stamp_detail::stampOf(::fstat(descriptor, &info), info);
}

} // namespace quaymark
