#include "Foundation/QuaymarkFolders.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quaymark {

namespace {

// The variable's value when it is an absolute path, else the fallback.
QString absoluteOr(const QProcessEnvironment& environment, const char* name, const QString& fallback)
{
    const QString value = environment.value(QString::fromLatin1(name));
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : fallback;
}

QString below(const QString& base, const char* relative)
{
    return QDir(base).filePath(QString::fromLatin1(relative));
}

} // namespace

QuaymarkFolders::Bases QuaymarkFolders::basesOf(const QProcessEnvironment& environment)
{
    Bases bases;
    bases.home = absoluteOr(environment, "HOME", QDir::homePath());
    bases.configHome = absoluteOr(environment, "XDG_CONFIG_HOME", below(bases.home, ".config"));
    bases.dataHome = absoluteOr(environment, "XDG_DATA_HOME", below(bases.home, ".local/share"));
    bases.stateHome = absoluteOr(environment, "XDG_STATE_HOME", below(bases.home, ".local/state"));
    bases.cacheHome = absoluteOr(environment, "XDG_CACHE_HOME", below(bases.home, ".cache"));
    bases.runtimeHome = absoluteOr(environment, "XDG_RUNTIME_DIR", QString());
    bases.temporary = absoluteOr(environment, "TMPDIR", QStringLiteral("/tmp"));
    return bases;
}

QuaymarkFolders QuaymarkFolders::fromEnvironment()
{
    return of(QProcessEnvironment::systemEnvironment());
}

QuaymarkFolders::QuaymarkFolders(Bases bases) : m_bases(std::move(bases)) {}

QString QuaymarkFolders::config() const
{
    return below(m_bases.configHome, folderName);
}

QString QuaymarkFolders::state() const
{
    return below(m_bases.stateHome, folderName);
}

QString QuaymarkFolders::cache() const
{
    return below(m_bases.cacheHome, folderName);
}

QString QuaymarkFolders::runtimePath() const
{
    if (!m_bases.runtimeHome.isEmpty())
        return below(m_bases.runtimeHome, folderName);
    return QDir(m_bases.temporary).filePath(QStringLiteral("%1-%2").arg(QLatin1String(folderName)).arg(::getuid()));
}

std::expected<QString, QString> QuaymarkFolders::runtime() const
{
    const QString path = runtimePath();
    if (auto checked = ensurePrivateFolder(path); !checked)
        return std::unexpected(checked.error());
    return path;
}

QString QuaymarkFolders::configurationFile() const
{
    return below(config(), "configuration.json");
}

QString QuaymarkFolders::shortcutIconsFolder() const
{
    return below(config(), "ShortcutIcons");
}

QString QuaymarkFolders::runtimeStateFile() const
{
    return below(state(), "runtime.json");
}

QString QuaymarkFolders::diagnosticLogFile() const
{
    return below(state(), "diagnostics.log");
}

QString QuaymarkFolders::hoverLogFile() const
{
    return below(state(), "hover-diag.log");
}

QString QuaymarkFolders::tabPreviewsFolder() const
{
    return below(cache(), "BrowserTabPreviews");
}

QString QuaymarkFolders::recentActivityFaviconsFile() const
{
    return below(cache(), "RecentActivityFavicons.plist");
}

QString QuaymarkFolders::demoHomeFolder() const
{
    return below(cache(), "DemoHome");
}

QString QuaymarkFolders::demoBrowserProfileFolder() const
{
    return below(cache(), "DemoBrowserProfile");
}

QString QuaymarkFolders::demoBrowserHomeFolder() const
{
    return below(cache(), "DemoBrowserHome");
}

QString QuaymarkFolders::demoCachesFolder() const
{
    return below(cache(), "DemoCaches");
}

std::expected<void, QString> QuaymarkFolders::ensurePrivateFolder(const QString& path)
{
    const QByteArray name = NativePath::toNative(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        // The parent may be missing: make it the ordinary way, then this one privately.
        const int first = errno;
        if (first != ENOENT || !QDir().mkpath(QDir::cleanPath(path + QStringLiteral("/.."))) || ::mkdir(name.constData(), 0700) != 0)
            return std::unexpected(QStringLiteral("cannot make %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return std::unexpected(QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(info.st_mode))
        return std::unexpected(QStringLiteral("%1 is not a folder").arg(path));
    if (info.st_uid != ::getuid())
        return std::unexpected(QStringLiteral("%1 belongs to another user").arg(path));
    if ((info.st_mode & 077) != 0)
        return std::unexpected(QStringLiteral("%1 is open to other users").arg(path));
    return {};
}

} // namespace quaymark
