#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark::platform {

// Extended attributes of files ("user." names), the place freedesktop programs keep tags and
// download sources. Symbolic links are followed.
namespace ExtendedAttributes {

// The attribute's bytes; none when the file has no such attribute or cannot be read.
std::optional<QByteArray> read(const QString& path, const char* name);
bool write(const QString& path, const char* name, const QByteArray& value);

// The same with the errno of a failure: a read's value, or its error (0 with a value).
struct ReadOutcome {
    std::optional<QByteArray> value;
    int error = 0;
};
ReadOutcome readValue(const QString& path, const char* name);
// The attribute of the entry `entryName` of the folder open as `folderFd`, looked up from the
// folder (no walk of the whole path) where the kernel can; else read at the folder's (native) path
// joined with the name.
std::optional<QByteArray> readAt(int folderFd, const char* entryName, const QByteArray& folderPath, const char* name);
// 0, or the errno.
int writeValue(const QString& path, const char* name, const QByteArray& value);
// 0, or the errno; an attribute that is already gone counts as removed.
int remove(const QString& path, const char* name);
// The error of a file that has no such attribute (ENODATA; ENOATTR is its other name).
bool isMissingAttribute(int error);

// "user.xdg.tags": the tag names, comma separated; none when the file carries no tag attribute.
inline constexpr const char* tagsName = "user.xdg.tags";
std::optional<QStringList> tagNames(const QString& path);

// The address a file was downloaded from and the page that linked to it, as browsers record them.
inline constexpr const char* originURLName = "user.xdg.origin.url";
inline constexpr const char* referrerURLName = "user.xdg.referrer.url";

} // namespace ExtendedAttributes

} // namespace quaymark::platform
