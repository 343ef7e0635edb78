#include "Platform/System/InMemoryPreferenceDomains.hpp"

namespace quaymark::platform {

QString InMemoryPreferenceDomains::canonicalDomain(const QString& domain)
{
    if (domain == QLatin1String("-g"))
        return globalDomain().toLower();
    return domain.toLower();
}

bool InMemoryPreferenceDomains::isValidDomain(const QString& domain)
{
    if (domain == QLatin1String("-g"))
        return true;
    if (domain.isEmpty() || domain.size() > 255 || domain.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : domain) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-')
                           || c == QLatin1Char('_');
        if (!plain)
            return false;
    }
    return true;
}

std::optional<PreferenceValue> InMemoryPreferenceDomains::read(const QString& domain, const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_domains.constFind(canonicalDomain(domain));
    if (found == m_domains.cend())
        return std::nullopt;
    const auto value = found->constFind(key);
    if (value == found->cend())
        return std::nullopt;
    return *value;
}

bool InMemoryPreferenceDomains::write(const QString& domain, const QString& key, const PreferenceValue& value)
{
    if (!isValidDomain(domain) || key.isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    m_domains[canonicalDomain(domain)].insert(key, value);
    return true;
}

bool InMemoryPreferenceDomains::remove(const QString& domain, const QString& key)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_domains.find(canonicalDomain(domain));
    if (found != m_domains.end())
        found->remove(key);
    return true;
}

std::optional<PreferenceDictionary> InMemoryPreferenceDomains::persistentDomain(const QString& domain) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_domains.constFind(canonicalDomain(domain));
    if (found == m_domains.cend())
        return std::nullopt;
    return *found;
}

bool InMemoryPreferenceDomains::setPersistentDomain(const QString& domain, const PreferenceDictionary& values)
{
    if (!isValidDomain(domain))
        return false;
    std::lock_guard lock(m_mutex);
    m_domains.insert(canonicalDomain(domain), values);
    return true;
}

bool InMemoryPreferenceDomains::synchronize()
{
    return true;
}

} // namespace quaymark::platform
