#include "Models/TabPreviews/BrowserTabPreviewRuntimeState.hpp"
#include "Models/TabPreviews/BrowserTabPreviewSnapshot.hpp"
#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"

#include <gtest/gtest.h>

#include <QSet>

using namespace quaymark;

namespace {

ChromeTabInfo previewChromeTab(const QString& tabID, const QString& title, const QString& url)
{
    ChromeTabInfo tab;
    tab.chromeWindowID = QStringLiteral("7");
    tab.chromeTabID = tabID;
    tab.id = tab.chromeWindowID + QLatin1Char(':') + tabID;
    tab.title = title;
    tab.url = url;
    return tab;
}

GenericTabInfo previewGenericTab(const QString& title, const std::optional<QString>& url)
{
    GenericTabInfo tab;
    tab.ownerPID = 812;
    tab.windowID = 4711;
    tab.index = 2;
    tab.title = title;
    tab.url = url;
    tab.id = GenericTabInfo::makeID(tab.ownerPID, tab.windowID, tab.index, title);
    tab.bundleIdentifier = QStringLiteral("com.apple.Safari");
    tab.windowFrame = QRectF(10, 20, 800, 600);
    return tab;
}

} // namespace

TEST(BrowserTabPreviewKey, TheFingerprintIsTheTrimmedAddressElseTheTitleAsRead)
{
    struct Case {
        std::optional<QString> url;
        QString title;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("  https://a.example/x \n"), QStringLiteral("A"), QStringLiteral("https://a.example/x")},
        {QStringLiteral(""), QStringLiteral("New Tab"), QStringLiteral("New Tab")},
        {QStringLiteral(" \t\n"), QStringLiteral(" Spaced "), QStringLiteral(" Spaced ")},
        {std::nullopt, QStringLiteral("Inbox"), QStringLiteral("Inbox")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserTabPreviewKey::fingerprint(c.url, c.title), c.expected) << qPrintable(c.title);
}

TEST(BrowserTabPreviewTarget, AChromeTabBecomesAChromeTargetOfItsWindowAndProcess)
{
    ChromeTabInfo tab = previewChromeTab(QStringLiteral("77"), QStringLiteral("Docs"), QStringLiteral(" https://docs.example/ "));
    tab.isIncognito = true;
    tab.isActive = true;
    tab.faviconData = QByteArray("png");
    ChromeWindowTabsInfo window;
    window.chromeWindowID = QStringLiteral("7");
    window.systemWindowID = 1234;
    const QRectF frame(1, 2, 3, 4);

    const BrowserTabPreviewTarget target = BrowserTabPreviewTarget::chrome(tab, window, 512, frame);
    EXPECT_EQ(target.key, (BrowserTabPreviewKey{BrowserTabPreviewBrowserKind::chrome, 512, 1234, QStringLiteral("77"),
                                                QStringLiteral("https://docs.example/"), QStringLiteral("7"),
                                                QStringLiteral("com.google.Chrome"), QString()}));
    EXPECT_EQ(target.id, QStringLiteral("chrome:7:77"));
    EXPECT_EQ(target.ownerPID, 512);
    EXPECT_EQ(target.windowID, 1234u);
    EXPECT_EQ(target.windowFrame, frame);
    EXPECT_EQ(target.url, QStringLiteral(" https://docs.example/ ")) << "the address stays as read";
    EXPECT_EQ(target.faviconData, QByteArray("png"));
    EXPECT_FALSE(target.faviconIsFallback);
    EXPECT_TRUE(target.isActive);
    EXPECT_TRUE(target.isPrivate);
    EXPECT_EQ(target.bundleIdentifier, QStringLiteral("com.google.Chrome"));
}

TEST(BrowserTabPreviewTarget, AnAccessibilityTabKeepsItsOwnIdentityAndMarks)
{
    GenericTabInfo tab = previewGenericTab(QStringLiteral("Inbox"), std::nullopt);
    tab.isPrivate = true;
    tab.isSelected = true;
    tab.iconData = QByteArray("icon");
    tab.iconIsFallback = true;
    tab.element = QStringLiteral(":1.12/org/a11y/atspi/accessible/41");

    const BrowserTabPreviewTarget target = BrowserTabPreviewTarget::accessibility(tab);
    EXPECT_EQ(target.key, (BrowserTabPreviewKey{BrowserTabPreviewBrowserKind::accessibility, 812, 4711, tab.id,
                                                QStringLiteral("Inbox"), std::nullopt, QStringLiteral("com.apple.Safari"),
                                                tab.element}));
    EXPECT_EQ(target.id, QStringLiteral("accessibility:812:4711:2:Inbox"));
    EXPECT_EQ(target.windowFrame, tab.windowFrame);
    EXPECT_EQ(target.faviconData, QByteArray("icon"));
    EXPECT_TRUE(target.faviconIsFallback);
    EXPECT_TRUE(target.isActive);
    EXPECT_TRUE(target.isPrivate);
    EXPECT_EQ(target.bundleIdentifier, QStringLiteral("com.apple.Safari"));
}

TEST(BrowserTabPreviewTarget, NavigatingOrRenamingAnAddresslessTabGivesANewKey)
{
    ChromeWindowTabsInfo window;
    window.chromeWindowID = QStringLiteral("7");
    window.systemWindowID = 1234;
    const auto chromeKey = [&](const QString& title, const QString& url) {
        return BrowserTabPreviewTarget::chrome(previewChromeTab(QStringLiteral("5"), title, url), window, 1, {}).key;
    };
    const auto genericKey = [](const QString& title, const std::optional<QString>& url) {
        GenericTabInfo tab = previewGenericTab(title, url);
        tab.id = QStringLiteral("812:4711:2:fixed"); // the same tab, whatever its title
        return BrowserTabPreviewTarget::accessibility(tab).key;
    };
    EXPECT_NE(chromeKey(QStringLiteral("A"), QStringLiteral("https://a.example/")),
              chromeKey(QStringLiteral("A"), QStringLiteral("https://b.example/")));
    EXPECT_EQ(chromeKey(QStringLiteral("A"), QStringLiteral("https://a.example/")),
              chromeKey(QStringLiteral("Renamed"), QStringLiteral("https://a.example/")))
        << "with an address the title is not part of the key";
    EXPECT_NE(genericKey(QStringLiteral("A"), std::nullopt), genericKey(QStringLiteral("B"), std::nullopt));
    EXPECT_NE(genericKey(QStringLiteral("A"), QStringLiteral(" ")), genericKey(QStringLiteral("B"), QStringLiteral(" ")));

    // Keys that are equal hash alike; the set keeps one of them.
    QSet<BrowserTabPreviewKey> keys{genericKey(QStringLiteral("A"), std::nullopt), genericKey(QStringLiteral("A"), std::nullopt),
                                    genericKey(QStringLiteral("B"), std::nullopt)};
    EXPECT_EQ(keys.size(), 2);
    // An absent and an empty browser window id differ.
    BrowserTabPreviewKey absent = genericKey(QStringLiteral("A"), std::nullopt);
    BrowserTabPreviewKey empty = absent;
    empty.browserWindowID = QString();
    EXPECT_NE(absent, empty);
}

TEST(BrowserTabPreviewSnapshot, ItsEnumerationsHaveTheirStoredTexts)
{
    EXPECT_EQ(toRaw(BrowserTabPreviewBrowserKind::accessibility), QStringLiteral("accessibility"));
    EXPECT_EQ(fromRaw<BrowserTabPreviewBrowserKind>(u"chrome"), BrowserTabPreviewBrowserKind::chrome);
    EXPECT_EQ(fromRaw<BrowserTabPreviewBrowserKind>(u"Chrome"), std::nullopt);
    for (const auto completeness : allCases<BrowserTabPreviewSnapshotCompleteness>())
        EXPECT_EQ(fromRaw<BrowserTabPreviewSnapshotCompleteness>(toRaw(completeness)), completeness);
    for (const auto source : allCases<BrowserTabPreviewSnapshotSource>())
        EXPECT_EQ(fromRaw<BrowserTabPreviewSnapshotSource>(toRaw(source)), source);
    EXPECT_EQ(toRaw(BrowserTabPreviewSnapshotSource::lifecycle), QStringLiteral("lifecycle"));
    EXPECT_EQ(fromRaw<BrowserTabPreviewSnapshotCompleteness>(u"whole"), std::nullopt);
    const QStringList states{QStringLiteral("disabled"), QStringLiteral("waitingForPermission"),
                             QStringLiteral("collecting"), QStringLiteral("panelHidden")};
    QStringList texts;
    for (const auto state : allCases<BrowserTabPreviewRuntimeState>()) {
        texts.append(toRaw(state));
        EXPECT_EQ(fromRaw<BrowserTabPreviewRuntimeState>(toRaw(state)), state);
    }
    EXPECT_EQ(texts, states);
    EXPECT_EQ(fromRaw<BrowserTabPreviewRuntimeState>(u"Collecting"), std::nullopt);
}
