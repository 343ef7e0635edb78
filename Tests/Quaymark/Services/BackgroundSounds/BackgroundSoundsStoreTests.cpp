// The sound store over asset folders and a catalogue in a temporary folder: what it offers, how
// installed and catalogued records combine, and the selection kept in the preference domain.

#include "Quaymark/Services/BackgroundSounds/BackgroundSoundsFixture.hpp"

#include "Services/BackgroundSounds/BackgroundSoundArchive.hpp"
#include "Services/BackgroundSounds/BackgroundSoundAssets.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using testing::assetInfo;
using testing::catalogue;
using testing::plistDocument;
using testing::SoundAssetFolders;

TEST(BackgroundSoundAssetsTest, InfoPlistNamesItsSoundOnlyInTheExpectedShape)
{
    struct Case {
        const char* what;
        QByteArray data;
        std::optional<BackgroundSoundAssets::InfoSound> expected;
    };
    const Case cases[] = {
        {"name and group", assetInfo("Rain", 3), BackgroundSoundAssets::InfoSound{"Rain", 3}},
        {"no group", assetInfo("Rain"), BackgroundSoundAssets::InfoSound{"Rain", 0}},
        {"a real group counts as none",
         plistDocument("<dict><key>MobileAssetProperties</key><dict><key>SoundName</key><string>Rain</string>"
                       "<key>SoundGroup</key><real>2.5</real></dict></dict>"),
         BackgroundSoundAssets::InfoSound{"Rain", 0}},
        {"a boolean group counts as none",
         plistDocument("<dict><key>MobileAssetProperties</key><dict><key>SoundName</key><string>Rain</string>"
                       "<key>SoundGroup</key><true/></dict></dict>"),
         BackgroundSoundAssets::InfoSound{"Rain", 0}},
        {"name is not a text",
         plistDocument("<dict><key>MobileAssetProperties</key><dict><key>SoundName</key><integer>1</integer></dict></dict>"), {}},
        {"name outside the inner dictionary", plistDocument("<dict><key>SoundName</key><string>Rain</string></dict>"), {}},
        {"inner value is an array", plistDocument("<dict><key>MobileAssetProperties</key><array/></dict>"), {}},
        {"top level is an array", plistDocument("<array><string>Rain</string></array>"), {}},
        {"broken XML", "<?xml version=\"1.0\"?><plist><dict><key>MobileAsset", {}},
        {"empty file", QByteArray(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackgroundSoundAssets::infoSound(c.data), c.expected) << c.what;
}

TEST(BackgroundSoundAssetsTest, CatalogueKeepsTheHighestVersionAndTheLaterOfEqualOnes)
{
    using Map = QMap<QString, BackgroundSoundAssets::CatalogAsset>;
    struct Case {
        const char* what;
        QByteArray data;
        Map expected;
    };
    const Case cases[] = {
        {"version 2 first", catalogue({{"Rain", 7, 700, 2}, {"Rain", 1, 100, 1}}), Map{{"Rain", {7, 700, 2}}}},
        {"version 2 last", catalogue({{"Rain", 1, 100, 1}, {"Rain", 7, 700, 2}}), Map{{"Rain", {7, 700, 2}}}},
        {"equal versions: the later", catalogue({{"Rain", 1, 100, 3}, {"Rain", 2, 200, 3}}), Map{{"Rain", {2, 200, 3}}}},
        {"a record without a name is skipped",
         plistDocument("<dict><key>Assets</key><array><dict><key>SoundGroup</key><integer>1</integer></dict>"
                       "<dict><key>SoundName</key><string>Fire</string></dict></array></dict>"),
         Map{{"Fire", {0, 0, 0}}}},
        {"a text where a number belongs is 0",
         plistDocument("<dict><key>Assets</key><array><dict><key>SoundName</key><string>Fire</string>"
                       "<key>_DownloadSize</key><string>12</string></dict></array></dict>"),
         Map{{"Fire", {0, 0, 0}}}},
        {"an array holding a non-dictionary is no catalogue",
         plistDocument("<dict><key>Assets</key><array><dict><key>SoundName</key><string>Fire</string></dict>"
                       "<string>Rain</string></array></dict>"),
         Map{}},
        {"no Assets key", plistDocument("<dict><key>Other</key><array/></dict>"), Map{}},
        {"top level is an array", plistDocument("<array/>"), Map{}},
        {"not a property list", "not a plist", Map{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackgroundSoundAssets::catalogAssets(c.data), c.expected) << c.what;
}

TEST(BackgroundSoundAssetsTest, InstalledAssetsNeedTheirFolderAndTheLowerCaseExtension)
{
    SoundAssetFolders folders;
    const QString systemRain = folders.addSound(SoundAssetFolders::system, "Rain", 1);
    const QString userRain = folders.addSound(SoundAssetFolders::user, "Rain", 5);
    folders.addSound(SoundAssetFolders::local, "Fire", 2);
    folders.addAsset(SoundAssetFolders::system, "Ocean.asset", assetInfo("Ocean"), false);
    folders.addAsset(SoundAssetFolders::system, "Night.ASSET", assetInfo("Night"));
    folders.addAsset(SoundAssetFolders::system, ".Stream.asset", assetInfo("Stream"));
    folders.addAsset(SoundAssetFolders::system, "Babble.bundle", assetInfo("Babble"));
    folders.addAsset(SoundAssetFolders::local, "Broken.asset", "<plist><dict>");
    // A list larger than an Info.plist can be is not read.
    folders.addAsset(SoundAssetFolders::local, "Huge.asset",
                     assetInfo("Steam") + QByteArray(BackgroundSoundAssets::maximumInfoBytes, ' '));

    auto roots = folders.locations().assetRoots;
    roots.prepend(QStringLiteral("/nonexistent/sound/root"));
    const auto installed = BackgroundSoundAssets::installedAssetsByName(roots);

    EXPECT_EQ(installed.keys(), QStringList({"Fire", "Rain"}));
    EXPECT_EQ(installed.value("Rain").assetDataPath, userRain) << "the user's folder wins over " << systemRain.toStdString();
    EXPECT_EQ(installed.value("Rain").soundGroup, 5);
    EXPECT_EQ(installed.value("Fire").soundGroup, 2);
}

TEST(BackgroundSoundsStoreTest, ChoicesCombineInstalledAndCataloguedSoundsInTheKnownOrder)
{
    SoundAssetFolders folders;
    const QString rain = folders.addSound(SoundAssetFolders::system, "Rain", 4);
    folders.addSound(SoundAssetFolders::system, "Thunder", 1); // not a sound the picker knows
    folders.writeCatalogue(catalogue({{"Rain", 9, 900, 1}, {"Ocean", 2, 5000, 1}, {"NewSystemSound", 1, 10, 1}, {"PinkNoise", 1, 77, 1}}));
    const BackgroundSoundsStore store({folders.locations(), nullptr, nullptr});

    const QList<BackgroundSoundChoice> choices = store.choices();
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[0].systemName, "PinkNoise");
    EXPECT_EQ(choices[1].systemName, "Ocean");
    EXPECT_EQ(choices[2].systemName, "Rain");

    EXPECT_EQ(choices[0].title, "Balanced Noise");
    EXPECT_EQ(choices[1].id, "Ocean");
    EXPECT_FALSE(choices[1].isInstalled()) << "only in the catalogue";
    EXPECT_EQ(choices[1].soundGroup, 2);
    EXPECT_EQ(choices[1].downloadSize, 5000);
    EXPECT_TRUE(choices[2].isInstalled());
    EXPECT_EQ(choices[2].assetDataURL, QUrl::fromLocalFile(rain));
    EXPECT_EQ(choices[2].soundGroup, 4) << "the installed group wins over the catalogue's";
    EXPECT_EQ(choices[2].downloadSize, 900);
}

TEST(BackgroundSoundsStoreTest, NothingOnDiskGivesNoChoices)
{
    const BackgroundSoundsStore store({{"/nonexistent/catalogue.xml", {"/nonexistent/a", "/nonexistent/b"}}, nullptr, nullptr});
    EXPECT_TRUE(store.choices().isEmpty());
    EXPECT_EQ(store.selectedSoundName(), std::nullopt);
}

TEST(BackgroundSoundsStoreTest, SelectingStoresTheSoundThatIsThenReadBack)
{
    SoundAssetFolders folders;
    folders.addSound(SoundAssetFolders::system, "Fire", 3);
    const auto preferences = std::make_shared<testing::RefusablePreferenceDomains>();
    const BackgroundSoundsStore store({folders.locations(), preferences, nullptr});
    const BackgroundSoundChoice fire = store.choices().value(0);
    ASSERT_TRUE(fire.isInstalled());

    ASSERT_TRUE(store.select(fire).has_value());
    EXPECT_EQ(store.selectedSoundName(), "Fire");
    const auto stored = preferences->read("com.apple.ComfortSounds", "ComfortSoundsSelectedSound");
    ASSERT_TRUE(stored.has_value());
    const auto record = BackgroundSoundArchive::decode(stored->value.toByteArray());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->assetDataPath, fire.assetDataURL->toLocalFile());
    EXPECT_EQ(record->soundGroup, 3u);
}

TEST(BackgroundSoundsStoreTest, AFailedSelectionWritesNothingAndSaysWhy)
{
    SoundAssetFolders folders;
    const QString fireFolder = folders.addSound(SoundAssetFolders::system, "Fire", 3);
    BackgroundSoundChoice installed{"Fire", "Fire", "Fire", 3, 0, QUrl::fromLocalFile(fireFolder)};
    BackgroundSoundChoice notDownloaded = installed;
    notDownloaded.assetDataURL.reset();
    BackgroundSoundChoice negativeGroup = installed;
    negativeGroup.soundGroup = -1;
    BackgroundSoundChoice remoteFolder = installed;
    remoteFolder.assetDataURL = QUrl("https://example.com/Fire");

    struct Case {
        const char* what;
        BackgroundSoundChoice choice;
        bool hasPreferences;
        bool refusesWrites;
        BackgroundSoundsError expected;
    };
    const Case cases[] = {
        {"not downloaded", notDownloaded, true, false, BackgroundSoundsError::notDownloaded},
        {"not downloaded comes first", notDownloaded, false, false, BackgroundSoundsError::notDownloaded},
        {"no preference store", installed, false, false, BackgroundSoundsError::systemClassUnavailable},
        {"negative group", negativeGroup, true, false, BackgroundSoundsError::selectionFailed},
        {"folder that is not a local path", remoteFolder, true, false, BackgroundSoundsError::selectionFailed},
        {"store refuses the write", installed, true, true, BackgroundSoundsError::selectionFailed},
    };
    for (const Case& c : cases) {
        const auto preferences = std::make_shared<testing::RefusablePreferenceDomains>();
        preferences->refusesWrites = c.refusesWrites;
        const BackgroundSoundsStore store({folders.locations(), c.hasPreferences ? preferences : nullptr, nullptr});
        const auto result = store.select(c.choice);
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error(), c.expected) << c.what;
        EXPECT_EQ(store.selectedSoundName(), std::nullopt) << c.what;
        EXPECT_EQ(preferences->writes, c.refusesWrites ? 1 : 0) << c.what;
    }
}

TEST(BackgroundSoundsStoreTest, ASelectionThatCannotBeMadeLastingIsReportedAsFailed)
{
    SoundAssetFolders folders;
    folders.addSound(SoundAssetFolders::system, "Fire", 3);
    const auto preferences = std::make_shared<testing::RefusablePreferenceDomains>();
    preferences->failsSynchronize = true;
    const BackgroundSoundsStore store({folders.locations(), preferences, nullptr});
    const auto result = store.select(store.choices().value(0));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), BackgroundSoundsError::selectionFailed);
}

TEST(BackgroundSoundsStoreTest, AnUnreadableStoredSelectionIsNoSelection)
{
    const BackgroundSoundRecord rain{"Rain", "/sounds/Rain.asset/AssetData", 2};
    const QByteArray valid = BackgroundSoundArchive::encode(rain).value();
    struct Case {
        const char* what;
        platform::PreferenceValue value;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"our own record", {platform::PreferenceValue::Type::Other, QVariant(valid)}, QString("Rain")},
        {"a text", platform::PreferenceValue::string("Rain"), std::nullopt},
        {"bytes of something else", {platform::PreferenceValue::Type::Other, QVariant(QByteArray("bplist00garbage"))}, std::nullopt},
        {"a cut record", {platform::PreferenceValue::Type::Other, QVariant(valid.left(valid.size() - 1))}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto preferences = std::make_shared<platform::InMemoryPreferenceDomains>();
        ASSERT_TRUE(preferences->write("com.apple.ComfortSounds", "ComfortSoundsSelectedSound", c.value));
        const BackgroundSoundsStore store({{}, preferences, nullptr});
        EXPECT_EQ(store.selectedSoundName(), c.expected) << c.what;
    }
}

TEST(BackgroundSoundArchiveTest, RecordsRoundTripAndDamagedOnesAreRefused)
{
    const BackgroundSoundRecord record{QString::fromUtf8("Régen"), "/home/u/Library/Rain.asset/AssetData", 4000000000u};
    const QByteArray data = BackgroundSoundArchive::encode(record).value();
    EXPECT_EQ(BackgroundSoundArchive::decode(data), record);

    QByteArray trailing = data + "x";
    QByteArray badMagic = data;
    badMagic[0] = 'X';
    QByteArray badVersion = data;
    badVersion[4] = 2;
    QByteArray longerName = data;
    longerName[10] = char(0x7f); // the name's length now runs past the end
    const QByteArray invalidUtf8 = QByteArray("QMBS\x01\0\0\0\x01\0\x02\xc3\x28\0\x02/a", 17);
    const QByteArray relativePath = QByteArray("QMBS\x01\0\0\0\x01\0\x01R\0\x01" "a", 15);
    const QByteArray emptyName = QByteArray("QMBS\x01\0\0\0\x01\0\0\0\x02/a", 15);
    for (const QByteArray& damaged : {trailing, badMagic, badVersion, longerName, invalidUtf8, relativePath, emptyName, data.left(8)})
        EXPECT_EQ(BackgroundSoundArchive::decode(damaged), std::nullopt) << damaged.toHex().toStdString();

    EXPECT_EQ(BackgroundSoundArchive::encode({"", "/a", 0}), std::nullopt);
    EXPECT_EQ(BackgroundSoundArchive::encode({"Rain", "relative/AssetData", 0}), std::nullopt);
    EXPECT_EQ(BackgroundSoundArchive::encode({"Rain", "/a" + QString(BackgroundSoundArchive::maximumPathBytes, 'x'), 0}), std::nullopt);
    EXPECT_EQ(BackgroundSoundArchive::encode({QString(QChar(0xD800)), "/a", 0}), std::nullopt) << "an unpaired surrogate";
}

} // namespace
} // namespace quaymark
