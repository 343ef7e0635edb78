// libFuzzer target of the drawer's saved all-apps order (a JSON array of application ids).

#include "Services/AppLibrary/Drawer/ApplicationDrawerAllAppsOrder.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QStringList> order = ApplicationDrawerAllAppsOrder::decode(text);
    if (!order)
        return 0;
    if (order->isEmpty() || order->size() > ApplicationDrawerAllAppsOrder::kMaximumEntries)
        std::abort();
    for (const QString& id : *order)
        if (id.isEmpty() || id.size() > ApplicationDrawerAllAppsOrder::kMaximumIDLength)
            std::abort();
    // What was read is written back and read again unchanged.
    if (ApplicationDrawerAllAppsOrder::decode(ApplicationDrawerAllAppsOrder::encode(*order)) != order)
        std::abort();
    return 0;
}
