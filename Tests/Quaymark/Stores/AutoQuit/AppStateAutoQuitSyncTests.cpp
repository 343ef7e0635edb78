#include "Stores/AutoQuit/AutoQuitTimerSync.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::AutoQuitTimerSync;

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

Target target(const QString& key, bool active = false, std::optional<QDateTime> launched = t0)
{
    Target t;
    t.key = key;
    t.isActive = active;
    t.launchDate = launched;
    return t;
}

Rules rulesWithDefault(bool defaultOn)
{
    Rules rules;
    rules.isAutoQuitEnabled = true;
    rules.defaultIsOff = !defaultOn;
    rules.selfKeys = {QStringLiteral("bundle:com.quaymark.Quaymark"), QStringLiteral("path:/Applications/Quaymark.app")};
    return rules;
}

} // namespace

TEST(AppStateAutoQuitSync, WhichKeysAreTracked)
{
    Rules rules = rulesWithDefault(false);
    rules.secondsByAppKey = {
        {QStringLiteral("bundle:zero"), 0},
        {QStringLiteral("bundle:hour"), 3600},
        {QStringLiteral("bundle:odd"), 900},
        {QStringLiteral("bundle:com.quaymark.Quaymark"), 3600},
    };
    const struct {
        const char* key;
        bool defaultOff, defaultOn;
    } cases[] = {
        {"bundle:zero", false, false},
        {"bundle:hour", true, true},
        {"bundle:odd", false, true}, // not a duration: follows the default
        {"bundle:none", false, true},
        {"bundle:com.quaymark.Quaymark", false, false},
        {"path:/Applications/Quaymark.app", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        rules.defaultIsOff = true;
        EXPECT_EQ(tracks(rules, QString::fromLatin1(c.key)), c.defaultOff);
        rules.defaultIsOff = false;
        EXPECT_EQ(tracks(rules, QString::fromLatin1(c.key)), c.defaultOn);
    }
    rules.isAutoQuitEnabled = false;
    EXPECT_FALSE(tracks(rules, QStringLiteral("bundle:hour")));
}

TEST(AppStateAutoQuitSync, DisabledAutoQuitEndsEveryCountdown)
{
    Rules rules = rulesWithDefault(true);
    rules.isAutoQuitEnabled = false;
    AutoQuitTimerSync::State state;
    state.startedAt = {{QStringLiteral("bundle:a"), t0}, {QStringLiteral("bundle:gone"), t0}};
    const AutoQuitTimerSync::State result = sync({target(QStringLiteral("bundle:a"))}, rules, state, std::nullopt, t0.addSecs(60));
    EXPECT_TRUE(result.startedAt.isEmpty());
}

TEST(AppStateAutoQuitSync, CountdownsEndForActiveQuitAndExcludedApplications)
{
    Rules rules = rulesWithDefault(true);
    rules.secondsByAppKey = {{QStringLiteral("bundle:excluded"), 0}};
    AutoQuitTimerSync::State state;
    state.startedAt = {
        {QStringLiteral("bundle:active"), t0},
        {QStringLiteral("bundle:quit"), t0},
        {QStringLiteral("bundle:excluded"), t0},
        {QStringLiteral("bundle:kept"), t0},
    };
    const QDateTime now = t0.addSecs(120);
    const AutoQuitTimerSync::State result = sync({target(QStringLiteral("bundle:active"), true), target(QStringLiteral("bundle:excluded")),
                               target(QStringLiteral("bundle:kept"))},
                              rules, state, std::nullopt, now);
    EXPECT_EQ(result.startedAt, (QHash<QString, QDateTime>{{QStringLiteral("bundle:kept"), t0}}));
}

TEST(AppStateAutoQuitSync, StartTimeChoice)
{
    const QDateTime launched = t0;
    const QDateTime now = t0.addSecs(3600);
    const QDateTime switchedOn = t0.addSecs(1800);
    struct Case {
        const char* name;
        bool hasOwnRule;
        std::optional<QDateTime> newDefaultStart;
        std::optional<QDateTime> restored;
        std::optional<QDateTime> inactiveSince;
        std::optional<QDateTime> launchDate;
        QDateTime expected;
        bool restoredConsumed;
    };
    const Case cases[] = {
        {"fresh countdown starts now", false, std::nullopt, std::nullopt, std::nullopt, launched, now, false},
        {"default switched on", false, switchedOn, launched.addSecs(10), std::nullopt, launched, switchedOn, true},
        {"own rule ignores the switch", true, switchedOn, std::nullopt, std::nullopt, launched, now, false},
        {"restored after launch is taken", false, std::nullopt, launched.addSecs(10), std::nullopt, launched,
         launched.addSecs(10), true},
        {"restored equal to launch is taken", false, std::nullopt, launched, std::nullopt, launched, launched, true},
        {"restored before launch is dropped", false, std::nullopt, launched.addSecs(-10), std::nullopt, launched, now,
         true},
        {"workspace-only app counts from its launch", false, std::nullopt, launched.addSecs(-10), launched,
         std::nullopt, launched, true},
        {"restored without any reference is dropped", false, std::nullopt, launched, std::nullopt, std::nullopt, now,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rules rules = rulesWithDefault(true);
        const QString key = QStringLiteral("bundle:app");
        if (c.hasOwnRule)
            rules.secondsByAppKey.insert(key, 7200);
        Target t = target(key, false, c.launchDate);
        t.inactiveStartedAt = c.inactiveSince;
        AutoQuitTimerSync::State state;
        if (c.restored)
            state.restored.insert(key, *c.restored);
        const AutoQuitTimerSync::State result = sync({t}, rules, state, c.newDefaultStart, now);
        EXPECT_EQ(result.startedAt.value(key), c.expected);
        EXPECT_EQ(!result.restored.contains(key), c.restoredConsumed || !c.restored);
    }
}

TEST(AppStateAutoQuitSync, RunningCountdownIsKeptAndNotRestarted)
{
    Rules rules = rulesWithDefault(true);
    AutoQuitTimerSync::State state;
    state.startedAt.insert(QStringLiteral("bundle:app"), t0);
    state.restored.insert(QStringLiteral("bundle:app"), t0.addSecs(5));
    const AutoQuitTimerSync::State result = sync({target(QStringLiteral("bundle:app"))}, rules, state, t0.addSecs(99), t0.addSecs(100));
    EXPECT_EQ(result, state);
}
