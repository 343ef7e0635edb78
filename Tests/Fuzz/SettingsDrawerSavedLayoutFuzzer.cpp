// libFuzzer target of the settings drawer's saved arrangement (three JSON texts in the
// configuration, which a hand-edited or imported file may hold): each decoded, bounded, written
// back and decoded to the same value.

#include "Services/SettingsDrawer/SettingsDrawerOrdering.hpp"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

void checkIDs(const QStringList& ids)
{
    namespace Ordering = quaymark::SettingsDrawerOrdering;
    if (ids.size() > Ordering::kMaximumEntries)
        __builtin_trap();
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (id.isEmpty() || id.size() > Ordering::kMaximumIDLength || seen.contains(id))
            __builtin_trap();
        seen.insert(id);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Ordering = quaymark::SettingsDrawerOrdering;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto order = Ordering::decodeCategoryOrder(text);
    checkIDs(order);
    const auto orders = Ordering::decodeItemOrderByCategory(text);
    if (orders.size() > Ordering::kMaximumEntries)
        __builtin_trap();
    for (const auto& list : orders)
        checkIDs(list);
    const auto overrides = Ordering::decodeItemCategoryOverrides(text);
    if (overrides.size() > Ordering::kMaximumEntries)
        __builtin_trap();
    if (Ordering::decodeCategoryOrder(Ordering::encode(order)) != order
        || Ordering::decodeItemOrderByCategory(Ordering::encode(orders)) != orders
        || Ordering::decodeItemCategoryOverrides(Ordering::encode(overrides)) != overrides)
        __builtin_trap();
    return 0;
}
