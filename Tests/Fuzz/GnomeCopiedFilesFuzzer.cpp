// libFuzzer target of the clipboard's "x-special/gnome-copied-files" reader.

#include "Files/FileClipboardFormats.hpp"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const auto copied =
        FileClipboardFormats::parseGnomeCopiedFiles(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!copied)
        return 0;
    if (copied->urls.size() > FileClipboardFormats::maximumURLs)
        std::abort();
    for (const QUrl& url : copied->urls)
        if (!url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile()))
            std::abort();
    // What it reads writes out and reads back the same.
    const auto again = FileClipboardFormats::parseGnomeCopiedFiles(FileClipboardFormats::gnomeCopiedFiles(copied->urls, copied->isCut));
    if (!again || *again != *copied)
        std::abort();
    return 0;
}
