#include "Models/NowPlaying/ChromeTabMediaInfo.hpp"

#include "Hashing/HashBuilder.hpp"

namespace quaymark {

void ChromeTabPageMediaInfo::encode(JsonObjectEncoder& e) const
{
    e.encode("documentTitle", documentTitle);
    e.encode("mediaTitle", mediaTitle);
    e.encode("mediaArtist", mediaArtist);
    e.encode("mediaAlbum", mediaAlbum);
    e.encode("playingCount", playingCount);
    e.encode("hasRecentMedia", hasRecentMedia);
}

ChromeTabPageMediaInfo ChromeTabPageMediaInfo::decode(JsonObjectDecoder& d)
{
    return {d.decode<QString>("documentTitle"), d.decode<QString>("mediaTitle"), d.decode<QString>("mediaArtist"),
            d.decode<QString>("mediaAlbum"),    d.decode<int>("playingCount"),   d.decode<bool>("hasRecentMedia")};
}

size_t qHash(const ChromeTabPageMediaInfo& media, size_t seed)
{
    return HashBuilder(seed)
        .add(media.documentTitle)
        .add(media.mediaTitle)
        .add(media.mediaArtist)
        .add(media.mediaAlbum)
        .add(media.playingCount)
        .add(media.hasRecentMedia)
        .value();
}

size_t qHash(const ChromeTabMediaInfo& info, size_t seed)
{
    return HashBuilder(seed).add(info.tab).add(info.media).value();
}

} // namespace quaymark
