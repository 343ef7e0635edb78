// libFuzzer target of the stored Automation grants reader (built and run by scripts/fuzz): the
// input is the database file's bytes, written to a private file the reader then opens.

#include "Services/Permissions/Automation/StoredAutomationPermissionReader.hpp"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QStringLiteral("/tmp/quaymark-fuzz-grants-%1.db").arg(::getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const auto statuses = quaymark::StoredAutomationPermissionReader::statuses(QStringLiteral("dev.quaymark.Quaymark"), path);
    if (statuses.size() > quaymark::StoredAutomationPermissionReader::maximumTargets)
        __builtin_trap();
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) {
        if (it.value() != quaymark::TCCPermissionStatus::allowed && it.value() != quaymark::TCCPermissionStatus::denied)
            __builtin_trap();
    }
    return 0;
}
