// The motion option table, the choice helpers, the text form of stored values and the backup
// document: what a restore writes back must be what the system held, and nothing else.
#include "Persistence/MotionDefaultValue.hpp"
#include "Persistence/MotionDefaultsBackup.hpp"
#include "Persistence/SystemMotionDefaultSettings.hpp"

#include <gtest/gtest.h>

#include <QStringList>

#include <limits>

using namespace quaymark;
using platform::PreferenceValue;

namespace {

QStringList settingKeys(const QList<MotionDefaultSetting>& settings)
{
    QStringList keys;
    for (const MotionDefaultSetting& setting : settings)
        keys.append(setting.key);
    return keys;
}

} // namespace

TEST(SystemMotionDefaultSettings, TheTableHoldsFifteenDistinctOptionsWithExactValues)
{
    const QList<SystemMotionEffectOption>& options = SystemMotionDefaultSettings::options();
    ASSERT_EQ(options.size(), 15);
    QSet<QString> ids;
    for (const SystemMotionEffectOption& option : options) {
        ids.insert(option.id);
        EXPECT_FALSE(option.title.isEmpty()) << qPrintable(option.id);
        EXPECT_TRUE(SystemMotionDefaultSettings::isKnownPreference(option.setting.domain, option.setting.key));
    }
    EXPECT_EQ(ids, SystemMotionDefaultSettings::allOptionIDs());
    EXPECT_EQ(options.first().id, QStringLiteral("systemReduceMotion"));
    EXPECT_EQ(options.last().id, QStringLiteral("finderAnimation"));
    // Reals stay reals: a 0 written as an integer would be another preference type.
    EXPECT_EQ(options.at(3).setting.value, MotionDefaultValue::real(0.001));
    EXPECT_EQ(options.at(4).setting.value, MotionDefaultValue::real(0.0));
    EXPECT_NE(options.at(4).setting.value, MotionDefaultValue::integer(0));
    EXPECT_EQ(options.at(0).setting.value, MotionDefaultValue::boolean(true));
    EXPECT_EQ(options.at(14).setting.value, MotionDefaultValue::boolean(true));
    EXPECT_EQ(options.at(9).setting.value, MotionDefaultValue::boolean(false));
}

TEST(SystemMotionDefaultSettings, SelectionsKeepTableOrderAndDropUnknownIDs)
{
    struct Case {
        const char* name;
        QSet<QString> stored;
        QStringList keys;
    };
    const QList<Case> cases{
        {"empty means all", {}, settingKeys(SystemMotionDefaultSettings::settings(SystemMotionDefaultSettings::allOptionIDs()))},
        {"table order", {QStringLiteral("finderAnimation"), QStringLiteral("windowResize")},
         {QStringLiteral("NSWindowResizeTime"), QStringLiteral("DisableAllAnimations")}},
        {"only unknown ids", {QStringLiteral("warpDrive")}, {}},
        {"unknown dropped", {QStringLiteral("quickLook"), QStringLiteral("warpDrive")}, {QStringLiteral("QLPanelAnimationDuration")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settingKeys(SystemMotionDefaultSettings::settings(SystemMotionDefaultSettings::selection(c.stored))), c.keys) << c.name;
    EXPECT_EQ(SystemMotionDefaultSettings::settings(SystemMotionDefaultSettings::allOptionIDs()).size(), 15);
    // The desktop's switch follows the reduce-motion setting when asked for.
    const QStringList withDesktop = settingKeys(SystemMotionDefaultSettings::settings(
        {QStringLiteral("systemReduceMotion"), QStringLiteral("quickLook")}, true));
    EXPECT_EQ(withDesktop, (QStringList{QStringLiteral("reduceMotion"), QStringLiteral("enable-animations"), QStringLiteral("QLPanelAnimationDuration")}));
}

TEST(SystemMotionDefaultSettings, AChoiceOfUnknownIDsStoresNothing)
{
    EXPECT_EQ(SystemMotionDefaultSettings::storedChoice({QStringLiteral("x")}), QSet<QString>());
}

TEST(MotionDefaultValue, ParsesTextsByTheirTypeName)
{
    struct Case {
        QString raw;
        std::optional<QString> type;
        MotionDefaultValue expected;
    };
    const QString boolean = QStringLiteral("Type is boolean");
    const QString integer = QStringLiteral("Type is integer");
    const QList<Case> cases{
        {QStringLiteral(" 1\n"), boolean, MotionDefaultValue::boolean(true)},
        {QStringLiteral("YES"), boolean, MotionDefaultValue::boolean(true)},
        {QStringLiteral("no"), boolean, MotionDefaultValue::boolean(false)},
        {QStringLiteral("maybe"), boolean, MotionDefaultValue::string(QStringLiteral("maybe"))},
        {QStringLiteral("0.001"), QStringLiteral("Type is double"), MotionDefaultValue::real(0.001)},
        {QStringLiteral("0"), QStringLiteral("Type is double"), MotionDefaultValue::real(0.0)},
        {QStringLiteral("2.5"), QStringLiteral("Type is float"), MotionDefaultValue::real(2.5)},
        {QStringLiteral("-12"), integer, MotionDefaultValue::integer(-12)},
        {QStringLiteral("+7"), integer, MotionDefaultValue::integer(7)},
        {QStringLiteral("12abc"), integer, MotionDefaultValue::string(QStringLiteral("12abc"))},
        {QStringLiteral("99999999999999999999"), integer, MotionDefaultValue::string(QStringLiteral("99999999999999999999"))},
        {QStringLiteral("+"), integer, MotionDefaultValue::string(QStringLiteral("+"))},
        {QStringLiteral("  padded  "), std::nullopt, MotionDefaultValue::string(QStringLiteral("padded"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MotionDefaultValue::parse(c.raw, c.type), c.expected) << qPrintable(c.raw);
}

// A stored value goes to text and back to the same value of the same stored type.
TEST(MotionDefaultValue, TheTextFormRoundTripsEveryStoredType)
{
    struct Case {
        PreferenceValue stored;
        QString raw;
        QString type;
    };
    const QList<Case> cases{
        {PreferenceValue::boolean(true), QStringLiteral("1"), MotionDefaultText::booleanType},
        {PreferenceValue::boolean(false), QStringLiteral("0"), MotionDefaultText::booleanType},
        {PreferenceValue::integer(5), QStringLiteral("5"), MotionDefaultText::integerType},
        {PreferenceValue::integer(1), QStringLiteral("1"), MotionDefaultText::integerType},
        {PreferenceValue::integer(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"), MotionDefaultText::integerType},
        {PreferenceValue::real(0.25), QStringLiteral("0.25"), MotionDefaultText::doubleType},
        {PreferenceValue::real(0.0), QStringLiteral("0"), MotionDefaultText::doubleType},
        {PreferenceValue::real(1.0), QStringLiteral("1"), MotionDefaultText::doubleType},
        {PreferenceValue::real(2.0), QStringLiteral("2"), MotionDefaultText::doubleType},
        {PreferenceValue::real(0.1 + 0.2), QStringLiteral("0.30000000000000004"), MotionDefaultText::doubleType},
        {PreferenceValue::string(QStringLiteral("slow")), QStringLiteral("slow"), MotionDefaultText::stringType},
    };
    for (const Case& c : cases) {
        const MotionDefaultText text = MotionDefaultText::of(c.stored);
        EXPECT_EQ(text.rawValue, c.raw);
        EXPECT_EQ(text.typeName, c.type) << qPrintable(c.raw);
        EXPECT_EQ(MotionDefaultValue::parse(text.rawValue, text.typeName).preferenceValue(), c.stored) << qPrintable(c.raw);
    }
}

TEST(MotionDefaultsBackup, EncodesAndDecodesItsSnapshots)
{
    MotionDefaultsBackup backup;
    backup.snapshots = {
        {QStringLiteral("NSGlobalDomain"), QStringLiteral("NSWindowResizeTime"), true, QStringLiteral("0.2"), MotionDefaultText::doubleType},
        {QStringLiteral("com.apple.dock"), QStringLiteral("launchanim"), false, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(MotionDefaultsBackup::decode(backup.encoded()), backup);
    // Snapshots without the two texts decode; one without "existed" makes the whole backup unreadable.
    EXPECT_TRUE(MotionDefaultsBackup::decode(R"({"snapshots":[{"domain":"com.apple.dock","key":"launchanim","existed":false}]})"));
    EXPECT_FALSE(MotionDefaultsBackup::decode(R"({"snapshots":[{"domain":"com.apple.dock","key":"launchanim"}]})"));
}

TEST(MotionDefaultsBackup, RefusesMalformedAndTamperedDocuments)
{
    const QList<std::pair<const char*, QByteArray>> refused{
        {"empty", QByteArray()},
        {"not json", "snapshots"},
        {"array at the top", "[]"},
        {"no snapshots", "{}"},
        {"snapshots not a list", R"({"snapshots":{}})"},
        {"wrong type", R"({"snapshots":[{"domain":"com.apple.dock","key":"launchanim","existed":"yes"}]})"},
        {"raw value not text", R"({"snapshots":[{"domain":"com.apple.dock","key":"launchanim","existed":true,"rawValue":1}]})"},
        {"a key of no option", R"({"snapshots":[{"domain":"com.apple.dock","key":"autohide","existed":true,"rawValue":"1","typeName":"Type is boolean"}]})"},
        {"an option key in another domain", R"({"snapshots":[{"domain":"com.evil","key":"launchanim","existed":false}]})"},
        {"the same preference twice", R"({"snapshots":[{"domain":"com.apple.dock","key":"launchanim","existed":false},)"
                                      R"({"domain":"com.apple.dock","key":"launchanim","existed":true,"rawValue":"1"}]})"},
        {"oversized", "{\"snapshots\":[]," + QByteArray(MotionDefaultsBackup::kMaximumBytes, ' ') + "}"},
    };
    for (const auto& [name, json] : refused)
        EXPECT_FALSE(MotionDefaultsBackup::decode(json)) << name;
    EXPECT_TRUE(MotionDefaultsBackup::decode(R"({"snapshots":[]})"));
}
