#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AutoQuit/AutoQuitReopening.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Views/AutoQuit/AutoQuitApplicationIcon.hpp"
#include "Views/AutoQuit/AutoQuitHistoryRow.hpp"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

// A row of the auto-quit history over a central state on a simulated desktop: the rule its
// menu shows and stores, when the menu is off, reopening with its alert, and the quit time.

using namespace quaymark;

namespace {

const QString rowNotesBundle = QStringLiteral("org.example.Notes");

struct AutoQuitHistoryRowFixture : ::testing::Test {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;

    void SetUp() override
    {
        platform::SimulatedApplication notes;
        notes.info.bundleIdentifier = rowNotesBundle;
        notes.info.bundlePath = QStringLiteral("/Applications/Notes.app");
        notes.info.name = QStringLiteral("Notes");
        desktop->installApplication(notes);
        // Past the one-time move to a single default rule, which would change the default.
        configuration.set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        env.runModalAlert = [](QMessageBox&) { return 0; };
        state = std::make_unique<AppState>(std::move(env));
        setDefault(AutoQuitChoice::oneHour);
    }

    // As the settings' default binding does: the state and the configuration it reads back.
    void setDefault(AutoQuitChoice choice)
    {
        configuration.updateConfiguration([choice](QuaymarkConfiguration& c) { c.playback.defaultAutoQuitChoice = choice; });
        state->setDefaultAutoQuitChoice(choice);
    }

    // An application moved away from its recorded place: the workspace still knows it.
    static AutoQuitHistoryEntry knownEntry(qint64 seconds = 600)
    {
        AutoQuitHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.name = QStringLiteral("Notes");
        entry.bundleIdentifier = rowNotesBundle;
        entry.bundlePath = QStringLiteral("/Old Place/Notes.app");
        entry.choiceRawValue = seconds;
        entry.exitedAt = QDateTime(QDate(2026, 3, 4), QTime(14, 5, 9), QTimeZone::systemTimeZone());
        return entry;
    }
    // An application nothing locates: no path and an identifier nobody knows.
    static AutoQuitHistoryEntry lostEntry(qint64 seconds)
    {
        AutoQuitHistoryEntry entry = knownEntry(seconds);
        entry.name = QStringLiteral("Gone");
        entry.bundleIdentifier = QStringLiteral("org.example.Gone");
        entry.bundlePath.reset();
        return entry;
    }
    bool notesRuns() const
    {
        const auto* app = desktop->installedApplication(rowNotesBundle);
        return app && app->isRunning;
    }
    template <typename Done>
    void settleUntil(Done done)
    {
        for (int i = 0; i < 200 && !done(); ++i) {
            scheduler.advance(std::chrono::milliseconds(10));
            QCoreApplication::processEvents();
        }
    }
};

} // namespace

TEST_F(AutoQuitHistoryRowFixture, TheMenuShowsTheRuleInForceElseTheRecordedOne)
{
    struct Case {
        const char* name;
        AutoQuitHistoryEntry entry;
        std::optional<AutoQuitChoice> ownRule; // for Notes
        AutoQuitChoice shown;
        bool enabled;
    };
    const Case cases[] = {
        {"quit under ten minutes, now the default of an hour", knownEntry(600), std::nullopt, AutoQuitChoice::oneHour, true},
        {"its own rule of off", knownEntry(600), AutoQuitChoice::off, AutoQuitChoice::off, true},
        {"its own rule of five hours", knownEntry(600), AutoQuitChoice::fiveHours, AutoQuitChoice::fiveHours, true},
        {"nothing locates it: the recorded rule", lostEntry(1800), std::nullopt, AutoQuitChoice::thirtyMinutes, false},
        {"nothing locates it, a number that is no rule", lostEntry(1234), std::nullopt, AutoQuitChoice::off, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->removeAutoQuitOverride(QStringLiteral("bundle:") + rowNotesBundle);
        if (c.ownRule)
            state->setAutoQuitChoice(*c.ownRule, rowNotesBundle, QUrl::fromLocalFile(QStringLiteral("/Applications/Notes.app")));
        AutoQuitHistoryRow row(*state, c.entry);
        EXPECT_EQ(row.menuSelection(), c.shown);
        EXPECT_EQ(row.rulePicker()->selection().title, AutoQuitChoices::settingsTitle(c.shown));
        EXPECT_EQ(row.rulePicker()->isEnabled(), c.enabled) << "a rule can be stored only for what is located";
        EXPECT_EQ(row.rulePicker()->options().size(), 8);
    }
}

TEST_F(AutoQuitHistoryRowFixture, AChosenRuleBecomesTheApplicationsOwnAndShowsAtOnce)
{
    AutoQuitHistoryRow row(*state, knownEntry());
    ASSERT_EQ(row.menuSelection(), AutoQuitChoice::oneHour);
    row.chooseRule(AutoQuitChoice::oneHour);
    EXPECT_TRUE(state->autoQuitValues().autoQuitSecondsByAppKey.contains(QStringLiteral("bundle:") + rowNotesBundle))
        << "the choice already shown is stored as an own rule";
    setDefault(AutoQuitChoice::twoHours);
    EXPECT_EQ(row.menuSelection(), AutoQuitChoice::oneHour) << "it keeps its own rule when the default changes";

    row.chooseRule(AutoQuitChoice::off);
    EXPECT_EQ(state->autoQuitChoice(rowNotesBundle, QUrl::fromLocalFile(QStringLiteral("/Applications/Notes.app"))),
              AutoQuitChoice::off);
    EXPECT_EQ(row.rulePicker()->selection().title, AutoQuitChoices::settingsTitle(AutoQuitChoice::off));
    bool listedUnderOff = false;
    for (const AutoQuitApplicationRule& rule : state->autoQuitApplicationRules())
        listedUnderOff = listedUnderOff || (rule.bundleIdentifier == rowNotesBundle && rule.choice == AutoQuitChoice::off);
    EXPECT_TRUE(listedUnderOff);

    // A rule changed elsewhere shows in the row.
    state->setAutoQuitChoice(AutoQuitChoice::twelveHours, rowNotesBundle,
                             QUrl::fromLocalFile(QStringLiteral("/Applications/Notes.app")));
    EXPECT_EQ(row.rulePicker()->selection().title, AutoQuitChoices::settingsTitle(AutoQuitChoice::twelveHours));

    AutoQuitHistoryRow lost(*state, lostEntry(1800));
    const auto rulesBefore = state->autoQuitApplicationRules();
    lost.chooseRule(AutoQuitChoice::twoHours);
    EXPECT_EQ(state->autoQuitApplicationRules(), rulesBefore) << "nothing is stored for what nothing locates";
}

TEST_F(AutoQuitHistoryRowFixture, ReopenOpensTheApplicationWhereItIsNow)
{
    AutoQuitHistoryRow row(*state, knownEntry());
    row.show();
    ASSERT_FALSE(notesRuns());
    std::optional<AutoQuitReopenOutcome> outcome;
    QObject::connect(&row, &AutoQuitHistoryRow::reopenFinished, [&](AutoQuitReopenOutcome o) { outcome = o; });
    row.reopenButton()->click();
    settleUntil([&] { return outcome.has_value(); });
    EXPECT_EQ(outcome, AutoQuitReopenOutcome::opened);
    EXPECT_TRUE(notesRuns()) << "found by its identifier at its new place";
    EXPECT_EQ(row.alert(), nullptr);
    EXPECT_FALSE(row.launchErrorMessage().has_value());
    ASSERT_TRUE(row.icon()->bundleURL().has_value());
    EXPECT_EQ(row.icon()->bundleURL()->toLocalFile(), QStringLiteral("/Applications/Notes.app"));
}

TEST_F(AutoQuitHistoryRowFixture, AFailedReopenIsToldUntilTheAlertIsDismissed)
{
    struct Case {
        const char* name;
        AutoQuitHistoryEntry entry;
        QString needle;
    };
    AutoQuitHistoryEntry tampered = lostEntry(600);
    tampered.bundlePath = QStringLiteral("/usr/bin/true");
    const Case cases[] = {
        {"deleted, no other copy", lostEntry(600), QStringLiteral("Couldn't find “Gone.”")},
        {"a stored path the desktop does not know", tampered, QStringLiteral("Couldn't find “Gone.”")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* row = new AutoQuitHistoryRow(*state, c.entry, &window);
        window.show();
        std::optional<AutoQuitReopenOutcome> outcome;
        QObject::connect(row, &AutoQuitHistoryRow::reopenFinished, [&](AutoQuitReopenOutcome o) { outcome = o; });
        row->reopenApplication();
        settleUntil([&] { return outcome.has_value(); });
        EXPECT_EQ(outcome, AutoQuitReopenOutcome::notFound);
        ASSERT_TRUE(row->launchErrorMessage().has_value());
        EXPECT_TRUE(row->launchErrorMessage()->contains(c.needle)) << row->launchErrorMessage()->toStdString();
        ASSERT_NE(row->alert(), nullptr);
        EXPECT_TRUE(row->alert()->isVisible());
        EXPECT_EQ(row->alert()->text(), QStringLiteral("Couldn't Reopen App"));
        EXPECT_EQ(row->alert()->informativeText(), *row->launchErrorMessage());
        ASSERT_EQ(row->alert()->buttons().size(), 1);
        row->alert()->buttons().first()->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(row->launchErrorMessage().has_value()) << "OK clears the message";
    }
}

TEST_F(AutoQuitHistoryRowFixture, TheMenuBorderFollowsThePointerAndTheNameStaysOnOneLine)
{
    AutoQuitHistoryEntry entry = knownEntry();
    entry.name = QStringLiteral("An Application With A Very Long Name Indeed");
    QWidget window;
    auto* row = new AutoQuitHistoryRow(*state, entry, &window);
    window.resize(640, 60);
    row->resize(640, 60);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_GE(row->height(), AutoQuitHistoryRow::kMinimumHeight);
    EXPECT_NE(row->nameLabel()->text(), entry.name);
    EXPECT_TRUE(row->nameLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_LE(row->nameLabel()->geometry().right(), AutoQuitHistoryRow::kApplicationColumnWidth);

    EXPECT_FALSE(row->isMenuHovered());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row->rulePicker(), &enter);
    EXPECT_TRUE(row->isMenuHovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row->rulePicker(), &leave);
    EXPECT_FALSE(row->isMenuHovered());
}

TEST(AutoQuitHistoryRowTime, MonthDayAndTimeInTheLocaleWithoutYearOrSeconds)
{
    const QDateTime at(QDate(2026, 3, 4), QTime(14, 5, 9), QTimeZone::systemTimeZone());
    const struct {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* text;
    } cases[] = {
        {QLocale::English, QLocale::UnitedStates, "3/4 2:05 PM"},
        {QLocale::German, QLocale::Germany, "04.03 14:05"},
        {QLocale::English, QLocale::UnitedKingdom, "04/03 14:05"},
        {QLocale::Japanese, QLocale::Japan, "03/04 14:05"},
    };
    for (const auto& c : cases) {
        const QLocale locale(c.language, c.territory);
        SCOPED_TRACE(locale.name().toStdString() + " " + AutoQuitHistoryRow::monthDayTimeFormat(locale).toStdString());
        const QString text = AutoQuitHistoryRow::timeText(at, locale);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        EXPECT_FALSE(text.contains(QStringLiteral("26"))) << "no year";
        EXPECT_FALSE(text.contains(QStringLiteral("09"))) << "no seconds";
    }
}
