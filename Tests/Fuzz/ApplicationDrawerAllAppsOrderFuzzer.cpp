// libFuzzer target of the drawer's saved all-apps order (a JSON array of application ids).

#include "Services/AppLibrary/Pinning/ApplicationDrawerAllAppsOrderText.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QStringList> order = ApplicationDrawerAllAppsOrderText::decode(text);
    if (!order)
        return 0;
    if (order->isEmpty() || order->size() > ApplicationDrawerAllAppsOrderText::kMaximumEntries)
        std::abort();
    for (const QString& id : *order)
        if (id.isEmpty() || id.size() > ApplicationDrawerAllAppsOrderText::kMaximumIDLength)
            std::abort();
    // What was read is written back and read again unchanged.
    if (ApplicationDrawerAllAppsOrderText::decode(ApplicationDrawerAllAppsOrderText::encode(*order)) != order)
        std::abort();
    return 0;
}
