// libFuzzer target of the GTK bookmarks reader (gtk-3.0/bookmarks).

#include "Freedesktop/Files/GtkBookmarks.hpp"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::GtkBookmarks::parse;
    const auto bookmarks = parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (bookmarks.size() > quaymark::platform::GtkBookmarks::kMaximumBookmarks)
        std::abort();
    for (const auto& bookmark : bookmarks)
        if (!QDir::isAbsolutePath(bookmark.path) || bookmark.path != QDir::cleanPath(bookmark.path))
            std::abort();
    return 0;
}
