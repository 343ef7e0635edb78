// libFuzzer target of a settings-drawer drag's payload (drag data from the pasteboard, which
// another program may have put there): an id is taken only as a plain, bounded word.

#include "Models/SettingsDrawer/SettingsDrawerDragPayload.hpp"

#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Payload = quaymark::SettingsDrawerDragPayload;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto id = Payload::id(bytes);
    if (id) {
        if (id->isEmpty() || id->toUtf8().size() > Payload::kMaximumBytes || id->toUtf8() != bytes)
            __builtin_trap();
        for (const QChar c : *id)
            if (c.isSpace() || c.category() == QChar::Other_Control)
                __builtin_trap();
    }
    QMimeData mime;
    mime.setData(QString::fromLatin1(Payload::itemMimeType), bytes);
    if (Payload::id(mime, Payload::itemMimeType) != id || Payload::id(mime, Payload::categoryMimeType))
        __builtin_trap();
    if (id) {
        const std::unique_ptr<QMimeData> written(Payload::mimeData(*id, Payload::categoryMimeType));
        if (Payload::id(*written, Payload::categoryMimeType) != id)
            __builtin_trap();
    }
    return 0;
}
