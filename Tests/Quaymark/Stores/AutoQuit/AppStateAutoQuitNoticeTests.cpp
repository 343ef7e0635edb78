#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Persistence/QuaymarkConfiguration.hpp"
#include "Stores/AutoQuit/AutoQuitMenu.hpp"
#include "Stores/AutoQuit/AutoQuitSelfProtection.hpp"

#include <gtest/gtest.h>

// The panel's notice of automatically quit applications (dismissal, opened-again marks, the
// switch) and the per-application auto-quit submenu, on the central state with the manual clock.

using namespace quaymark;
using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

const QString calculator = QStringLiteral("com.apple.calculator");
const QString notes = QStringLiteral("com.apple.Notes");

struct NoticeBench {
    Harness h;

    AppState& start(AutoQuitChoice defaultChoice = AutoQuitChoice::tenMinutes, QMap<QString, AutoQuitChoice> rules = {},
                    bool enabled = true)
    {
        h.configuration->set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
        h.configuration->set(enabled, QStringLiteral("Quaymark.autoQuitEnabled"));
        h.configuration->updateConfiguration([&](QuaymarkConfiguration& c) {
            c.playback.defaultAutoQuitChoice = defaultChoice;
            c.playback.autoQuitRules = rules;
        });
        AppState& state = h.create();
        state.refreshRunningApps(false, false);
        return state;
    }
    // An application that is not running is quit automatically now, then the clock moves on.
    void quit(AppState& state, const QString& bundle, const QString& name)
    {
        RunningAppInfo app;
        app.id = QStringLiteral("bundle:") + bundle;
        app.pid = 4000;
        app.isRunning = true;
        app.bundleIdentifier = bundle;
        app.name = name;
        app.bundleURL = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(name));
        AutoQuitTimerSync::Target target;
        target.key = QStringLiteral("bundle:") + bundle;
        target.app = app;
        state.recordAutoQuitHistory(target);
        h.scheduler.advance(1s);
    }
};

QStringList noticeNames(const AppState& state)
{
    QStringList out;
    for (const AutoQuitHistoryEntry& entry : state.autoQuitNoticeEntries())
        out.append(entry.name);
    return out;
}

} // namespace

TEST(AppStateAutoQuitNotice, DismissingHidesWhatIsShownAndClearsTheMarks)
{
    NoticeBench b;
    AppState& state = b.start();
    b.quit(state, calculator, QStringLiteral("Calculator"));
    b.quit(state, notes, QStringLiteral("Notes"));
    ASSERT_EQ(noticeNames(state), (QStringList{QStringLiteral("Notes"), QStringLiteral("Calculator")}));
    state.markAutoQuitNoticeReopened(notes, std::nullopt, QStringLiteral("Notes"));
    ASSERT_FALSE(state.autoQuitNoticeReopenedAtByAppKey().isEmpty());

    SignalCounter changes(&state, &AppState::autoQuitNoticeChanged);
    const QDateTime dismissedAt = b.h.scheduler.clock().now();
    state.dismissAutoQuitNotice();
    EXPECT_GE(changes.count(), 1);
    EXPECT_TRUE(state.autoQuitNoticeEntries().isEmpty());
    EXPECT_EQ(state.autoQuitNoticeDismissedAt(), dismissedAt);
    EXPECT_TRUE(state.autoQuitNoticeReopenedAtByAppKey().isEmpty());

    // A quit after the dismissal shows, and the state survives a restart.
    b.h.scheduler.advance(1s);
    b.quit(state, calculator, QStringLiteral("Calculator"));
    EXPECT_EQ(noticeNames(state), QStringList{QStringLiteral("Calculator")});
    b.h.reopenStores();
    AppState& restarted = b.h.create();
    restarted.refreshRunningApps(false, false);
    EXPECT_EQ(restarted.autoQuitNoticeDismissedAt(), dismissedAt);
    EXPECT_TRUE(restarted.autoQuitNoticeReopenedAtByAppKey().isEmpty());
    EXPECT_EQ(noticeNames(restarted), QStringList{QStringLiteral("Calculator")});
}

TEST(AppStateAutoQuitNotice, OpenedAgainMarksOnlyAnEntryTheNoticeCouldShow)
{
    struct Case {
        const char* name;
        bool dismissAfterQuit;     // the only quit of Calculator lies before the dismissal
        std::optional<QString> id; // what was launched
        std::optional<QUrl> url;
        QString launchedName;
        QStringList markedKeys; // empty: the map stays unchanged
    };
    const QUrl calculatorURL = QUrl::fromLocalFile(QStringLiteral("/Applications/Calculator.app"));
    const Case cases[] = {
        {"by identifier: every given key is marked", false, calculator, calculatorURL, QStringLiteral("Calculator"),
         {QStringLiteral("bundle:") + calculator, QStringLiteral("path:/Applications/Calculator.app")}},
        {"by path alone", false, std::nullopt, calculatorURL, QStringLiteral("Calculator"),
         {QStringLiteral("path:/Applications/Calculator.app")}},
        {"a name alone does not match an entry with an identifier", false, std::nullopt, std::nullopt,
         QStringLiteral("Calculator"), {}},
        {"quit only before the dismissal", true, calculator, calculatorURL, QStringLiteral("Calculator"), {}},
        {"another application", false, notes, std::nullopt, QStringLiteral("Notes"), {}},
        {"nothing to go by", false, std::nullopt, std::nullopt, QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeBench b;
        AppState& state = b.start();
        b.quit(state, calculator, QStringLiteral("Calculator"));
        if (c.dismissAfterQuit)
            state.dismissAutoQuitNotice();
        b.h.scheduler.advance(1s);
        const QDateTime at = b.h.scheduler.clock().now();
        SignalCounter changes(&state, &AppState::autoQuitNoticeChanged);
        state.markAutoQuitNoticeReopened(c.id, c.url,
                                         c.launchedName.isEmpty() ? std::nullopt : std::optional(c.launchedName));
        QStringList marked = state.autoQuitNoticeReopenedAtByAppKey().keys();
        marked.sort();
        QStringList expected = c.markedKeys;
        expected.sort();
        EXPECT_EQ(marked, expected);
        EXPECT_EQ(changes.count(), c.markedKeys.isEmpty() ? 0 : 1);
        for (const QString& k : c.markedKeys)
            EXPECT_EQ(state.autoQuitNoticeReopenedAtByAppKey().value(k), at) << qPrintable(k);
        if (!c.markedKeys.isEmpty()) {
            EXPECT_TRUE(state.autoQuitNoticeEntries().isEmpty());
        }
    }
}

TEST(AppStateAutoQuitNotice, AnApplicationQuitTwiceShowsItsNewestEntryOnce)
{
    NoticeBench b;
    AppState& state = b.start(AutoQuitChoice::tenMinutes, {{QStringLiteral("bundle:") + calculator, AutoQuitChoice::oneHour}});
    b.quit(state, calculator, QStringLiteral("Calculator"));
    b.quit(state, notes, QStringLiteral("Notes"));
    const QDateTime second = b.h.scheduler.clock().now();
    b.quit(state, calculator, QStringLiteral("Calculator"));
    const QList<AutoQuitHistoryEntry> shown = state.autoQuitNoticeEntries();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].name, QStringLiteral("Calculator"));
    EXPECT_EQ(shown[0].exitedAt, second);
    EXPECT_EQ(shown[0].choiceRawValue, 3600);
    EXPECT_EQ(shown[1].name, QStringLiteral("Notes"));
    EXPECT_EQ(state.recentAutoQuitHistory().size(), 3) << "the history keeps every quit";
}

TEST(AppStateAutoQuitNotice, SwitchingTheNoticeBackOnHidesWhatWasQuitMeanwhile)
{
    NoticeBench b;
    AppState& state = b.start();
    b.quit(state, calculator, QStringLiteral("Calculator"));
    SignalCounter changes(&state, &AppState::autoQuitNoticeChanged);
    state.setShowsAutoQuitNotice(true);
    EXPECT_EQ(changes.count(), 0) << "an unchanged value does nothing";
    EXPECT_EQ(noticeNames(state), QStringList{QStringLiteral("Calculator")});

    state.setShowsAutoQuitNotice(false);
    EXPECT_FALSE(state.showsAutoQuitNotice());
    EXPECT_FALSE(b.h.configuration->value<bool>(QStringLiteral("Quaymark.showsAutoQuitNotice"), true));
    EXPECT_TRUE(state.autoQuitNoticeEntries().isEmpty());
    b.quit(state, notes, QStringLiteral("Notes"));

    state.setShowsAutoQuitNotice(true);
    EXPECT_TRUE(b.h.configuration->value<bool>(QStringLiteral("Quaymark.showsAutoQuitNotice"), false));
    EXPECT_TRUE(state.autoQuitNoticeEntries().isEmpty()) << "neither the old nor the one quit while off";
    b.h.scheduler.advance(1s);
    b.quit(state, calculator, QStringLiteral("Calculator"));
    EXPECT_EQ(noticeNames(state), QStringList{QStringLiteral("Calculator")});
}

namespace {

struct MenuCase {
    const char* name;
    AutoQuitChoice defaultChoice;
    std::optional<AutoQuitChoice> ownRule;
    QString title;
    std::optional<QString> note;
    int checkedRow; // the one row with a check mark
};

class AppStateAutoQuitMenu : public ::testing::TestWithParam<MenuCase> {};

// Rows: default, the seven durations, never.
constexpr int neverRow = 8;

int rowOf(AutoQuitChoice choice)
{
    return choice == AutoQuitChoice::off ? neverRow : int(std::find(AutoQuitChoices::all.begin(), AutoQuitChoices::all.end(), choice) - AutoQuitChoices::all.begin());
}

} // namespace

TEST_P(AppStateAutoQuitMenu, TitleNoteAndCheckMark)
{
    const MenuCase& c = GetParam();
    NoticeBench b;
    QMap<QString, AutoQuitChoice> rules;
    if (c.ownRule)
        rules.insert(QStringLiteral("bundle:") + calculator, *c.ownRule);
    AppState& state = b.start(c.defaultChoice, rules);
    const auto menu = state.autoQuitMenu(calculator, QUrl::fromLocalFile(QStringLiteral("/Applications/Calculator.app")));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title, c.title);
    EXPECT_EQ(menu->note, c.note);
    ASSERT_EQ(menu->options.size(), 9);
    QStringList titles;
    for (int i = 0; i < menu->options.size(); ++i) {
        titles.append(menu->options[i].title);
        EXPECT_EQ(menu->options[i].isOn, i == c.checkedRow) << i;
        EXPECT_EQ(menu->options[i].startsSection, i == 1 || i == neverRow) << i;
    }
    EXPECT_EQ(titles.mid(1), (QStringList{QStringLiteral("Unused for 10 Minutes"), QStringLiteral("Unused for 30 Minutes"),
                                          QStringLiteral("Unused for 1 Hour"), QStringLiteral("Unused for 2 Hours"),
                                          QStringLiteral("Unused for 5 Hours"), QStringLiteral("Unused for 12 Hours"),
                                          QStringLiteral("Unused for 24 Hours"), QStringLiteral("Don't Auto Quit")}));
    EXPECT_EQ(titles[0], QStringLiteral("Default (%1)").arg(AutoQuitChoices::title(c.defaultChoice)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppStateAutoQuitMenu,
    ::testing::Values(
        MenuCase{"own rule off", AutoQuitChoice::tenMinutes, AutoQuitChoice::off, QStringLiteral("Auto Quit"),
                 QStringLiteral("Don't Auto Quit"), neverRow},
        MenuCase{"follows a ten-minute default", AutoQuitChoice::tenMinutes, std::nullopt, QStringLiteral("Auto Quit: 10 min"),
                 std::nullopt, 0},
        MenuCase{"follows a default of off", AutoQuitChoice::off, std::nullopt, QStringLiteral("Auto Quit"), std::nullopt, 0},
        MenuCase{"own two hours", AutoQuitChoice::tenMinutes, AutoQuitChoice::twoHours, QStringLiteral("Auto Quit: 2 hr"),
                 std::nullopt, rowOf(AutoQuitChoice::twoHours)},
        MenuCase{"own rule equal to the default", AutoQuitChoice::thirtyMinutes, AutoQuitChoice::thirtyMinutes,
                 QStringLiteral("Auto Quit: 30 min"), std::nullopt, rowOf(AutoQuitChoice::thirtyMinutes)},
        MenuCase{"own 24 hours", AutoQuitChoice::off, AutoQuitChoice::twentyFourHours, QStringLiteral("Auto Quit: 24 hr"),
                 std::nullopt, rowOf(AutoQuitChoice::twentyFourHours)}),
    [](const ::testing::TestParamInfo<MenuCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(AppStateAutoQuitMenuRows, EveryRowWritesTheConfiguration)
{
    const QString key = QStringLiteral("bundle:") + calculator;
    const std::optional<QUrl> url = QUrl::fromLocalFile(QStringLiteral("/Applications/Calculator.app"));
    const auto storedRules = [](NoticeBench& b) {
        return b.h.configuration->withConfiguration([](const QuaymarkConfiguration& c) { return c.playback.autoQuitRules; });
    };
    for (int row = 0; row <= neverRow; ++row) {
        SCOPED_TRACE(row);
        NoticeBench b;
        // Start from an own rule, so that the default row has something to remove.
        AppState& state = b.start(AutoQuitChoice::tenMinutes, {{key, AutoQuitChoice::fiveHours}});
        auto menu = state.autoQuitMenu(calculator, url);
        ASSERT_TRUE(menu);
        menu->options[row].apply();
        const QMap<QString, AutoQuitChoice> stored = storedRules(b);
        if (row == 0) {
            EXPECT_FALSE(stored.contains(key));
            EXPECT_FALSE(state.autoQuitValues().autoQuitSecondsByAppKey.contains(key));
        } else {
            const AutoQuitChoice chosen = row == neverRow ? AutoQuitChoice::off : AutoQuitChoices::all[row];
            EXPECT_EQ(stored.value(key, AutoQuitChoice::fiveHours), chosen);
            EXPECT_EQ(state.autoQuitChoice(calculator, url), chosen);
        }
        // The menu built afterwards puts its check mark on the chosen row.
        menu = state.autoQuitMenu(calculator, url);
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->options[row].isOn);
    }
}

TEST(AppStateAutoQuitMenuRows, NoMenuWithoutAutoQuitOrAKeyOrForTheProgram)
{
    {
        NoticeBench b;
        AppState& state = b.start(AutoQuitChoice::tenMinutes, {}, false);
        EXPECT_FALSE(state.autoQuitMenu(calculator, std::nullopt)) << "auto-quit off";
    }
    NoticeBench b;
    AppState& state = b.start();
    EXPECT_FALSE(state.autoQuitMenu(std::nullopt, std::nullopt)) << "no app key";
    EXPECT_FALSE(state.autoQuitMenu(QString(), std::nullopt)) << "an empty identifier is no key";
    EXPECT_FALSE(state.autoQuitMenu(AutoQuitSelfProtection::bundleIdentifier(), std::nullopt)) << "the program";
    EXPECT_TRUE(state.autoQuitMenu(std::nullopt, QUrl::fromLocalFile(QStringLiteral("/Applications/Tool.app"))))
        << "a path key is enough";

    // An action outlives the state harmlessly.
    auto menu = state.autoQuitMenu(calculator, std::nullopt);
    ASSERT_TRUE(menu);
    const auto apply = menu->options[1].apply;
    b.h.state.reset();
    apply();
}
