#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

namespace quaymark::platform {

// One stored preference value with the type it was stored as: a real 1.0 stays a real, an
// integer 0 stays an integer, a boolean stays a boolean.
struct PreferenceValue {
    enum class Type { Boolean, Integer, Real, String, Other };
    Type type = Type::Other;
    // bool, qint64, double or QString by type; Other carries whatever the store held (a list, a
    // dictionary) as JSON-compatible variant data.
    QVariant value;

    static PreferenceValue boolean(bool v) { return {Type::Boolean, QVariant(v)}; }
    static PreferenceValue integer(qint64 v) { return {Type::Integer, QVariant(v)}; }
    static PreferenceValue real(double v) { return {Type::Real, QVariant(v)}; }
    static PreferenceValue string(const QString& v) { return {Type::String, QVariant(v)}; }

    bool operator==(const PreferenceValue& other) const { return type == other.type && value == other.value; }
};

using PreferenceDictionary = QMap<QString, PreferenceValue>;

// The preference domains of the simulated system and its applications (the Dock's, the file
// manager's, the global one), read and written by key or as whole domains. Linux has no such
// store; the simulated desktop keeps one. "-g" and "NSGlobalDomain" name the global domain;
// domain names compare without regard to letter case. Safe to call from any thread.
class PreferenceDomains {
public:
    virtual ~PreferenceDomains() = default;

    static QString globalDomain() { return QStringLiteral("NSGlobalDomain"); }

    // None when the domain or the key does not exist.
    virtual std::optional<PreferenceValue> read(const QString& domain, const QString& key) const = 0;
    // False when the store refuses (a malformed domain name, a write that failed).
    virtual bool write(const QString& domain, const QString& key, const PreferenceValue& value) = 0;
    // True when the key is gone afterwards (also when it never existed).
    virtual bool remove(const QString& domain, const QString& key) = 0;
    // The whole domain; none when it does not exist.
    virtual std::optional<PreferenceDictionary> persistentDomain(const QString& domain) const = 0;
    // Replaces the whole domain (an empty dictionary leaves an empty domain).
    virtual bool setPersistentDomain(const QString& domain, const PreferenceDictionary& values) = 0;
    // Makes every change visible to other processes; false when that failed.
    virtual bool synchronize() = 0;
};

} // namespace quaymark::platform
