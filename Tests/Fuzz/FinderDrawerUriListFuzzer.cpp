// libFuzzer target of the text/uri-list reader the Finder drawer's file list reads dropped files
// with (another program writes it).

#include "Views/Finder/FinderDrawerUriList.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QUrl> urls = FinderDrawerUriList::parseUriList(input);
    if (urls.size() > FinderDrawerUriList::kMaximumURLs)
        __builtin_trap();
    for (const QUrl& url : urls)
        if (!url.isLocalFile())
            __builtin_trap();
    // What is written back reads as the same files.
    if (FinderDrawerUriList::parseUriList(FinderDrawerUriList::uriList(urls)) != urls)
        __builtin_trap();
    return 0;
}
