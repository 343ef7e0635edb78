#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <string>
#include <utility>

namespace quaymark::testing {

// One environment variable for a scope, then put back exactly as it was: a variable that was unset
// is unset again (an empty value is not the same: an empty XDG_DATA_DIRS names no folder at all),
// an empty one empty, any other its value.
class ScopedEnvironmentVariable {
public:
    // Only remembers the variable: the scope sets or unsets it as it needs.
    explicit ScopedEnvironmentVariable(const char* name) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_previous = qgetenv(name);
    }
    // Sets the variable for the scope, or unsets it with std::nullopt.
    ScopedEnvironmentVariable(const char* name, std::optional<QByteArray> value) : ScopedEnvironmentVariable(name)
    {
        set(std::move(value));
    }
    ~ScopedEnvironmentVariable() { set(m_previous); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void set(const std::optional<QByteArray>& value) const
    {
        if (value)
            qputenv(m_name.c_str(), *value);
        else
            qunsetenv(m_name.c_str());
    }
    // The value before the scope; none when the variable was unset.
    const std::optional<QByteArray>& previous() const { return m_previous; }

private:
    std::string m_name;
    std::optional<QByteArray> m_previous;
};

} // namespace quaymark::testing
