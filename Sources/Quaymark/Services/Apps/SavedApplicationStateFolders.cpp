#include "Services/Apps/SavedApplicationStateFolders.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>

namespace quaymark {

namespace {

// Removes a folder's contents and the folder, or a file or link; a link's target is never touched.
bool removeEntry(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    return QDir(path).removeRecursively();
}

bool renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = NativePath::toNative(from);
    const QByteArray target = NativePath::toNative(to);
    return ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
}

} // namespace

bool SavedApplicationStateFolders::isPlainComponent(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
}

bool SavedApplicationStateFolders::isCheckedBundleIdentifier(const QString& identifier)
{
    if (identifier.isEmpty())
        return false;
    bool hasOtherThanDots = false;
    for (const QChar c : identifier) {
        const char16_t u = c.unicode();
        const bool letterOrDigit = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!letterOrDigit && u != '.' && u != '-')
            return false;
        hasOtherThanDots = hasOtherThanDots || u != '.';
    }
    return hasOtherThanDots;
}

std::optional<QString> SavedApplicationStateFolders::folder(const QString& root, const QString& name)
{
    if (root.isEmpty() || !isPlainComponent(name))
        return std::nullopt;
    return QDir::cleanPath(root) + QLatin1Char('/') + name;
}

bool SavedApplicationStateFolders::discard(const QString& root, const QString& folderPath)
{
    const QFileInfo info(folderPath);
    if (info.isSymLink()) {
        QuaymarkDiagnostics::debug(QStringLiteral("Saved state left alone: %1 is a link").arg(info.fileName()));
        return false;
    }
    if (!info.exists())
        return false;
    const QString rootPath = QFileInfo(root).canonicalFilePath();
    if (rootPath.isEmpty() || QFileInfo(info.absolutePath()).canonicalFilePath() != rootPath
        || !isPlainComponent(info.fileName()))
        return false;

    const QString aside = rootPath + QLatin1Char('/') + info.fileName() + QLatin1String(discardMarker)
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (renameWithoutReplacing(info.absoluteFilePath(), aside))
        return removeEntry(aside);
    return removeEntry(info.absoluteFilePath());
}

} // namespace quaymark
