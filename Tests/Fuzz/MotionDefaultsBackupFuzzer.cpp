// libFuzzer target of the reduce-motion backup: what decodes names only known preferences, once
// each, and encodes to a document that decodes to the same backup.

#include "Persistence/MotionDefaultsBackup.hpp"
#include "Persistence/SystemMotionDefaultSettings.hpp"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::MotionDefaultsBackup;
    const auto decoded = MotionDefaultsBackup::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!decoded)
        return 0;
    QSet<QPair<QString, QString>> seen;
    for (const auto& snapshot : decoded->snapshots) {
        if (!quaymark::SystemMotionDefaultSettings::isKnownPreference(snapshot.domain, snapshot.key))
            std::abort();
        const QPair<QString, QString> pair(snapshot.domain, snapshot.key);
        if (seen.contains(pair))
            std::abort();
        seen.insert(pair);
    }
    if (MotionDefaultsBackup::decode(decoded->encoded()) != decoded)
        std::abort();
    return 0;
}
