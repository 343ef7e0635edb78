// What the tab-preview feature shows of a tab and how it names a tab across navigations.
#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"
#include "Services/TabPreviews/BrowserTabPreviewTargetText.hpp"

#include <gtest/gtest.h>

#include <QString>

#include <optional>

using namespace quaymark;

namespace {

BrowserTabPreviewTarget textTarget(BrowserTabPreviewBrowserKind kind, const std::optional<QString>& bundle,
                                   const std::optional<QString>& url)
{
    BrowserTabPreviewTarget target;
    target.key.browserKind = kind;
    target.key.browserIdentifier = bundle;
    target.bundleIdentifier = bundle;
    target.url = url;
    target.title = QStringLiteral("Page");
    return target;
}

BrowserTabPreviewKey identityKey(BrowserTabPreviewBrowserKind kind, const std::optional<QString>& bundle,
                                 const QString& tabID, const std::optional<QString>& browserWindowID)
{
    BrowserTabPreviewKey key;
    key.browserKind = kind;
    key.ownerPID = 812;
    key.windowID = 4711;
    key.tabID = tabID;
    key.navigationFingerprint = QStringLiteral("https://a.example/");
    key.browserWindowID = browserWindowID;
    key.browserIdentifier = bundle;
    return key;
}

} // namespace

TEST(BrowserTabPreviewTargetText, WhichTabsCountAsWebPages)
{
    using K = BrowserTabPreviewBrowserKind;
    struct Case {
        K kind;
        std::optional<QString> bundle;
        std::optional<QString> url;
        bool expected;
    };
    const Case cases[] = {
        {K::chrome, QStringLiteral("com.google.Chrome"), QStringLiteral("chrome://newtab/"), true},
        {K::chrome, QStringLiteral("com.google.Chrome"), std::nullopt, true},
        // A program the access policy does not list counts as some other browser.
        {K::accessibility, QStringLiteral("org.example.Unlisted"), QStringLiteral("about:blank"), true},
        {K::accessibility, QStringLiteral("org.example.Unlisted"), std::nullopt, true},
        {K::accessibility, QStringLiteral("com.apple.Safari"), QStringLiteral("about:blank"), true},
        // Assistants and Chrome read through accessibility are no known browser here.
        {K::accessibility, QStringLiteral("com.openai.dived"), QStringLiteral("about:blank"), false},
        {K::accessibility, QStringLiteral("com.google.Chrome"), QStringLiteral("about:blank"), false},
        {K::accessibility, QStringLiteral("com.google.Chrome"), QStringLiteral("https://a.example/"), true},
        {K::accessibility, std::nullopt, QStringLiteral("about:blank"), false},
        {K::accessibility, QStringLiteral("  "), QStringLiteral("about:blank"), false},
        {K::accessibility, std::nullopt, QStringLiteral("https:/no-host"), false},
        {K::accessibility, std::nullopt, QStringLiteral("http:"), false},
        {K::accessibility, std::nullopt, QStringLiteral("https://a.example/x"), true},
        {K::accessibility, std::nullopt, QStringLiteral("file:///home/me/a.html"), true},
        {K::accessibility, std::nullopt, QStringLiteral("FILE:///home/me/a.html"), true},
        {K::accessibility, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.bundle.value_or(QStringLiteral("<none>")) + QLatin1Char(' ') + c.url.value_or(QStringLiteral("<none>")))
                         .toStdString());
        EXPECT_EQ(BrowserTabPreviewTargetText::isWebPage(textTarget(c.kind, c.bundle, c.url)), c.expected);
    }
}

TEST(BrowserTabPreviewTargetText, TitlesAndAddressesAsShown)
{
    BrowserTabPreviewTarget blank = textTarget(BrowserTabPreviewBrowserKind::chrome, std::nullopt, std::nullopt);
    blank.title = QStringLiteral(" \t\n ");
    EXPECT_EQ(BrowserTabPreviewTargetText::displayTitle(blank), QStringLiteral("Untitled Tab"));
    blank.title = QStringLiteral("  Docs \n");
    EXPECT_EQ(BrowserTabPreviewTargetText::displayTitle(blank), QStringLiteral("Docs"));

    struct Case {
        std::optional<QString> url;
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(" \n "), std::nullopt},
        // The "www." test ignores letter case; the host keeps its own.
        {QStringLiteral("https://WWW.Example.com/x"), QStringLiteral("Example.com")},
        {QStringLiteral(" https://Docs.Example.org:8080/a?b#c "), QStringLiteral("Docs.Example.org")},
        {QStringLiteral("https://Me@Host.Example/"), QStringLiteral("Host.Example")},
        {QStringLiteral("file:///Users/me/a.html"), QStringLiteral("/Users/me/a.html")},
        {QStringLiteral("mailto:x"), QStringLiteral("mailto:x")},
        {QStringLiteral("Not an address"), QStringLiteral("Not an address")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(BrowserTabPreviewTargetText::displayURL(c.url), c.shown);
    }
}

TEST(BrowserTabPreviewTargetText, ReplacingTheAddressRenewsTheFingerprintFromTheTargetsOwnWindow)
{
    BrowserTabPreviewTarget target = textTarget(BrowserTabPreviewBrowserKind::chrome, std::nullopt, QStringLiteral("https://a.example/"));
    target.ownerPID = 512;
    target.windowID = 1234;
    target.key.ownerPID = 1;
    target.key.windowID = 2;
    target.key.navigationFingerprint = QStringLiteral("https://a.example/");
    const BrowserTabPreviewTarget moved = BrowserTabPreviewTargetText::replacingURL(target, QStringLiteral(" https://b.example/ "));
    EXPECT_EQ(moved.url, QStringLiteral(" https://b.example/ ")) << "the address as passed";
    EXPECT_EQ(moved.key.navigationFingerprint, QStringLiteral("https://b.example/"));
    EXPECT_EQ(moved.key.ownerPID, 512);
    EXPECT_EQ(moved.key.windowID, 1234u);
    EXPECT_EQ(BrowserTabPreviewTargetText::replacingURL(target, std::nullopt).key.navigationFingerprint, QStringLiteral("Page"));
}

TEST(BrowserTabPreviewTargetText, TheLogicalIdentityNamesTheTabAcrossNavigations)
{
    using K = BrowserTabPreviewBrowserKind;
    struct Case {
        BrowserTabPreviewKey key;
        QString identity;
    };
    const Case cases[] = {
        {identityKey(K::chrome, QStringLiteral("com.google.Chrome"), QStringLiteral("77"), QStringLiteral("1234")),
         QStringLiteral("com.google.Chrome|812|1234|77")},
        {identityKey(K::accessibility, QStringLiteral("com.apple.Safari"), QStringLiteral("812:4711:3:Inbox"), std::nullopt),
         QStringLiteral("com.apple.Safari|812|4711|3")},
        // The title keeps its colons; empty pieces count for nothing.
        {identityKey(K::accessibility, QStringLiteral("com.apple.Safari"), QStringLiteral("812:4711:3:a:b"), std::nullopt),
         QStringLiteral("com.apple.Safari|812|4711|3")},
        {identityKey(K::accessibility, QStringLiteral("com.apple.Safari"), QStringLiteral("812::4711:3:Inbox"), std::nullopt),
         QStringLiteral("com.apple.Safari|812|4711|3")},
        {identityKey(K::accessibility, QStringLiteral("com.apple.Safari"), QStringLiteral("812:4711"), std::nullopt),
         QStringLiteral("com.apple.Safari|812|4711|812:4711")},
        {identityKey(K::accessibility, std::nullopt, QStringLiteral("812:4711:3:Inbox"), std::nullopt),
         QStringLiteral("accessibility|812|4711|3")},
        {identityKey(K::chrome, std::nullopt, QStringLiteral("77"), std::nullopt), QStringLiteral("chrome|812|4711|77")},
        {identityKey(K::accessibility, QString(), QStringLiteral("tab"), std::nullopt), QStringLiteral("|812|4711|tab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.tabID.toStdString());
        EXPECT_EQ(BrowserTabPreviewCache::logicalIdentity(c.key), c.identity);
    }
    // A navigation changes the key, not the identity.
    BrowserTabPreviewKey before = identityKey(K::accessibility, QStringLiteral("com.apple.Safari"), QStringLiteral("812:4711:3:Inbox"), std::nullopt);
    BrowserTabPreviewKey after = before;
    after.tabID = QStringLiteral("812:4711:3:Sent");
    after.navigationFingerprint = QStringLiteral("https://b.example/");
    EXPECT_NE(before, after);
    EXPECT_EQ(BrowserTabPreviewCache::logicalIdentity(before), BrowserTabPreviewCache::logicalIdentity(after));
}
