#include "Persistence/QuaymarkConfigurationRecovery.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace quaymark;

namespace configuration_recovery_test {

using Kind = QuaymarkConfigurationError::Kind;

QByteArray documentWith(const QJsonObject& configuration, const QJsonObject& topLevelExtras = {})
{
    QJsonObject top{{QStringLiteral("format"), QStringLiteral("com.quaymark.configuration")},
                    {QStringLiteral("version"), 1},
                    {QStringLiteral("configuration"), configuration}};
    for (auto it = topLevelExtras.constBegin(); it != topLevelExtras.constEnd(); ++it)
        top.insert(it.key(), it.value());
    return QJsonDocument(top).toJson();
}

QJsonObject parse(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

QJsonObject object(const char* json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(document.isObject()) << json;
    return document.object();
}

const QString duplicateID = QStringLiteral("0B9F3C1E-5D2A-4E7B-9C11-2F3A4B5C6D7E");

QJsonObject shortcut(const QString& id, const QString& title)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("value"), QStringLiteral("https://example.org/") + title},
                       {QStringLiteral("kind"), QStringLiteral("url")},
                       {QStringLiteral("symbolName"), QStringLiteral("globe")}};
}

// One bad value beside a good one in another section: only the bad one falls back.
struct OneBadValue {
    const char* name;
    QJsonObject configuration;
    QString resetKey;
    std::function<void(const QuaymarkConfiguration&)> check;
};

class RecoveryKeepsTheRest : public ::testing::TestWithParam<OneBadValue> {};

TEST_P(RecoveryKeepsTheRest, AndResetsOnlyTheBadValue)
{
    QJsonObject configuration = GetParam().configuration;
    configuration.insert(QStringLiteral("menuBarBadgesEnabled"), false);
    configuration.insert(QStringLiteral("windowLayoutEnabled"), true);
    const QByteArray bytes = documentWith(configuration);
    ASSERT_FALSE(QuaymarkConfigurationCodec::decode(bytes).has_value()) << "the strict reading refuses the file";

    const auto recovered = QuaymarkConfigurationRecovering::decode(bytes);
    ASSERT_TRUE(recovered.has_value());
    EXPECT_EQ(recovered->resetKeys, QStringList{GetParam().resetKey});
    EXPECT_FALSE(recovered->document.configuration.menuBarBadgesEnabled) << "the rest of the file loads";
    EXPECT_TRUE(recovered->document.configuration.windowLayoutEnabled);
    GetParam().check(recovered->document.configuration);
    // What it repaired to is itself a stored form the strict reading accepts.
    EXPECT_TRUE(QuaymarkConfigurationCodec::decode(QJsonDocument(recovered->stored).toJson()).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryKeepsTheRest,
    ::testing::Values(
        OneBadValue{"FontSizeAsText", object(R"({"appearance": {"theme": "dark", "panelFontSize": "big"}})"),
                    QStringLiteral("appearance.panelFontSize"),
                    [](const QuaymarkConfiguration& c) {
                        EXPECT_EQ(c.appearance.panelFontSize, 14);
                        EXPECT_EQ(c.appearance.theme, QuaymarkTheme::dark) << "its neighbours keep their values";
                    }},
        OneBadValue{"FontSizeOutOfRange", object(R"({"appearance": {"theme": "dark", "panelFontSize": 41}})"),
                    QStringLiteral("appearance.panelFontSize"),
                    [](const QuaymarkConfiguration& c) {
                        EXPECT_EQ(c.appearance.panelFontSize, 14);
                        EXPECT_EQ(c.appearance.theme, QuaymarkTheme::dark);
                    }},
        OneBadValue{"SectionNull", object(R"({"appearance": null})"), QStringLiteral("appearance"),
                    [](const QuaymarkConfiguration& c) { EXPECT_EQ(c.appearance, QuaymarkAppearanceConfiguration()); }},
        OneBadValue{"NoRawValue", object(R"({"playback": {"defaultPlayerAppPath": "/P.app", "defaultAutoQuitChoice": 900}})"),
                    QStringLiteral("playback.defaultAutoQuitChoice"),
                    [](const QuaymarkConfiguration& c) {
                        EXPECT_EQ(c.playback.defaultAutoQuitChoice, AutoQuitChoice::off);
                        EXPECT_EQ(c.playback.defaultPlayerAppPath, QStringLiteral("/P.app"));
                    }},
        OneBadValue{"ListElement",
                    object(R"({"finderDrawer": {"customTags": [{"name": "Work", "labelNumber": 2}, {"name": "Home"}]}})"),
                    QStringLiteral("finderDrawer.customTags[1]"),
                    [](const QuaymarkConfiguration& c) {
                        ASSERT_EQ(c.finderDrawer.customTags.size(), 1);
                        EXPECT_EQ(c.finderDrawer.customTags[0].name, QStringLiteral("Work"));
                    }},
        OneBadValue{"MapEntryWithDottedKey",
                    object(R"({"preferences": {"Quaymark.kept": "dHJ1ZQ==", "Quaymark.bad.one": 5}})"),
                    QStringLiteral("preferences.Quaymark.bad.one"),
                    [](const QuaymarkConfiguration& c) {
                        EXPECT_EQ(c.preferences.keys(), QStringList{QStringLiteral("Quaymark.kept")});
                    }},
        OneBadValue{"EmptyAsset", object(R"({"shortcutAssets": {"empty": "", "kept": "AQID"}})"),
                    QStringLiteral("shortcutAssets.empty"),
                    [](const QuaymarkConfiguration& c) {
                        EXPECT_EQ(c.shortcutAssets.keys(), QStringList{QStringLiteral("kept")});
                    }},
        OneBadValue{"OptionalBytes", object(R"({"mainPanelShortcutData": "%%% not base64"})"),
                    QStringLiteral("mainPanelShortcutData"),
                    [](const QuaymarkConfiguration& c) { EXPECT_FALSE(c.mainPanelShortcutData.has_value()); }},
        OneBadValue{"DuplicateShortcut",
                    QJsonObject{{QStringLiteral("appSettings"),
                                 QJsonObject{{QStringLiteral("shortcuts"),
                                              QJsonArray{shortcut(duplicateID, QStringLiteral("first")),
                                                         shortcut(duplicateID, QStringLiteral("second"))}}}}},
                    QStringLiteral("appSettings.shortcuts[1]"),
                    [](const QuaymarkConfiguration& c) {
                        ASSERT_EQ(c.appSettings.shortcuts.size(), 1);
                        EXPECT_EQ(c.appSettings.shortcuts[0].title, QStringLiteral("first"));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigurationRecovery, AFileThatIsNoConfigurationStillFailsAsAWhole)
{
    struct Case {
        QByteArray bytes;
        Kind kind;
    };
    for (const Case& c : {Case{"not json", Kind::invalidFile},
                          Case{R"({"format":"other","version":1,"configuration":{}})", Kind::invalidFile},
                          Case{R"({"format":"com.quaymark.configuration","version":0,"configuration":{}})", Kind::unsupportedVersion},
                          Case{QByteArray(QuaymarkConfigurationCodec::maximumInputBytes + 1, ' '), Kind::tooLarge}}) {
        const auto recovered = QuaymarkConfigurationRecovering::decode(c.bytes);
        ASSERT_FALSE(recovered.has_value()) << c.bytes.left(80).constData();
        EXPECT_EQ(recovered.error().kind, c.kind);
    }
}

TEST(ConfigurationRecovery, TooManyBadValuesGiveUpOnTheFile)
{
    QJsonObject preferences;
    for (int i = 0; i <= QuaymarkConfigurationRecovering::maximumRepairs; ++i)
        preferences.insert(QStringLiteral("Quaymark.bad%1").arg(i), i);
    const auto recovered = QuaymarkConfigurationRecovering::decode(documentWith({{QStringLiteral("preferences"), preferences}}));
    ASSERT_FALSE(recovered.has_value());
    EXPECT_EQ(recovered.error().kind, Kind::invalidFile);

    preferences.remove(QStringLiteral("Quaymark.bad0"));
    const auto withinBound = QuaymarkConfigurationRecovering::decode(documentWith({{QStringLiteral("preferences"), preferences}}));
    ASSERT_TRUE(withinBound.has_value());
    EXPECT_EQ(withinBound->resetKeys.size(), QuaymarkConfigurationRecovering::maximumRepairs);
}

TEST(ConfigurationRecovery, AChangeByThisBuildKeepsWhatANewerBuildWrote)
{
    const QByteArray newer = documentWith(
        object(R"({"appearance": {"theme": "dark", "glassTint": {"hue": 210, "strength": 0.4}},
                   "finderDrawer": {"customTags": [{"name": "Work", "labelNumber": 2, "emoji": "briefcase"},
                                                   {"name": "Home", "labelNumber": 3, "emoji": "house"}]},
                   "preferences": {"Quaymark.one": "MQ==", "Quaymark.two": "Mg=="},
                   "futureSection": {"enabled": true, "items": [1, 2, 3]}})"),
        object(R"({"writtenBy": "Quaymark 9"})"));
    const auto recovered = QuaymarkConfigurationRecovering::decode(newer);
    ASSERT_TRUE(recovered.has_value());
    EXPECT_TRUE(recovered->resetKeys.isEmpty());

    QuaymarkConfigurationDocument changed = recovered->document;
    changed.configuration.appearance.panelFontSize = 20;
    changed.configuration.preferences.remove(QStringLiteral("Quaymark.two"));
    changed.configuration.finderDrawer.customTags[1].labelNumber = 5;
    const auto written = QuaymarkConfigurationRecovering::encode(changed, QuaymarkConfigurationOrigin::of(*recovered));
    ASSERT_TRUE(written.has_value());
    const QJsonObject top = parse(*written);
    const QJsonObject configuration = top.value(QStringLiteral("configuration")).toObject();

    EXPECT_EQ(top.value(QStringLiteral("writtenBy")).toString(), QStringLiteral("Quaymark 9"));
    EXPECT_EQ(configuration.value(QStringLiteral("futureSection")).toObject(),
              object(R"({"enabled": true, "items": [1, 2, 3]})"));
    const QJsonObject appearance = configuration.value(QStringLiteral("appearance")).toObject();
    EXPECT_EQ(appearance.value(QStringLiteral("glassTint")).toObject(), object(R"({"hue": 210, "strength": 0.4})"));
    EXPECT_EQ(appearance.value(QStringLiteral("panelFontSize")).toDouble(), 20) << "the change is written";
    EXPECT_EQ(appearance.value(QStringLiteral("theme")).toString(), QStringLiteral("dark"));
    // A list element left as it was keeps its unknown field; a removed map entry stays removed.
    const QJsonArray tags = configuration.value(QStringLiteral("finderDrawer")).toObject().value(QStringLiteral("customTags")).toArray();
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0].toObject().value(QStringLiteral("emoji")).toString(), QStringLiteral("briefcase"));
    EXPECT_EQ(tags[1].toObject().value(QStringLiteral("labelNumber")).toInt(), 5);
    EXPECT_EQ(configuration.value(QStringLiteral("preferences")).toObject().keys(), QStringList{QStringLiteral("Quaymark.one")});

    const auto readBack = QuaymarkConfigurationCodec::decode(*written);
    ASSERT_TRUE(readBack.has_value());
    EXPECT_EQ(readBack->configuration, changed.configuration);
}

// A document left as it was read is written as the file read (unknown keys and all) whichever copy
// of its origin writes it, before or after a change made the origin encode what it read.
TEST(ConfigurationRecovery, TheDocumentAsReadIsWrittenAsReadByEveryCopyOfItsOrigin)
{
    const QByteArray newer = documentWith(
        object(R"({"appearance": {"theme": "dark", "panelFontSize": 16, "glassTint": 0.4},
                   "preferences": {"Quaymark.one": "MQ=="}, "futureSection": {"items": [1, 2]}})"),
        object(R"({"writtenBy": "Quaymark 9"})"));
    const auto recovered = QuaymarkConfigurationRecovering::decode(newer);
    ASSERT_TRUE(recovered.has_value());
    const QuaymarkConfigurationOrigin origin = QuaymarkConfigurationOrigin::of(*recovered);
    const QuaymarkConfigurationOrigin copy = origin;

    struct Case {
        const char* what;
        std::function<void(QuaymarkConfigurationDocument&)> change;
        double panelFontSize;
        bool asRead;
    };
    const Case cases[] = {
        {"as read", [](QuaymarkConfigurationDocument&) {}, 16, true},
        {"changed and changed back, a copy of its own",
         [](QuaymarkConfigurationDocument& d) {
             d.configuration.preferences.insert(QStringLiteral("Quaymark.two"), "2");
             d.configuration.preferences.remove(QStringLiteral("Quaymark.two"));
         },
         16, true},
        {"changed", [](QuaymarkConfigurationDocument& d) { d.configuration.appearance.panelFontSize = 20; }, 20, false},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", pass " << pass);
            QuaymarkConfigurationDocument document = recovered->document;
            c.change(document);
            // Told until a change made the encoding of what was read; the text is the same either way.
            if (pass == 0) {
                EXPECT_EQ(origin.isRead(document), c.asRead);
            }
            const auto written = QuaymarkConfigurationRecovering::encode(document, pass == 0 ? copy : origin);
            ASSERT_TRUE(written.has_value());
            const QJsonObject top = parse(*written);
            if (c.asRead) {
                EXPECT_EQ(top, recovered->stored);
            }
            const QJsonObject configuration = top.value(QStringLiteral("configuration")).toObject();
            EXPECT_EQ(top.value(QStringLiteral("writtenBy")).toString(), QStringLiteral("Quaymark 9"));
            EXPECT_EQ(configuration.value(QStringLiteral("futureSection")).toObject(), object(R"({"items": [1, 2]})"));
            EXPECT_EQ(configuration.value(QStringLiteral("appearance")).toObject().value(QStringLiteral("glassTint")).toDouble(), 0.4);
            const auto readBack = QuaymarkConfigurationCodec::decode(*written);
            ASSERT_TRUE(readBack.has_value());
            EXPECT_EQ(readBack->configuration.appearance.panelFontSize, c.panelFontSize);
            EXPECT_EQ(readBack->configuration, document.configuration);
        }
    }
}

TEST(ConfigurationRecovery, WithoutAnOriginTheDocumentIsWrittenAsItIs)
{
    const QuaymarkConfigurationDocument document = QuaymarkConfigurationCodec::defaultDocument();
    EXPECT_EQ(QuaymarkConfigurationRecovering::encode(document, {}), QuaymarkConfigurationCodec::encode(document));
}

} // namespace configuration_recovery_test
