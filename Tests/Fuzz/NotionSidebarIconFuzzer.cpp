// libFuzzer target of a note's stored icon text (built and run by scripts/fuzz): whatever the text,
// an image is an https address with a host and no credentials, and an emoji is the text itself.

#include "Models/Notes/NotionSidebarModels.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<NotionSidebarIcon> icon = NotionSidebarIcon::parse(text);
    if (!icon)
        return 0;
    if (icon->isImage()) {
        const QUrl& url = icon->image;
        if (url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userName().isEmpty()
            || !url.password().isEmpty())
            __builtin_trap();
    } else if (icon->emoji != text) {
        __builtin_trap();
    }
    return 0;
}
