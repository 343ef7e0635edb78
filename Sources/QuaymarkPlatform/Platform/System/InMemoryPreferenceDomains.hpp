#pragma once

#include "Platform/System/PreferenceDomains.hpp"

#include <QHash>

#include <mutex>

namespace quaymark::platform {

// Preference domains held in memory only: for tests, and where nothing else keeps them.
class InMemoryPreferenceDomains final : public PreferenceDomains {
public:
    std::optional<PreferenceValue> read(const QString& domain, const QString& key) const override;
    bool write(const QString& domain, const QString& key, const PreferenceValue& value) override;
    bool remove(const QString& domain, const QString& key) override;
    std::optional<PreferenceDictionary> persistentDomain(const QString& domain) const override;
    bool setPersistentDomain(const QString& domain, const PreferenceDictionary& values) override;
    bool synchronize() override;

    // The name every domain is filed under: "-g" is the global domain, letter case folded.
    static QString canonicalDomain(const QString& domain);
    // A name the store accepts: letters, digits, '.', '-' and '_', not starting with '.', at most
    // 255 characters, or "-g".
    static bool isValidDomain(const QString& domain);

private:
    mutable std::mutex m_mutex;
    QHash<QString, PreferenceDictionary> m_domains;
};

} // namespace quaymark::platform
