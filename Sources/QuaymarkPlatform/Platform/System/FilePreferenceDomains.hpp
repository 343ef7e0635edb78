#pragma once

#include "Platform/System/PreferenceDomains.hpp"

#include <mutex>

namespace quaymark::platform {

// Preference domains kept as files, one per domain ("<root>/<domain>.json", the name as
// InMemoryPreferenceDomains::canonicalDomain files it), so that other processes (the preference
// tool, a shell script after this program has ended) read and change the same values. Every write
// replaces its file atomically under a lock shared by all processes using the root. Reads go to
// the files each time: a change made by another process shows at once.
class FilePreferenceDomains final : public PreferenceDomains {
public:
    static constexpr const char* rootEnvironmentVariable = "QUAYMARK_PREFERENCES_ROOT";

    explicit FilePreferenceDomains(QString root);

    // $QUAYMARK_PREFERENCES_ROOT, else "$XDG_CONFIG_HOME/quaymark/SimulatedPreferences" (XDG_CONFIG_HOME
    // defaulting to ~/.config).
    static QString defaultRoot();

    const QString& root() const { return m_root; }
    // The file a domain is kept in; empty for a name the store refuses.
    QString domainFilePath(const QString& domain) const;

    std::optional<PreferenceValue> read(const QString& domain, const QString& key) const override;
    bool write(const QString& domain, const QString& key, const PreferenceValue& value) override;
    bool remove(const QString& domain, const QString& key) override;
    std::optional<PreferenceDictionary> persistentDomain(const QString& domain) const override;
    bool setPersistentDomain(const QString& domain, const PreferenceDictionary& values) override;
    bool synchronize() override;

private:
    enum class Load { Missing, Loaded, Unreadable };
    Load load(const QString& path, PreferenceDictionary& values) const;
    bool store(const QString& path, const PreferenceDictionary& values) const;
    // Runs `change` on the domain's values under the cross-process lock and stores the result
    // when it returns true. A file that exists but does not read is never overwritten.
    template <typename Change>
    bool update(const QString& domain, Change change);

    QString m_root;
    mutable std::mutex m_mutex;
};

} // namespace quaymark::platform
