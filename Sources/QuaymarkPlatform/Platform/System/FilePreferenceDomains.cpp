#include "Platform/System/FilePreferenceDomains.hpp"

#include "Platform/System/InMemoryPreferenceDomains.hpp"
#include "Platform/System/PreferenceDomainFile.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {

// An exclusive flock on the root's lock file for the lifetime of the object.
class PreferenceRootLock {
public:
    explicit PreferenceRootLock(const QString& root)
    {
        const QByteArray path = NativePath::toNative(root + QStringLiteral("/.lock"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~PreferenceRootLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    PreferenceRootLock(const PreferenceRootLock&) = delete;
    PreferenceRootLock& operator=(const PreferenceRootLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

bool ensurePreferenceRoot(const QString& root)
{
    if (root.isEmpty())
        return false;
    if (QFileInfo(root).isDir())
        return true;
    if (!QDir().mkpath(root))
        return false;
    ::chmod(NativePath::toNative(root).constData(), 0700);
    return true;
}

} // namespace

FilePreferenceDomains::FilePreferenceDomains(QString root)
    : m_root(std::move(root))
{
}

QString FilePreferenceDomains::defaultRoot()
{
    const QString given = qEnvironmentVariable(rootEnvironmentVariable);
    if (!given.isEmpty())
        return given;
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/quaymark/SimulatedPreferences");
}

QString FilePreferenceDomains::domainFilePath(const QString& domain) const
{
    if (!InMemoryPreferenceDomains::isValidDomain(domain) || m_root.isEmpty())
        return {};
    return m_root + QLatin1Char('/') + InMemoryPreferenceDomains::canonicalDomain(domain) + QStringLiteral(".json");
}

FilePreferenceDomains::Load FilePreferenceDomains::load(const QString& path, PreferenceDictionary& values) const
{
    QFile file(path);
    if (!file.exists())
        return Load::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return Load::Unreadable;
    // One byte past the bound tells an over-long file from one exactly at it.
    const QByteArray text = file.read(PreferenceDomainFile::maximumBytes + 1);
    auto parsed = PreferenceDomainFile::parse(text);
    if (!parsed)
        return Load::Unreadable;
    values = std::move(*parsed);
    return Load::Loaded;
}

bool FilePreferenceDomains::store(const QString& path, const PreferenceDictionary& values) const
{
    const auto text = PreferenceDomainFile::serialize(values);
    if (!text)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(*text) != text->size())
        return false;
    return file.commit();
}

template <typename Change>
bool FilePreferenceDomains::update(const QString& domain, Change change)
{
    const QString path = domainFilePath(domain);
    if (path.isEmpty())
        return false;
    std::lock_guard guard(m_mutex);
    if (!ensurePreferenceRoot(m_root))
        return false;
    const PreferenceRootLock lock(m_root);
    if (!lock.held())
        return false;
    PreferenceDictionary values;
    const Load loaded = load(path, values);
    if (loaded == Load::Unreadable)
        return false;
    const std::optional<bool> changed = change(values, loaded == Load::Loaded);
    if (!changed)
        return false;
    return !*changed || store(path, values);
}

std::optional<PreferenceValue> FilePreferenceDomains::read(const QString& domain, const QString& key) const
{
    const auto values = persistentDomain(domain);
    if (!values)
        return std::nullopt;
    const auto found = values->constFind(key);
    if (found == values->cend())
        return std::nullopt;
    return *found;
}

bool FilePreferenceDomains::write(const QString& domain, const QString& key, const PreferenceValue& value)
{
    if (key.isEmpty() || key.size() > PreferenceDomainFile::maximumKeyLength)
        return false;
    return update(domain, [&](PreferenceDictionary& values, bool) -> std::optional<bool> {
        values.insert(key, value);
        return true;
    });
}

bool FilePreferenceDomains::remove(const QString& domain, const QString& key)
{
    if (domainFilePath(domain).isEmpty())
        return true; // no such domain can exist
    return update(domain, [&](PreferenceDictionary& values, bool existed) -> std::optional<bool> {
        return existed && values.remove(key) > 0;
    });
}

std::optional<PreferenceDictionary> FilePreferenceDomains::persistentDomain(const QString& domain) const
{
    const QString path = domainFilePath(domain);
    if (path.isEmpty())
        return std::nullopt;
    PreferenceDictionary values;
    if (load(path, values) != Load::Loaded)
        return std::nullopt;
    return values;
}

bool FilePreferenceDomains::setPersistentDomain(const QString& domain, const PreferenceDictionary& values)
{
    const QString path = domainFilePath(domain);
    if (path.isEmpty())
        return false;
    std::lock_guard guard(m_mutex);
    if (!ensurePreferenceRoot(m_root))
        return false;
    const PreferenceRootLock lock(m_root);
    return lock.held() && store(path, values);
}

bool FilePreferenceDomains::synchronize()
{
    // Each change is on disk when its call returns.
    return true;
}

} // namespace quaymark::platform
