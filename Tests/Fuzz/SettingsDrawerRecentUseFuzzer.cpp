// libFuzzer target of the settings drawer's stored recent-use history (a JSON text in the runtime
// store, which a hand-edited or imported file may hold): decoded, written back and decoded again,
// and a use recorded over it.

#include "Services/SettingsDrawer/SettingsDrawerRecentUseStore.hpp"

#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Store = quaymark::SettingsDrawerRecentUseStore;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto entries = Store::entries(text);
    if (entries.size() > Store::kMaximumEntries)
        __builtin_trap();
    QSet<QString> seen;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (seen.contains(entries[i].itemID) || !entries[i].usedAt.isValid())
            __builtin_trap();
        seen.insert(entries[i].itemID);
        if (i > 0 && entries[i - 1].usedAt < entries[i].usedAt)
            __builtin_trap();
    }
    // Times keep their milliseconds through the text, so a written history reads back the same.
    if (Store::entries(Store::text(entries)) != entries)
        __builtin_trap();
    const QDateTime later = entries.isEmpty() ? QDateTime::currentDateTimeUtc() : entries.front().usedAt.addSecs(1);
    const auto remembered = Store::remembering(QStringLiteral("fuzz"), entries, later);
    if (remembered.size() > Store::kMaximumEntries || remembered.front().itemID != QStringLiteral("fuzz"))
        __builtin_trap();
    return 0;
}
