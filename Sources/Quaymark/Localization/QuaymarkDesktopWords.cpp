#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/DesktopSessionWords.hpp"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace quaymark::QuaymarkDesktopWords {

namespace {

std::atomic<bool> ownDesktop{false};

QMutex& nameLock()
{
    static QMutex lock;
    return lock;
}

QString& storedName()
{
    static QString name;
    return name;
}

QString withFileManager(QString text)
{
    static const QString placeholder = QStringLiteral("{fileManager}");
    if (text.contains(placeholder))
        text.replace(placeholder, fileManagerName());
    return text;
}

QString& storedDesktopNote()
{
    static QString note;
    return note;
}

QString& storedWindowListNote()
{
    static QString note;
    return note;
}

QString& storedTrackpadNote()
{
    static QString note;
    return note;
}

QString& storedFolderWindowsApplication()
{
    static QString identifier;
    return identifier;
}

} // namespace

void setDesktopNote(const QString& note)
{
    const QMutexLocker locker(&nameLock());
    storedDesktopNote() = note;
}

QString desktopNote()
{
    const QMutexLocker locker(&nameLock());
    return storedDesktopNote();
}

void setWindowListNote(const QString& note)
{
    const QMutexLocker locker(&nameLock());
    storedWindowListNote() = note;
}

void setTrackpadNote(const QString& note)
{
    const QMutexLocker locker(&nameLock());
    storedTrackpadNote() = note;
}

QString trackpadNote()
{
    const QMutexLocker locker(&nameLock());
    return storedTrackpadNote();
}

void setFolderWindowsApplication(const QString& identifier)
{
    const QMutexLocker locker(&nameLock());
    storedFolderWindowsApplication() = identifier;
}

QString folderWindowsApplication()
{
    const QMutexLocker locker(&nameLock());
    return storedFolderWindowsApplication();
}

QString windowListNote()
{
    const QMutexLocker locker(&nameLock());
    return storedWindowListNote();
}

void setOwnDesktop(bool own, const QString& fileManagerName)
{
    {
        const QMutexLocker locker(&nameLock());
        storedName() = own ? fileManagerName : QString();
    }
    ownDesktop.store(own);
}

bool isOwnDesktop()
{
    return ownDesktop.load();
}

QString fileManagerName()
{
    if (!isOwnDesktop())
        return QStringLiteral("Finder");
    {
        const QMutexLocker locker(&nameLock());
        if (!storedName().isEmpty())
            return storedName();
    }
    return QuaymarkL10n::text(QStringLiteral("desktop.fileManager.generic"), QStringLiteral("the file manager"));
}

QString text(const QString& key, const QString& demoDefault, const QString& ownDefault)
{
    const QuaymarkL10nTable& table = QuaymarkL10n::table();
    if (!isOwnDesktop())
        return table.string(key, demoDefault);
    return withFileManager(table.string(key + ownDesktopSuffix, ownDefault));
}

QString formatArguments(const QString& key, const QString& demoDefault, const QString& ownDefault,
                        std::span<const QuaymarkFormatArgument> arguments)
{
    const QuaymarkL10nTable& table = QuaymarkL10n::table();
    if (!isOwnDesktop())
        return table.format(key, demoDefault, arguments);
    // The name goes into the format, never into the arguments' texts.
    return QuaymarkL10n::formatString(withFileManager(table.string(key + ownDesktopSuffix, ownDefault)), table.locale(), arguments);
}

} // namespace quaymark::QuaymarkDesktopWords
