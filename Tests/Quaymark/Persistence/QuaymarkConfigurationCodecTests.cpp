#include "Persistence/QuaymarkConfigurationCodec.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace quaymark;

namespace {

using Kind = QuaymarkConfigurationError::Kind;

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Configuration/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QByteArray documentWith(const QJsonObject& configuration, const QJsonValue& version = 1)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("com.quaymark.configuration")},
                                     {QStringLiteral("version"), version},
                                     {QStringLiteral("configuration"), configuration}})
        .toJson();
}

QuaymarkConfigurationDocument decoded(const QByteArray& bytes)
{
    auto result = QuaymarkConfigurationCodec::decode(bytes);
    EXPECT_TRUE(result.has_value()) << bytes.left(300).constData();
    return result ? *result : QuaymarkConfigurationDocument();
}

} // namespace

struct RejectedFile {
    const char* fixture;
    Kind kind;
};

class CodecRejects : public ::testing::TestWithParam<RejectedFile> {};

TEST_P(CodecRejects, WithItsError)
{
    const auto result = QuaymarkConfigurationCodec::decode(fixture(QString::fromLatin1(GetParam().fixture)));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CodecRejects,
    ::testing::Values(RejectedFile{"not-json.json", Kind::invalidFile}, RejectedFile{"top-level-array.json", Kind::invalidFile},
                      RejectedFile{"wrong-format.json", Kind::invalidFile},
                      RejectedFile{"version-2.json", Kind::unsupportedVersion},
                      RejectedFile{"version-2-without-configuration.json", Kind::invalidFile},
                      RejectedFile{"version-as-text.json", Kind::invalidFile},
                      RejectedFile{"theme-wrong-case.json", Kind::invalidFile},
                      RejectedFile{"auto-quit-not-a-choice.json", Kind::invalidFile},
                      RejectedFile{"appearance-null.json", Kind::invalidFile},
                      RejectedFile{"font-size-too-large.json", Kind::invalidFile},
                      RejectedFile{"empty-asset.json", Kind::invalidFile},
                      RejectedFile{"tag-without-label.json", Kind::invalidFile},
                      RejectedFile{"absolute-icon-path.json", Kind::invalidFile},
                      RejectedFile{"duplicate-shortcut-ids.json", Kind::invalidFile}),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param.fixture).section(QLatin1Char('.'), 0, 0);
        name.remove(QLatin1Char('-'));
        return name.toStdString();
    });

TEST(ConfigurationCodec, SizeLimitIsCheckedBeforeParsing)
{
    QByteArray exactly(QuaymarkConfigurationCodec::maximumInputBytes, ' ');
    auto atLimit = QuaymarkConfigurationCodec::decode(exactly);
    ASSERT_FALSE(atLimit.has_value());
    EXPECT_EQ(atLimit.error().kind, Kind::invalidFile) << "exactly 64 MiB is parsed";

    exactly.append(' ');
    auto over = QuaymarkConfigurationCodec::decode(exactly);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().kind, Kind::tooLarge);
}

TEST(ConfigurationCodec, UnsupportedVersionCarriesTheNumberIntoItsText)
{
    const auto result = QuaymarkConfigurationCodec::decode(fixture(QStringLiteral("version-2.json")));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().version, 2);
    EXPECT_EQ(result.error().description(),
              QStringLiteral("Configuration version 2 is not supported. Update Quaymark and try again."));
    EXPECT_EQ(QuaymarkConfigurationError::tooLarge().description(), QStringLiteral("The configuration file is too large."));
}

TEST(ConfigurationCodec, AFileWithMissingKeysGetsEveryDefault)
{
    const QuaymarkConfigurationDocument document = decoded(fixture(QStringLiteral("missing-keys.json")));
    QuaymarkConfiguration expected = QuaymarkConfigurationCodec::defaultDocument().configuration;
    expected.appearance.theme = QuaymarkTheme::dark;
    expected.appSettings.displayPosition = PanelDisplayPosition::center;
    expected.playback.autoQuitRules.insert(QStringLiteral("bundle:com.example.player"), AutoQuitChoice::thirtyMinutes);
    EXPECT_EQ(document.configuration, expected);
    EXPECT_EQ(document.configuration.appSettings.panelWidth, 240);
    EXPECT_EQ(document.configuration.appSettings.shortcutIconSize, 36);
    EXPECT_EQ(document.configuration.appearance.panelAnimationStyle, PanelAnimationStyle::hinge);
    EXPECT_EQ(document.configuration.motionOptionIDs.size(), 15);

    // Keys that match no field are dropped by the next encoding.
    const QByteArray encoded = *QuaymarkConfigurationCodec::encode(document);
    EXPECT_FALSE(encoded.contains("unknownSection"));
    EXPECT_FALSE(encoded.contains("unknownTopLevel"));
}

TEST(ConfigurationCodec, AnEmptyConfigurationIsTheDefaultWithResourceReferences)
{
    const QuaymarkConfigurationDocument document = decoded(documentWith(QJsonObject()));
    EXPECT_EQ(document, QuaymarkConfigurationCodec::defaultDocument());
    for (const ShortcutItem& shortcut : document.configuration.appSettings.shortcuts) {
        if (shortcut.iconImagePath) {
            EXPECT_TRUE(shortcut.iconImagePath->startsWith(QStringLiteral("quaymark-resource:")));
        }
    }
}

TEST(ConfigurationCodec, NullsAndPresentArraysAreNotFilled)
{
    const auto settings = [](const QJsonObject& appSettings) {
        return decoded(documentWith(QJsonObject{{QStringLiteral("appSettings"), appSettings}})).configuration.appSettings;
    };
    // A null inside the panel settings takes the settings' own default; a missing key the document's.
    EXPECT_EQ(settings(QJsonObject{{QStringLiteral("panelWidth"), QJsonValue::Null}}).panelWidth, 360);
    EXPECT_EQ(settings(QJsonObject{}).panelWidth, 240);
    EXPECT_TRUE(settings(QJsonObject{{QStringLiteral("shortcuts"), QJsonArray()}}).shortcuts.isEmpty());
    // A stored null for an optional shortcut decodes to none.
    EXPECT_FALSE(decoded(documentWith(QJsonObject{{QStringLiteral("mainPanelShortcutData"), QJsonValue::Null}}))
                     .configuration.mainPanelShortcutData.has_value());
}

TEST(ConfigurationCodec, SizesAtTheBoundsPassAndBeyondFail)
{
    struct Case {
        const char* field;
        double value;
        bool passes;
    };
    for (const Case& c : {Case{"panelFontSize", 8, true}, Case{"panelFontSize", 40, true}, Case{"panelFontSize", 7.5, false},
                          Case{"applicationIconSize", 128, true}, Case{"applicationIconSize", 129, false},
                          Case{"runningAppIconSize", 16, true}, Case{"runningAppIconSize", 15.9, false}}) {
        const auto result = QuaymarkConfigurationCodec::decode(
            documentWith(QJsonObject{{QStringLiteral("appearance"), QJsonObject{{QString::fromLatin1(c.field), c.value}}}}));
        EXPECT_EQ(result.has_value(), c.passes) << c.field << " " << c.value;
    }
}

TEST(ConfigurationCodec, IconReferencesFollowTheStoredForm)
{
    const QuaymarkConfigurationDocument document = decoded(fixture(QStringLiteral("icon-references.json")));
    const auto& shortcuts = document.configuration.appSettings.shortcuts;
    ASSERT_EQ(shortcuts.size(), 2);
    EXPECT_EQ(shortcuts[0].iconImagePath, QStringLiteral("quaymark-asset:logo"));
    EXPECT_EQ(shortcuts[0].defaultIconImagePath, QStringLiteral("quaymark-resource:bundled.png"));
    // A resource reference that is no plain file name is treated as absent, never as a path.
    EXPECT_FALSE(shortcuts[1].iconImagePath.has_value());
    EXPECT_EQ(shortcuts[1].defaultIconImagePath, QStringLiteral("quaymark-resource:missing.png"));

    // An asset reference passes only when its name is a key of the asset map.
    QuaymarkConfigurationDocument dangling = document;
    dangling.configuration.shortcutAssets.clear();
    const auto result = QuaymarkConfigurationCodec::decode(*QuaymarkConfigurationCodec::encode(dangling));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Kind::invalidFile);
}

TEST(ConfigurationCodec, EncodingIsSortedPrettyAndRoundTrips)
{
    QuaymarkConfigurationDocument document = QuaymarkConfigurationCodec::defaultDocument();
    auto& configuration = document.configuration;
    configuration.mainPanelShortcutData = QByteArray(R"({"carbonKeyCode":49,"carbonModifiers":256})");
    configuration.keptApps.append(KeptDockApp{QStringLiteral("Files"), std::nullopt, QStringLiteral("/Applications/Files.app")});
    configuration.uncommonShortcutIDs.insert(QUuid::createUuid());
    configuration.runningApps.windowOrder.append(VerticalWindowOrderKey{QStringLiteral("bundle:a"), -3, 4000000000u});
    configuration.finderDrawer.customTags.append(QuaymarkFinderTag{QStringLiteral("Work"), 4});
    configuration.preferences.insert(QStringLiteral("Quaymark.autoQuitEnabled"), QByteArray("true"));
    configuration.playback.defaultPlayerAppPath = QStringLiteral("/Applications/Player.app");

    const QByteArray bytes = *QuaymarkConfigurationCodec::encode(document);
    EXPECT_EQ(decoded(bytes), document);
    EXPECT_EQ(*QuaymarkConfigurationCodec::encode(decoded(bytes)), bytes);
    EXPECT_TRUE(bytes.contains("\"/Applications/Player.app\"")) << "slashes stay unescaped";
    EXPECT_LT(bytes.indexOf("\"configuration\""), bytes.indexOf("\"format\""));
    EXPECT_LT(bytes.indexOf("\"format\""), bytes.indexOf("\"version\""));
    EXPECT_GT(bytes.count('\n'), 50) << "one member per line";
    EXPECT_FALSE(bytes.contains("windowLayoutShortcutData")) << "an absent optional is left out";
    EXPECT_TRUE(bytes.contains("mainPanelShortcutData"));
}

TEST(ConfigurationCodec, SetsCompareByMembershipAndListsByOrder)
{
    QuaymarkConfiguration a, b;
    a.motionOptionIDs = {QStringLiteral("quickLook"), QStringLiteral("dockLaunch")};
    b.motionOptionIDs = {QStringLiteral("dockLaunch"), QStringLiteral("quickLook")};
    EXPECT_EQ(a, b);
    a.runningApps.horizontalOrder = {QStringLiteral("x"), QStringLiteral("y")};
    b.runningApps.horizontalOrder = {QStringLiteral("y"), QStringLiteral("x")};
    EXPECT_NE(a, b);
}

TEST(ConfigurationCodec, AFloatThatIsNotFiniteFailsTheEncoding)
{
    QuaymarkConfigurationDocument document;
    document.configuration.appSettings.triggerWidth = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(QuaymarkConfigurationCodec::encode(document).has_value());
    EXPECT_TRUE(QuaymarkConfigurationCodec::storableFailure(document.configuration).has_value());
}
