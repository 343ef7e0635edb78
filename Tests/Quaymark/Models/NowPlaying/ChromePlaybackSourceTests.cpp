#include "Models/NowPlaying/ChromePlaybackSource.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

struct IdentityCase {
    const char* browser;
    const char* id;
};

class ChromePlaybackSourceIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(ChromePlaybackSourceIdentityTest, NamesTheTabByBrowserWindowAndTab)
{
    ChromePlaybackSource source;
    source.browserName = QString::fromUtf8(GetParam().browser);
    source.windowID = QStringLiteral("12");
    source.tabID = QStringLiteral("34");
    EXPECT_EQ(source.id(), QString::fromUtf8(GetParam().id));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChromePlaybackSourceIdentityTest,
                         ::testing::Values(IdentityCase{"Google Chrome", "chrome-tab:12:34"},
                                           IdentityCase{"Google Chrome Canary", "browser-tab:google-chrome-canary:12:34"},
                                           IdentityCase{"Microsoft Edge", "browser-tab:microsoft-edge:12:34"},
                                           IdentityCase{"  Brave -- Browser!", "browser-tab:brave-browser:12:34"},
                                           IdentityCase{"Vivaldi 6", "browser-tab:vivaldi-6:12:34"},
                                           IdentityCase{"google chrome", "browser-tab:google-chrome:12:34"}));

} // namespace
