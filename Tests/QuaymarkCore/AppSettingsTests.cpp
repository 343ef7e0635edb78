#include "Settings/AppSettings.hpp"
#include "Settings/WidgetSection.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace quaymark;

namespace {

JsonResult<AppSettings> decode(const QByteArray& json)
{
    return decodeJsonBytes<AppSettings>(json);
}

TEST(AppSettings, EmptyObjectDecodesToTheDecoderDefaults)
{
    const auto settings = decode("{}");
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->panelWidth, 360);
    EXPECT_EQ(settings->centeredPanelWidth, std::nullopt);
    EXPECT_EQ(settings->triggerWidth, 3);
    EXPECT_EQ(settings->displayPosition, PanelDisplayPosition::side);
    EXPECT_EQ(settings->pinnedScreenID, std::nullopt);
    EXPECT_TRUE(settings->showPlayer && settings->showShortcuts && settings->showTrash && settings->showRunningApps
                && settings->showVolumes);
    EXPECT_EQ(settings->shortcutIconSize, 24);
    EXPECT_EQ(settings->shortcuts, ShortcutItem::defaultItems());
    EXPECT_EQ(*settings, AppSettings());
}

TEST(AppSettings, DecodingClampsSizesAndToleratesOnlyABadPosition)
{
    struct Case {
        QByteArray json;
        bool decodes;
        double panelWidth;
        std::optional<double> centeredPanelWidth;
        double triggerWidth;
        double iconSize;
        PanelDisplayPosition position;
    };
    const auto side = PanelDisplayPosition::side;
    const Case cases[] = {
        {R"({"panelWidth":100})", true, 240, std::nullopt, 3, 24, side},
        {R"({"panelWidth":900,"centeredPanelWidth":700})", true, 620, 620, 3, 24, side},
        {R"({"panelWidth":240,"centeredPanelWidth":239.5})", true, 240, 240, 3, 24, side},
        {R"({"triggerWidth":0,"shortcutIconSize":80})", true, 360, std::nullopt, 1, 64, side},
        {R"({"triggerWidth":12.5,"shortcutIconSize":22})", true, 360, std::nullopt, 12, 22, side},
        {R"({"panelWidth":null,"triggerWidth":null})", true, 360, std::nullopt, 3, 24, side},
        {R"({"displayPosition":"centerTop"})", true, 360, std::nullopt, 3, 24, PanelDisplayPosition::centerTop},
        {R"({"displayPosition":"Center","panelWidth":500})", true, 500, std::nullopt, 3, 24, side},
        {R"({"displayPosition":4})", true, 360, std::nullopt, 3, 24, side},
        {R"({"displayPosition":null})", true, 360, std::nullopt, 3, 24, side},
        {R"({"panelWidth":"wide"})", false},
        {R"({"showTrash":"yes"})", false},
        {R"({"pinnedScreenID":4294967296})", false},
        {R"({"pinnedScreenID":-1})", false},
        {R"({"shortcuts":[1]})", false},
        {R"({"shortcuts":{}})", false},
    };
    for (const Case& c : cases) {
        const auto settings = decode(c.json);
        ASSERT_EQ(settings.has_value(), c.decodes) << c.json.constData();
        if (!settings)
            continue;
        EXPECT_EQ(settings->panelWidth, c.panelWidth) << c.json.constData();
        EXPECT_EQ(settings->centeredPanelWidth, c.centeredPanelWidth) << c.json.constData();
        EXPECT_EQ(settings->triggerWidth, c.triggerWidth) << c.json.constData();
        EXPECT_EQ(settings->shortcutIconSize, c.iconSize) << c.json.constData();
        EXPECT_EQ(settings->displayPosition, c.position) << c.json.constData();
    }
    EXPECT_EQ(decode(R"({"showTrash":"yes"})").error().codingPath, "showTrash");
    EXPECT_EQ(decode(R"({"shortcuts":[{"id":"x"}]})").error().codingPath, "shortcuts[0].id");
}

TEST(AppSettings, FlagsAndListsKeepStoredValues)
{
    const auto settings = decode(R"({"showPlayer":null,"showVolumes":false,"pinnedScreenID":4294967295,"shortcuts":[]})");
    ASSERT_TRUE(settings.has_value());
    EXPECT_TRUE(settings->showPlayer);
    EXPECT_FALSE(settings->showVolumes);
    EXPECT_EQ(settings->pinnedScreenID, 4294967295u);
    EXPECT_TRUE(settings->shortcuts.isEmpty());
}

TEST(AppSettings, ConstructorClampsButAssignmentDoesNot)
{
    AppSettings settings(10, 1000, 50, PanelDisplayPosition::center, std::nullopt, true, true, true, true, true, 1, {});
    EXPECT_EQ(settings.panelWidth, 240);
    EXPECT_EQ(settings.centeredPanelWidth, 620);
    EXPECT_EQ(settings.triggerWidth, 12);
    EXPECT_EQ(settings.shortcutIconSize, 22);
    EXPECT_EQ(AppSettings::clampedPanelWidth(std::nan("")), 240) << "a width that is no number is the narrowest";

    settings.panelWidth = 100;
    EXPECT_EQ(settings.panelWidth, 100);
    EXPECT_EQ(settings.effectivePanelWidth(PanelDisplayPosition::side), 240);
    EXPECT_EQ(settings.effectivePanelWidth(PanelDisplayPosition::center), 620);
    settings.centeredPanelWidth.reset();
    EXPECT_EQ(settings.effectivePanelWidth(PanelDisplayPosition::centerTop), 420);
}

TEST(AppSettings, EncodingLeavesOutAbsentOptionalsAndRoundTrips)
{
    const AppSettings settings(300, std::nullopt, 4, PanelDisplayPosition::sidePinned, std::nullopt, false, true, true,
                               false, true, 30, {ShortcutItem::empty()});
    const QJsonObject encoded = encodeJsonValue(settings).toObject();
    EXPECT_FALSE(encoded.contains("centeredPanelWidth"));
    EXPECT_FALSE(encoded.contains("pinnedScreenID"));
    EXPECT_EQ(encoded.value("displayPosition").toString(), "sidePinned");
    EXPECT_EQ(decodeJsonValue<AppSettings>(encoded), settings);

    AppSettings pinned = settings;
    pinned.pinnedScreenID = 69733248;
    pinned.centeredPanelWidth = 500;
    pinned.panelWidth = 100; // written as stored, clamped again when read
    const auto decoded = decodeJsonValue<AppSettings>(encodeJsonValue(pinned));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pinnedScreenID, 69733248u);
    EXPECT_EQ(decoded->centeredPanelWidth, 500);
    EXPECT_EQ(decoded->panelWidth, 240);
}

TEST(PanelDisplayPosition, RawValuesAndKinds)
{
    EXPECT_EQ(fromRaw<PanelDisplayPosition>(u"sidepinned"), std::nullopt);
    EXPECT_EQ(fromRaw<PanelDisplayPosition>(u"sidePinned"), PanelDisplayPosition::sidePinned);
    EXPECT_FALSE(decodeJsonValue<PanelDisplayPosition>(QJsonValue(QStringLiteral("Side"))).has_value());
    for (const auto position : allCases<PanelDisplayPosition>())
        EXPECT_NE(isSide(position), isCentered(position));
    EXPECT_TRUE(isSide(PanelDisplayPosition::sidePinned));
    EXPECT_TRUE(isCentered(PanelDisplayPosition::centerTop));
    EXPECT_EQ(toRaw(allCases<WidgetSection>()[3]), "runningApps");
}

} // namespace
