// libFuzzer target of the clipboard's "text/uri-list" reader.

#include "Files/FileClipboardFormats.hpp"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const auto urls = FileClipboardFormats::parseUriList(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (urls.size() > FileClipboardFormats::maximumURLs)
        std::abort();
    for (const QUrl& url : urls)
        if (!url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile()))
            std::abort();
    return 0;
}
