#include "Models/NowPlaying/ChromePlaybackSource.hpp"

#include "Models/NowPlaying/NowPlayingInfo.hpp"

namespace quaymark {

QString ChromePlaybackSource::id() const
{
    return NowPlayingIDs::browserTab(browserName, windowID, tabID);
}

} // namespace quaymark
