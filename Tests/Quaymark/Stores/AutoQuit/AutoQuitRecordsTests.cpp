#include "Models/AutoQuit/AutoQuitHistoryEntry.hpp"
#include "Stores/AutoQuit/AutoQuitHistoryPolicy.hpp"
#include "Stores/AutoQuit/AutoQuitMenuStatus.hpp"
#include "Stores/AutoQuit/AutoQuitNoticePolicy.hpp"
#include "Stores/AutoQuit/AutoQuitSelfProtection.hpp"
#include "Stores/AppState/AppState.hpp"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

using namespace quaymark;

namespace {

const QDateTime autoQuitEpoch = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

AutoQuitHistoryEntry entry(std::optional<QString> bundle, std::optional<QString> path, QString name, QDateTime at)
{
    return {QUuid::createUuid(), std::move(name), std::move(bundle), std::move(path), 600, std::move(at)};
}

QUrl file(const char* path)
{
    return QUrl::fromLocalFile(QString::fromLatin1(path));
}

} // namespace

TEST(AutoQuitRecords, ChoicesAreExactlyTheEightDurations)
{
    EXPECT_EQ(AutoQuitChoices::fromRaw(0), AutoQuitChoice::off);
    EXPECT_EQ(AutoQuitChoices::fromRaw(86400), AutoQuitChoice::twentyFourHours);
    for (const qint64 seconds : {601LL, 900LL, -600LL, 1LL})
        EXPECT_FALSE(AutoQuitChoices::fromRaw(seconds).has_value()) << seconds;
}

TEST(AutoQuitRecords, HistoryEntryJsonHasExactlyItsKeys)
{
    AutoQuitHistoryEntry full = entry(QStringLiteral("com.a"), QStringLiteral("/Applications/A.app"), QStringLiteral("A"), autoQuitEpoch);
    const auto bytes = encodeJsonBytes(full);
    ASSERT_TRUE(bytes.has_value());
    const QJsonObject object = QJsonDocument::fromJson(*bytes).object();
    EXPECT_EQ(object.keys(), (QStringList{"bundleIdentifier", "bundlePath", "choiceRawValue", "exitedAt", "id", "name"}));
    EXPECT_DOUBLE_EQ(object.value("exitedAt").toDouble(), double(autoQuitEpoch.toSecsSinceEpoch() - 978307200));
    EXPECT_EQ(decodeJsonBytes<AutoQuitHistoryEntry>(*bytes), full);

    AutoQuitHistoryEntry bare = entry(std::nullopt, std::nullopt, QStringLiteral("B"), autoQuitEpoch);
    const QJsonObject bareObject = QJsonDocument::fromJson(*encodeJsonBytes(bare)).object();
    EXPECT_FALSE(bareObject.contains("bundleIdentifier"));
    EXPECT_FALSE(bareObject.contains("bundlePath"));
    EXPECT_EQ(decodeJsonBytes<AutoQuitHistoryEntry>(*encodeJsonBytes(bare)), bare);

    const char* extra = R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","name":"C","choiceRawValue":600,"exitedAt":0,"x":1})";
    EXPECT_TRUE(decodeJsonBytes<AutoQuitHistoryEntry>(extra).has_value()) << "other keys are ignored";
    for (const char* broken : {R"({"name":"C","choiceRawValue":600,"exitedAt":0})",
                               R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","name":"C","choiceRawValue":"600","exitedAt":0})",
                               R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","name":"C","choiceRawValue":600})"})
        EXPECT_FALSE(decodeJsonBytes<AutoQuitHistoryEntry>(broken).has_value()) << broken;
}

TEST(AutoQuitRecords, AppKeysInTheirOrder)
{
    const struct {
        std::optional<QString> bundle;
        std::optional<QUrl> url;
        QStringList keys;
    } cases[] = {
        {std::nullopt, std::nullopt, {}},
        {QString(), file("/Applications/A.app"), {"path:/Applications/A.app"}},
        {QStringLiteral("com.a"), std::nullopt, {"bundle:com.a"}},
        {QStringLiteral("com.a"), file("/Applications/A.app/"), {"bundle:com.a", "path:/Applications/A.app"}},
        {std::nullopt, file("/Applications/./Tools/../A.app"), {"path:/Applications/A.app"}},
        {QStringLiteral(" Com.A "), std::nullopt, {"bundle: Com.A "}}, // never trimmed or folded
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppState::autoQuitKeys(c.bundle, c.url), c.keys) << qPrintable(c.keys.join(','));
}

TEST(AutoQuitRecords, NoticeKeysFallBackToTheName)
{
    EXPECT_EQ(AutoQuitNoticePolicy::appKey(entry(QString(), QString(), QString(), autoQuitEpoch)), QStringLiteral("name:"));
    EXPECT_EQ(AutoQuitNoticePolicy::appKey(entry(std::nullopt, QStringLiteral("/Applications/A.app/"), "A", autoQuitEpoch)),
              QStringLiteral("path:/Applications/A.app"));
    EXPECT_EQ(AutoQuitNoticePolicy::appKey(entry(QStringLiteral("com.a"), QStringLiteral("/x.app"), "A", autoQuitEpoch)),
              QStringLiteral("bundle:com.a"));

    EXPECT_EQ(AutoQuitNoticePolicy::appKeys(std::nullopt, std::nullopt, QString()), QStringList{});
    EXPECT_EQ(AutoQuitNoticePolicy::appKeys(std::nullopt, std::nullopt, std::nullopt), QStringList{});
    EXPECT_EQ(AutoQuitNoticePolicy::appKeys(QStringLiteral("com.a"), std::nullopt, QStringLiteral("A")),
              QStringList{"bundle:com.a"});
    EXPECT_EQ(AutoQuitNoticePolicy::appKeys(QString(), std::nullopt, QStringLiteral("A")), QStringList{"name:A"});
    EXPECT_EQ(AutoQuitNoticePolicy::appKeys(std::nullopt, file("/Applications/A.app"), QStringLiteral("A")),
              QStringList{"path:/Applications/A.app"});
}

TEST(AutoQuitRecords, SelfProtectionByIdentifierOrURL)
{
    const AutoQuitSelfProtection::Identity self{QStringLiteral("com.quaymark.Quaymark"), file("/Applications/Quaymark.app")};
    const AutoQuitSelfProtection::Identity nameless{std::nullopt, file("/Applications/Quaymark.app")};
    const struct {
        const char* name;
        const AutoQuitSelfProtection::Identity& identity;
        std::optional<QString> bundle;
        std::optional<QUrl> url;
        bool matches;
    } cases[] = {
        {"own identifier, other URL", self, QStringLiteral("com.quaymark.Quaymark"), file("/Applications/Other.app"), true},
        {"other identifier, own URL with a slash", self, QStringLiteral("com.other"), file("/Applications/Quaymark.app/"), true},
        {"identifier differs in case", self, QStringLiteral("com.quaymark.quaymark"), std::nullopt, false},
        {"neither", self, std::nullopt, std::nullopt, false},
        {"program without identifier", nameless, QString(), std::nullopt, false},
        {"program without identifier, own URL", nameless, QStringLiteral("x"), file("/Applications/./Quaymark.app"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoQuitSelfProtection::matches(c.identity, c.bundle, c.url), c.matches) << c.name;
    EXPECT_EQ(AutoQuitSelfProtection::key(self), QStringLiteral("bundle:com.quaymark.Quaymark"));
    EXPECT_EQ(AutoQuitSelfProtection::key(nameless), QStringLiteral("path:/Applications/Quaymark.app"));
    EXPECT_EQ(AutoQuitSelfProtection::pathKey(self), QStringLiteral("path:/Applications/Quaymark.app"));
}

TEST(AutoQuitRecords, DurationAndClockTexts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* duration;
    } durations[] = {{0, "1 min"}, {30, "1 min"}, {3540, "59 min"}, {3541, "1 hr"}, {3601, "1 hr 1 min"},
                     {7200, "2 hr"}, {-500, "1 min"}, {nan, "1 min"}, {inf, "1 min"}};
    for (const auto& c : durations)
        EXPECT_EQ(AutoQuitMenuStatus::durationText(c.seconds), QString::fromLatin1(c.duration)) << c.seconds;
    const struct {
        double seconds;
        const char* clock;
    } clocks[] = {{-5, "0:00"}, {59.9, "0:59"}, {3599.9, "59:59"}, {3600, "1:00:00"},
                  {25 * 3600 + 61, "25:01:01"}, {nan, "0:00"}, {-inf, "0:00"}};
    for (const auto& c : clocks)
        EXPECT_EQ(AutoQuitMenuStatus::clockText(c.seconds), QString::fromLatin1(c.clock)) << c.seconds;
    EXPECT_FALSE(AutoQuitMenuStatus::clockText(inf).isEmpty()) << "a huge value does not crash";

    EXPECT_EQ(AutoQuitMenuStatus::quitting(autoQuitEpoch.addSecs(125)).text(autoQuitEpoch), QStringLiteral("Quits in 2:05"));
    EXPECT_EQ(AutoQuitMenuStatus::inUse().text(autoQuitEpoch), QStringLiteral("In use \u00B7 not counting"));
    EXPECT_NE(AutoQuitMenuStatus::quitting(autoQuitEpoch), AutoQuitMenuStatus::quitting(autoQuitEpoch.addSecs(1)));
    EXPECT_NE(AutoQuitMenuStatus::quitting(autoQuitEpoch), AutoQuitMenuStatus::inUse());
}

TEST(AutoQuitPolicies, HistoryKeepsTheNewestTen)
{
    QList<AutoQuitHistoryEntry> history;
    EXPECT_EQ(AutoQuitHistoryPolicy::inserting(entry("a", {}, "A", autoQuitEpoch), history).size(), 1);
    for (int i = 0; i < 10; ++i)
        history.append(entry(QStringLiteral("b%1").arg(i), {}, "B", autoQuitEpoch.addSecs(-i)));
    const auto newest = entry("a", {}, "A", autoQuitEpoch.addSecs(1));
    const auto result = AutoQuitHistoryPolicy::inserting(newest, history);
    ASSERT_EQ(result.size(), 10);
    EXPECT_EQ(result.first(), newest);
    EXPECT_EQ(result.last(), history[8]) << "the oldest is dropped";
    const auto again = AutoQuitHistoryPolicy::inserting(newest, result);
    EXPECT_EQ(again[0], again[1]) << "no de-duplication";
}

TEST(AutoQuitPolicies, NoticeShowsTheNewestQuitOfEachApplicationNotBackYet)
{
    const QDateTime dismissed = autoQuitEpoch;
    const auto a2 = entry("com.a", {}, "A", autoQuitEpoch.addSecs(300));
    const auto a1 = entry("com.a", {}, "A", autoQuitEpoch.addSecs(10));
    const auto b = entry({}, QStringLiteral("/Applications/B.app"), "B", autoQuitEpoch.addSecs(200));
    const auto atDismissal = entry("com.c", {}, "C", autoQuitEpoch);
    const auto anonymous = entry({}, {}, QString(), autoQuitEpoch.addSecs(100));
    const auto d = entry("com.d", {}, "D", autoQuitEpoch.addSecs(50));
    const QList<AutoQuitHistoryEntry> history{a2, b, anonymous, d, a1, atDismissal};

    const auto ids = [](const QList<AutoQuitHistoryEntry>& list) {
        QList<QUuid> out;
        for (const auto& e : list)
            out.append(e.id);
        return out;
    };
    EXPECT_EQ(ids(AutoQuitNoticePolicy::visibleEntries(history, dismissed, {}, {})),
              (QList<QUuid>{a2.id, b.id, anonymous.id, d.id})) << "one per app; not at the dismissal time";

    // A reopened at exactly its newest quit: neither A entry shows.
    EXPECT_EQ(ids(AutoQuitNoticePolicy::visibleEntries(history, dismissed, {}, {{"bundle:com.a", a2.exitedAt}})),
              (QList<QUuid>{b.id, anonymous.id, d.id}));
    // Reopened before the quit does not hide it.
    EXPECT_EQ(ids(AutoQuitNoticePolicy::visibleEntries(history, dismissed, {}, {{"bundle:com.a", a2.exitedAt.addSecs(-1)}})),
              (QList<QUuid>{a2.id, b.id, anonymous.id, d.id}));
    // Running again by its path key; a running name key never matches an anonymous entry.
    EXPECT_EQ(ids(AutoQuitNoticePolicy::visibleEntries(history, dismissed, {"path:/Applications/B.app", "name:"}, {})),
              (QList<QUuid>{a2.id, anonymous.id, d.id}));
    // A never-dismissed notice shows everything after the beginning of time.
    EXPECT_EQ(AutoQuitNoticePolicy::visibleEntries(history, QDateTime(), {}, {}).size(), 5);
}
