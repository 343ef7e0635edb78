#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

#include <time.h>

namespace quaymark::testing {

// The process's time zone set through TZ for the scope, then TZ as it was (or unset) again.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (qEnvironmentVariableIsSet("TZ"))
            m_previous = qgetenv("TZ");
        qputenv("TZ", zone);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_previous)
            qputenv("TZ", *m_previous);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<QByteArray> m_previous;
};

// Zones of other offsets than UTC, with and without summer time on 19 December, and UTC.
inline constexpr const char* kTestTimeZones[] = {"UTC", "Asia/Tokyo", "America/New_York", "Australia/Sydney",
                                                 "Asia/Kolkata"};

} // namespace quaymark::testing
