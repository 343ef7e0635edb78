#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"
#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

TEST(BrowserTabFaviconKey, NormalizesAddressesForFavicons)
{
    struct Case {
        std::optional<QString> input;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(" \n\t "), std::nullopt},
        {QStringLiteral("  https://Example.COM/Path/Page?Q=1#Section \n"), QStringLiteral("https://example.com/Path/Page?Q=1")},
        {QStringLiteral("HTTPS://User:Pass@WWW.Example.org:8080/A#b"), QStringLiteral("https://User:Pass@www.example.org:8080/A")},
        {QStringLiteral("https://example.com/trailing/"), QStringLiteral("https://example.com/trailing/")},
        {QStringLiteral("about:Blank#x"), QStringLiteral("about:Blank")},
        // Text that is no address keeps its case and is only cut at its first "#".
        {QStringLiteral("Not An Address #one #two"), QStringLiteral("Not An Address ")},
        // Nothing before the fragment: the text that follows the "#" marks.
        {QStringLiteral("#only-fragment"), QStringLiteral("only-fragment")},
        {QStringLiteral(" ##a#b"), QStringLiteral("a")},
        {QStringLiteral("#"), QStringLiteral("")},
        {QStringLiteral("https://Example.com/#a"), QStringLiteral("https://example.com/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(BrowserTabFaviconKey::normalize(c.input), c.expected);
    }
}

TEST(BrowserTabFaviconKey, KeysNeedABrowserAndAnAddressAndSeparatePrivateWindows)
{
    EXPECT_EQ(BrowserTabFaviconKey::make(QStringLiteral("  com.apple.Safari\n"), QStringLiteral("https://A.example/#x"), true),
              (BrowserTabFaviconKey{QStringLiteral("com.apple.Safari"), QStringLiteral("https://a.example/"), true}));
    EXPECT_EQ(BrowserTabFaviconKey::make(QStringLiteral("  "), QStringLiteral("https://a.example/"), false), std::nullopt);
    EXPECT_EQ(BrowserTabFaviconKey::make(std::nullopt, QStringLiteral("https://a.example/"), false), std::nullopt);
    EXPECT_EQ(BrowserTabFaviconKey::make(QStringLiteral("com.apple.Safari"), QStringLiteral("#top"), false),
              (BrowserTabFaviconKey{QStringLiteral("com.apple.Safari"), QStringLiteral("top"), false}));
    EXPECT_EQ(BrowserTabFaviconKey::make(QStringLiteral("com.apple.Safari"), QStringLiteral("#"), false), std::nullopt)
        << "an address of nothing but a mark has no key";

    ChromeTabInfo chrome;
    chrome.url = QStringLiteral("https://a.example/");
    chrome.isIncognito = true;
    EXPECT_EQ(BrowserTabFaviconKey::forTab(chrome),
              (BrowserTabFaviconKey{QStringLiteral("com.google.Chrome"), QStringLiteral("https://a.example/"), true}));
    GenericTabInfo generic;
    generic.url = QStringLiteral("https://a.example/");
    EXPECT_EQ(BrowserTabFaviconKey::forTab(generic), std::nullopt) << "a generic tab without a bundle identifier has no key";
    generic.bundleIdentifier = QStringLiteral("com.apple.Safari");
    ASSERT_TRUE(BrowserTabFaviconKey::forTab(generic));
    EXPECT_NE(qHash(*BrowserTabFaviconKey::forTab(generic)), qHash(*BrowserTabFaviconKey::forTab(chrome)));
}
