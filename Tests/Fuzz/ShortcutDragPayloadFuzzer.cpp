// libFuzzer target of the dragged shortcut's readers (the entry bytes and the plain text a drop carries).

#include "Models/Shortcuts/ShortcutDragPayload.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto entry = ShortcutDragPayload::idFromEntry(bytes);
    const auto text = ShortcutDragPayload::idFromPlainText(ShortcutDragPayload::textPrefix.toUtf8() + bytes);
    // The plain text is the prefix and an entry: both readers agree below the bound.
    if (bytes.size() + ShortcutDragPayload::textPrefix.size() <= ShortcutDragPayload::maximumBytes && entry != text)
        std::abort();
    if (entry && (entry->isNull() || ShortcutDragPayload::idFromEntry(ShortcutDragPayload::entryBytes(*entry)) != entry))
        std::abort();
    if (const auto read = ShortcutDragPayload::idFromPlainText(bytes);
        read && ShortcutDragPayload::idFromPlainText(ShortcutDragPayload::plainText(*read).toUtf8()) != read)
        std::abort();
    return 0;
}
