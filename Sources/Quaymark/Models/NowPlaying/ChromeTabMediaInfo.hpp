#pragma once

#include "Json/JsonCoding.hpp"
#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"

namespace quaymark {

// The media facts a page script reports for one tab. JSON: an object with all six field names
// as required keys; other keys are ignored.
struct ChromeTabPageMediaInfo {
    QString documentTitle;
    QString mediaTitle;
    QString mediaArtist;
    QString mediaAlbum;
    int playingCount = 0;
    bool hasRecentMedia = false;

    bool operator==(const ChromeTabPageMediaInfo&) const = default;

    void encode(JsonObjectEncoder& e) const;
    static ChromeTabPageMediaInfo decode(JsonObjectDecoder& d);
};

// A tab with what its page reported.
struct ChromeTabMediaInfo {
    ChromeTabInfo tab;
    ChromeTabPageMediaInfo media;

    bool operator==(const ChromeTabMediaInfo&) const = default;
};

size_t qHash(const ChromeTabPageMediaInfo& media, size_t seed = 0);
size_t qHash(const ChromeTabMediaInfo& info, size_t seed = 0);

} // namespace quaymark
