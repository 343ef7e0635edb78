// libFuzzer target of the reader of the file manager's Trash listing answer.

#include "Services/Trash/TrashListedEntries.hpp"

#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto entries = TrashService::parseListedEntries(text);
    if (!entries)
        return 0;
    if (entries->size() > TrashService::maximumListedEntries)
        __builtin_trap();
    QSet<QUrl> urls;
    for (const TrashService::ListedEntry& entry : *entries) {
        // Kept entries are local files with names, non-negative sizes and URLs of their own.
        if (!entry.url.isLocalFile() || entry.name.isEmpty() || (entry.bytes && *entry.bytes < 0) || urls.contains(entry.url))
            __builtin_trap();
        urls.insert(entry.url);
    }
    return 0;
}
