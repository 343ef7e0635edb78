#include "GenericTabIconFixtures.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace quaymark;
using namespace quaymark::generic_tab_icon_fixtures;

namespace generic_tab_icon_service_tests {

class IconServiceTest : public IconServiceFixture {
protected:
    QString favicons() const { return inRoot(QStringLiteral("Example Browser/Default/Favicons")); }
    void writeIcon(const QString& path, const QString& page, const QByteArray& bytes)
    {
        QFile::remove(path);
        writeChromiumFavicons(path, {{1, "", {page}, {{16, 0, bytes}}}});
    }
    // A profile marker: the profile test asks only for a regular file "Favicons".
    void markProfile(const QString& relativeFolder) { writeFixtureFile(QDir(inRoot(relativeFolder)).filePath("Favicons"), ""); }
    QStringList relativeProfiles(const GenericTabIconContext& context) const
    {
        QStringList relative;
        for (const QString& profile : service().profileURLs(context))
            relative << QDir(root()).relativeFilePath(profile);
        return relative;
    }
};

} // namespace generic_tab_icon_service_tests

using namespace generic_tab_icon_service_tests;

TEST_F(IconServiceTest, AddressesAreAnsweredFromTheProfileThenFromTheCache)
{
    writeIcon(favicons(), "https://a.example/", "first");
    auto icons = service();
    EXPECT_TRUE(icons.iconDataByURL({"", ""}, chromiumContext(), false).isEmpty());
    EXPECT_EQ(icons.iconDataByURL({"https://a.example/", "", "https://a.example/"}, chromiumContext(), false),
              (QHash<QString, QByteArray>{{"https://a.example/", "first"}}));
    // The browser's file changes; the cache still answers, a forced lookup rereads and replaces.
    writeIcon(favicons(), "https://a.example/", "second");
    EXPECT_EQ(icons.iconDataByURL({"https://a.example/"}, chromiumContext(), false).value("https://a.example/"), "first");
    EXPECT_EQ(icons.iconDataByURL({"https://a.example/"}, chromiumContext(), true).value("https://a.example/"), "second");
    EXPECT_EQ(icons.iconDataByURL({"https://a.example/"}, chromiumContext(), false).value("https://a.example/"), "second");
    // Another browser (another cache id) has entries of its own.
    GenericTabIconContext other = chromiumContext();
    other.cacheID = QStringLiteral("app-2");
    writeIcon(favicons(), "https://a.example/", "third");
    EXPECT_EQ(icons.iconDataByURL({"https://a.example/"}, other, false).value("https://a.example/"), "third");
    EXPECT_TRUE(leftoverCopies().isEmpty());
}

TEST_F(IconServiceTest, FallbackIsTrustedForItsIntervalOnly)
{
    writeIcon(favicons(), "https://elsewhere.example/", "unrelated");
    auto icons = service();
    EXPECT_EQ(icons.iconDataByURL({"https://a.example/"}, chromiumContext(), false).value("https://a.example/"), "fallback");
    writeIcon(favicons(), "https://a.example/", "found-later");
    const auto stamps = icons.inputStamps(chromiumContext());
    ASSERT_TRUE(stamps);
    clock.advance(seconds(11.9));
    EXPECT_EQ(icons.inputStamps(chromiumContext()), stamps) << "the same files, the fallback still trusted";
    EXPECT_EQ(icons.iconDataByURL({"https://a.example/"}, chromiumContext(), false).value("https://a.example/"), "fallback");
    clock.advance(seconds(0.1));
    // The same files would now answer otherwise: the stamps cannot tell.
    EXPECT_FALSE(icons.inputStamps(chromiumContext()));
    EXPECT_EQ(icons.iconDataByURL({"https://a.example/"}, chromiumContext(), false).value("https://a.example/"), "found-later");
    EXPECT_EQ(icons.inputStamps(chromiumContext()), stamps) << "no fallback left";
}

// A fallback of another browser that is due says nothing of this one's reads: this one's stamps
// still hold, and that browser's are void until its own lookup asks again.
TEST_F(IconServiceTest, AnotherBrowsersDueFallbackLeavesThisOnesStamps)
{
    writeIcon(favicons(), "https://elsewhere.example/", "unrelated");
    auto icons = service();
    GenericTabIconContext other = chromiumContext();
    other.cacheID = QStringLiteral("app-10"); // its id begins with this one's
    ASSERT_EQ(icons.iconDataByURL({"https://b.example/"}, other, false).value("https://b.example/"), "fallback");
    const auto stamps = icons.inputStamps(chromiumContext());
    ASSERT_TRUE(stamps);
    clock.advance(seconds(12.1));
    EXPECT_FALSE(icons.inputStamps(other)) << "its fallback is due";
    EXPECT_EQ(icons.inputStamps(chromiumContext()), stamps);
}

TEST_F(IconServiceTest, ForcedLookupWithoutIconGetsAFreshFallbackTime)
{
    writeIcon(favicons(), "https://elsewhere.example/", "unrelated");
    auto icons = service();
    ASSERT_EQ(icons.iconDataByURL({"https://a.example/"}, chromiumContext(), false).value("https://a.example/"), "fallback");
    clock.advance(seconds(10));
    ASSERT_EQ(icons.iconDataByURL({"https://a.example/"}, chromiumContext(), true).value("https://a.example/"), "fallback");
    writeIcon(favicons(), "https://a.example/", "found-later");
    clock.advance(seconds(10)); // 20 s after the first, 10 s after the forced one
    EXPECT_EQ(icons.iconDataByURL({"https://a.example/"}, chromiumContext(), false).value("https://a.example/"), "fallback");
}

TEST_F(IconServiceTest, WithoutFallbackAMissIsNotRemembered)
{
    writeIcon(favicons(), "https://elsewhere.example/", "unrelated");
    auto icons = service();
    GenericTabIconContext context = chromiumContext();
    context.fallbackIconData.reset();
    EXPECT_TRUE(icons.iconDataByURL({"https://a.example/"}, context, false).isEmpty());
    writeIcon(favicons(), "https://a.example/", "now-there");
    EXPECT_EQ(icons.iconDataByURL({"https://a.example/"}, context, false).value("https://a.example/"), "now-there");
}

TEST_F(IconServiceTest, AFullCacheIsEmptiedBeforeTheNextStore)
{
    auto icons = service();
    QStringList many;
    for (int i = 0; i < GenericTabIconService::maximumCacheCount; ++i)
        many << QStringLiteral("https://site%1.example/").arg(i);
    ASSERT_EQ(icons.iconDataByURL(many, chromiumContext(), false).size(), GenericTabIconService::maximumCacheCount);
    const QString newest = many.back();
    writeIcon(favicons(), newest, "real");
    // Still the cached fallback: nothing was dropped while the cache held exactly its bound.
    ASSERT_EQ(icons.iconDataByURL({newest}, chromiumContext(), false).value(newest), "fallback");
    // One more store empties the whole cache, the newest entry included.
    ASSERT_EQ(icons.iconDataByURL({"https://one-more.example/"}, chromiumContext(), false).size(), 1);
    EXPECT_EQ(icons.iconDataByURL({newest}, chromiumContext(), false).value(newest), "real");
}

TEST_F(IconServiceTest, DataFoldersMatchTheBrowsersNames)
{
    for (const char* folder : {"ExampleSoftware", "Example-Browser", "com", "App", "comet", "apps", "Other", ".example"})
        markProfile(QString::fromLatin1(folder));
    writeFixtureFile(inRoot("example-file"), "a file is no root");
    const GenericTabIconContext context = chromiumContext({"Example Browser", "com", "example", "app"});
    const QStringList found = relativeProfiles(context);
    EXPECT_EQ(QSet<QString>(found.cbegin(), found.cend()),
              (QSet<QString>{"ExampleSoftware", "Example-Browser", "com", "App"}));
}

TEST_F(IconServiceTest, ProfilesAreFoundDownToTheFamilysDepth)
{
    markProfile("Example/Default");
    markProfile("Example/a/b/Profile 3");
    markProfile("Example/a/b/c/Too Deep");
    markProfile("Example/.hidden/Profile");
    markProfile("Example/Default/Nested"); // below a profile the search goes on
    EXPECT_EQ(relativeProfiles(chromiumContext({"Example"})),
              (QStringList{"Example/Default", "Example/Default/Nested", "Example/a/b/Profile 3"}));

    writeFixtureFile(inRoot("firefox/Profiles/x.default/places.sqlite"), "");
    writeFixtureFile(inRoot("firefox/y.default/favicons.sqlite"), "");
    writeFixtureFile(inRoot("firefox/a/b/too-deep/places.sqlite"), "");
    GenericTabIconContext firefox = chromiumContext({"Unrelated"});
    firefox.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
    EXPECT_EQ(relativeProfiles(firefox), (QStringList{"firefox/Profiles/x.default", "firefox/y.default"}));

    GenericTabIconContext safari = chromiumContext({"Safari"});
    safari.bundleIdentifier = QStringLiteral("com.apple.Safari");
    markProfile("Safari");
    EXPECT_TRUE(relativeProfiles(safari).isEmpty());
}

TEST_F(IconServiceTest, InputStampsMoveWithTheFilesALookupReadsAndOnlyWithThose)
{
    // Plain files stand for the databases: the stamps look at names, sizes and times only.
    writeFixtureFile(inRoot("Example/Default/Favicons"), "f");
    writeFixtureFile(inRoot("Example/Default/History"), "h");
    writeFixtureFile(inRoot("Example/Default/Preferences"), "p");
    writeFixtureFile(inRoot("Other/Default/Favicons"), "o");
    const GenericTabIconContext context = chromiumContext({"Example"});
    const GenericTabIconService icons = service();
    const auto first = icons.inputStamps(context);
    ASSERT_TRUE(first);
    EXPECT_EQ(icons.inputStamps(context), first) << "nothing changed";

    struct Case {
        const char* name;
        std::function<void()> apply;
        bool moves;
    };
    const Case cases[] = {
        {"a file no reader opens rewritten", [&] { writeFixtureFile(inRoot("Example/Default/Preferences"), "pp"); }, false},
        {"another browser's profile rewritten", [&] { writeFixtureFile(inRoot("Other/Default/Favicons"), "oo"); }, false},
        {"the favicon database rewritten", [&] { writeFixtureFile(inRoot("Example/Default/Favicons"), "ff"); }, true},
        {"the history database rewritten", [&] { writeFixtureFile(inRoot("Example/Default/History"), "hh"); }, true},
        {"a side file of the history written", [&] { writeFixtureFile(inRoot("Example/Default/History-journal"), "j"); }, true},
        {"a profile added", [&] { markProfile("Example/Profile 2"); }, true},
        {"a profile removed", [&] { ASSERT_TRUE(QDir(inRoot("Example/Profile 2")).removeRecursively()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = icons.inputStamps(context);
        c.apply();
        const auto after = icons.inputStamps(context);
        ASSERT_TRUE(after);
        EXPECT_EQ(after != before, c.moves);
    }

    // Extension manifests are not stamped: such a profile cannot tell.
    writeFixtureFile(inRoot("Example/Default/Extensions/ext/1.0/manifest.json"), "{}");
    EXPECT_FALSE(icons.inputStamps(context));

    GenericTabIconContext firefox = chromiumContext({"Unrelated"});
    firefox.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
    writeFixtureFile(inRoot("firefox/x.default/places.sqlite"), "p");
    const auto fox = icons.inputStamps(firefox);
    ASSERT_TRUE(fox);
    writeFixtureFile(inRoot("firefox/x.default/favicons.sqlite-wal"), "w");
    EXPECT_NE(icons.inputStamps(firefox), fox);
}

TEST_F(IconServiceTest, SafariLookupsTellNoStampOnlyWhileTheyMayAskTheWeb)
{
    bool allowed = false;
    GenericTabIconService::Options o = options();
    o.networkAccessAllowed = [&] { return allowed; };
    o.remoteLookup = [](const QStringList&, bool) { return QHash<QString, QByteArray>(); };
    const GenericTabIconService icons(o);
    GenericTabIconContext safari = chromiumContext({"Safari"});
    safari.bundleIdentifier = QStringLiteral("com.apple.Safari");
    markProfile("Safari");
    EXPECT_EQ(icons.inputStamps(safari), QList<std::optional<FileStamp>>()) << "no file is read";
    allowed = true;
    EXPECT_FALSE(icons.inputStamps(safari));
    GenericTabIconContext privateSafari = safari;
    privateSafari.isPrivate = true;
    EXPECT_EQ(icons.inputStamps(privateSafari), QList<std::optional<FileStamp>>()) << "private pages never go to the web";
}

TEST_F(IconServiceTest, EarlierProfilesWinAndLaterOnesFillTheGaps)
{
    writeChromiumFavicons(inRoot("Example/A/Favicons"),
                          {{1, "", {"https://both.example/"}, {{16, 0, "from-a"}}}});
    writeChromiumFavicons(inRoot("Example/B/Favicons"), {{1, "", {"https://both.example/"}, {{16, 0, "from-b"}}},
                                                         {2, "", {"https://only-b.example/"}, {{16, 0, "only-b"}}}});
    // An extension page that neither database knows: the manifest of the profile answers.
    writeFixtureFile(inRoot("Example/B/Extensions/ext/1.0/manifest.json"), R"({"icons": {"48": "i.png"}})");
    writeFixtureFile(inRoot("Example/B/Extensions/ext/1.0/i.png"), "extension");
    auto icons = service();
    EXPECT_EQ(icons.iconDataByURL({"https://both.example/", "https://only-b.example/", "chrome-extension://ext/page.html"},
                                  chromiumContext({"Example"}), false),
              (QHash<QString, QByteArray>{{"https://both.example/", "from-a"},
                                          {"https://only-b.example/", "only-b"},
                                          {"chrome-extension://ext/page.html", "extension"}}));
}

TEST_F(IconServiceTest, FirefoxProfilesAnswerFromTheirFaviconDatabase)
{
    writeFirefoxFavicons(inRoot("firefox/x.default/favicons.sqlite"), {{1, 16, "fox", {"https://f.example/page"}}});
    GenericTabIconContext firefox = chromiumContext({"Firefox"});
    firefox.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
    auto icons = service();
    EXPECT_EQ(icons.iconDataByURL({"https://f.example/other"}, firefox, false).value("https://f.example/other"), "fox");
}

TEST_F(IconServiceTest, SafariMissesGoToTheRemoteLookupOnlyWhenAllowedAndNeverForPrivatePages)
{
    bool allowed = false;
    QList<std::pair<QStringList, bool>> asked;
    GenericTabIconService::Options o = options();
    o.networkAccessAllowed = [&] { return allowed; };
    o.remoteLookup = [&](const QStringList& urls, bool force) {
        asked.append({urls, force});
        return QHash<QString, QByteArray>{{"https://s.example/", "remote"}};
    };
    GenericTabIconService icons(o);
    GenericTabIconContext safari = chromiumContext({"Safari"});
    safari.bundleIdentifier = QStringLiteral("com.apple.Safari");

    EXPECT_EQ(icons.iconDataByURL({"https://s.example/"}, safari, false).value("https://s.example/"), "fallback");
    EXPECT_TRUE(asked.isEmpty());

    allowed = true;
    safari.cacheID = QStringLiteral("safari-2");
    GenericTabIconContext privateSafari = safari;
    privateSafari.isPrivate = true;
    privateSafari.cacheID = QStringLiteral("safari-private");
    EXPECT_EQ(icons.iconDataByURL({"https://s.example/"}, privateSafari, false).value("https://s.example/"), "fallback");
    EXPECT_TRUE(asked.isEmpty());

    const auto found = icons.iconDataByURL({"https://s.example/", "https://t.example/"}, safari, true);
    EXPECT_EQ(found, (QHash<QString, QByteArray>{{"https://s.example/", "remote"}, {"https://t.example/", "fallback"}}));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(QSet<QString>(asked.front().first.cbegin(), asked.front().first.cend()),
              (QSet<QString>{"https://s.example/", "https://t.example/"}));
    EXPECT_TRUE(asked.front().second);

    // Other browsers never go remote.
    GenericTabIconContext chromium = chromiumContext();
    chromium.cacheID = QStringLiteral("chromium-2");
    EXPECT_EQ(icons.iconDataByURL({"https://s.example/"}, chromium, false).value("https://s.example/"), "fallback");
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(IconServiceTest, APrivateWindowsAnswersAreCachedApart)
{
    GenericTabIconService::Options o = options();
    o.networkAccessAllowed = [] { return true; };
    o.remoteLookup = [](const QStringList& urls, bool) {
        QHash<QString, QByteArray> found;
        for (const QString& url : urls)
            found.insert(url, "remote");
        return found;
    };
    GenericTabIconService icons(o);
    GenericTabIconContext safari = chromiumContext({"Safari"});
    safari.bundleIdentifier = QStringLiteral("com.apple.Safari");
    GenericTabIconContext privateSafari = safari;
    privateSafari.isPrivate = true;
    // The private lookup's fallback does not hide the page's icon from an ordinary window.
    EXPECT_EQ(icons.iconDataByURL({"https://s.example/"}, privateSafari, false).value("https://s.example/"), "fallback");
    EXPECT_EQ(icons.iconDataByURL({"https://s.example/"}, safari, false).value("https://s.example/"), "remote");
    EXPECT_EQ(icons.iconDataByTitle({"Page"}, privateSafari, {{"Page", "https://s.example/"}}, false).value("Page"), "fallback");
    EXPECT_EQ(icons.iconDataByTitle({"Page"}, safari, {{"Page", "https://s.example/"}}, false).value("Page"), "remote");
}

// Only the Linux folders are looked in: the configuration home (the user's $XDG_CONFIG_HOME for the
// own home) and ".mozilla"; never a Mac-style "Library/Application Support".
TEST(GenericTabIconServiceFolders, OnlyTheLinuxFoldersAreLookedIn)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = QDir(root.path()).filePath(QStringLiteral("home"));
    const QString config = QDir(root.path()).filePath(QStringLiteral("config"));
    const quaymark::testing::ScopedEnvironmentVariable ownHome("HOME", QFile::encodeName(home));
    const quaymark::testing::ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", QFile::encodeName(config));
    EXPECT_EQ(GenericTabIconService::searchFolders(home), (QStringList{config, home + QStringLiteral("/.mozilla")}));
    const QString demo = QDir(root.path()).filePath(QStringLiteral("demo"));
    EXPECT_EQ(GenericTabIconService::searchFolders(demo), (QStringList{demo + QStringLiteral("/.config"), demo + QStringLiteral("/.mozilla")}));
}

TEST(GenericTabIconServiceFolders, LinuxDataFoldersMatchTheBrowsersOwnNames)
{
    // The names the central state passes for a browser, against the folders Linux browsers keep.
    QTemporaryDir home;
    const QDir config(QDir(home.path()).filePath(".config"));
    for (const char* profile : {"google-chrome/Default", "microsoft-edge/Default", "BraveSoftware/Brave-Browser/Default"})
        writeFixtureFile(QDir(config.filePath(QString::fromLatin1(profile))).filePath("Favicons"), "");
    writeFixtureFile(QDir(home.path()).filePath(".mozilla/firefox/abc.default-release/places.sqlite"), "");
    GenericTabIconService::Options options;
    options.searchFolders = GenericTabIconService::searchFolders(home.path());
    const GenericTabIconService icons(options);
    struct Case {
        QStringList names;
        QString bundle;
        QString expected;
    };
    const std::vector<Case> cases{
        {{"Google Chrome", "com.google.Chrome", "com", "google", "Chrome"}, "com.google.Chrome", ".config/google-chrome/Default"},
        {{"Microsoft Edge", "com.microsoft.edgemac", "com", "microsoft", "edgemac"}, "com.microsoft.edgemac",
         ".config/microsoft-edge/Default"},
        {{"Brave Browser", "com.brave.Browser", "com", "brave", "Browser"}, "com.brave.Browser",
         ".config/BraveSoftware/Brave-Browser/Default"},
        {{"Firefox", "org.mozilla.firefox", "org", "mozilla", "firefox"}, "org.mozilla.firefox",
         ".mozilla/firefox/abc.default-release"},
    };
    for (const auto& c : cases) {
        GenericTabIconContext context;
        context.applicationSupportNames = c.names;
        context.bundleIdentifier = c.bundle;
        QStringList found;
        for (const QString& profile : icons.profileURLs(context))
            found << QDir(home.path()).relativeFilePath(profile);
        EXPECT_EQ(found, QStringList{c.expected}) << c.bundle.toStdString();
    }
}
