#include "Quaymark/Views/AutoQuit/AutoQuitSettingsFixture.hpp"

#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Views/AutoQuit/AutoQuitRuleGroupView.hpp"
#include "Views/AutoQuit/AutoQuitSettingsParts.hpp"
#include "Views/AutoQuit/AutoQuitSettingsSection.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

// The auto-quit section (its switch, default picker, per-application list by choice, notice
// switch and history disclosure) and the rule groups inside it.

using namespace quaymark;
using namespace quaymark::autoquit_settings_test;

namespace {

const QString sectionOwnKey = QStringLiteral("bundle:com.quaymark.Quaymark");

AutoQuitApplicationRule sectionRule(const QString& name, std::optional<QString> identifier = std::nullopt)
{
    AutoQuitApplicationRule rule;
    rule.name = name;
    rule.bundleIdentifier = identifier ? identifier : std::optional(QStringLiteral("org.x.") + name);
    rule.id = QStringLiteral("bundle:") + *rule.bundleIdentifier;
    return rule;
}

struct SectionFixture : AutoQuitSettingsFixture {
    using AutoQuitSettingsFixture::AutoQuitSettingsFixture;

    std::unique_ptr<AutoQuitSettingsSection> make()
    {
        AutoQuitSettingsSection::Services made;
        made.addSheet = services();
        auto section = std::make_unique<AutoQuitSettingsSection>(
            *state,
            AutoQuitSettingsSection::DefaultChoice{[this] { return defaultChoice; },
                                                   [this](AutoQuitChoice choice) { defaultChoice = choice; }},
            std::move(made));
        section->resize(640, 800);
        return section;
    }

    void quit(const QString& identifier, const QString& name)
    {
        RunningAppInfo app;
        app.id = QStringLiteral("bundle:") + identifier;
        app.bundleIdentifier = identifier;
        app.name = name;
        app.isRunning = true;
        AutoQuitTimerSync::Target target;
        target.key = app.id;
        target.app = app;
        state->recordAutoQuitHistory(target);
    }

    AutoQuitChoice defaultChoice = AutoQuitChoice::twentyFourHours;
};

QList<AutoQuitChoice> sectionGroupChoices(const AutoQuitSettingsSection& section)
{
    QList<AutoQuitChoice> choices;
    for (const AutoQuitRuleGroupView* group : section.ruleGroups())
        choices.append(group->choice());
    return choices;
}

QString sectionCount(const AutoQuitSettingsSection& section, const char* name)
{
    const QLabel* label = section.card() ? section.card()->findChild<QLabel*>(QString::fromUtf8(name)) : nullptr;
    return label ? label->text() : QString();
}

} // namespace

TEST(AutoQuitRuleGroupView, RowsHaveDividersBetweenThemAndTheProgramCannotBeRemoved)
{
    for (const int count : {1, 3}) {
        QList<AutoQuitApplicationRule> rules;
        for (int i = 0; i < count; ++i)
            rules.append(sectionRule(QStringLiteral("App%1").arg(i)));
        AutoQuitRuleGroupView group(AutoQuitChoice::tenMinutes, rules, {}, {});
        EXPECT_EQ(group.dividerCount(), count - 1) << count;
        EXPECT_EQ(group.heading()->text(), QStringLiteral("Unused for 10 Minutes"));
    }

    QStringList removed;
    AutoQuitRuleGroupView group(AutoQuitChoice::off,
                                {sectionRule(QStringLiteral("Mail")), sectionRule(QStringLiteral("Quaymark"), QStringLiteral("com.quaymark.Quaymark"))},
                                [&removed](const QString& id) { removed.append(id); }, {});
    EXPECT_EQ(group.heading()->text(), QStringLiteral("Don't Auto Quit"));
    ASSERT_NE(group.removeButton(0), nullptr);
    EXPECT_EQ(group.removeButton(1), nullptr) << "the program's own rule stays";
    group.removeButton(0)->click();
    EXPECT_EQ(removed, QStringList{QStringLiteral("bundle:org.x.Mail")});
}

TEST(AutoQuitSettingsSection, TheSwitchShowsOrHidesTheCardAndWritesTheState)
{
    SectionFixture f;
    auto section = f.make();
    section->show();
    ASSERT_NE(section->card(), nullptr);
    EXPECT_TRUE(section->section()->content()->isVisibleTo(section.get()));
    QTest::mouseClick(section->section()->featureToggle()->toggle(), Qt::LeftButton);
    EXPECT_FALSE(f.state->isAutoQuitEnabled());
    EXPECT_FALSE(section->section()->content()->isVisibleTo(section.get())) << "only the header while off";
    f.state->setAutoQuitEnabled(true);
    EXPECT_TRUE(section->section()->content()->isVisibleTo(section.get())) << "follows a change made elsewhere";
    EXPECT_TRUE(section->section()->featureToggle()->isOn());
}

TEST(AutoQuitSettingsSection, TheDefaultPickerOffersEveryDurationButOff)
{
    SectionFixture f;
    auto section = f.make();
    SettingsDesignMenuPicker* picker = section->defaultPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->options().size(), 7);
    for (const SettingsMenuOption& option : picker->options()) {
        EXPECT_NE(option.id, QStringLiteral("0"));
    }
    EXPECT_EQ(picker->selection().title, QStringLiteral("Unused for 24 Hours"));
    Q_EMIT picker->selectionChosen(picker->options()[1]);
    EXPECT_EQ(f.defaultChoice, AutoQuitChoice::thirtyMinutes);
    EXPECT_EQ(picker->selection().title, QStringLiteral("Unused for 30 Minutes"));
}

TEST(AutoQuitSettingsSection, RulesAreGroupedByChoiceWithOffLastAndRemovalDropsEmptyGroups)
{
    SectionFixture f(AutoQuitChoice::oneHour, {{QStringLiteral("bundle:org.x.Mail"), AutoQuitChoice::twoHours},
                                              {QStringLiteral("bundle:org.x.Notes"), AutoQuitChoice::tenMinutes},
                                              {QStringLiteral("bundle:org.x.Tray"), AutoQuitChoice::off}});
    auto section = f.make();
    section->show();
    EXPECT_EQ(sectionCount(*section, "autoQuit.overrides.count"), QStringLiteral("4 total · ")) << "with the program's own rule";
    EXPECT_TRUE(section->ruleGroups().isEmpty()) << "folded at first";
    section->exceptionsRow()->click();
    ASSERT_TRUE(section->showsExceptions());
    EXPECT_EQ(sectionGroupChoices(*section),
              (QList<AutoQuitChoice>{AutoQuitChoice::tenMinutes, AutoQuitChoice::twoHours, AutoQuitChoice::off}));

    // Removing the only two-hour rule takes its group away.
    AutoQuitRuleGroupView* twoHours = section->ruleGroups()[1];
    ASSERT_NE(twoHours->removeButton(0), nullptr);
    twoHours->removeButton(0)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(sectionGroupChoices(*section), (QList<AutoQuitChoice>{AutoQuitChoice::tenMinutes, AutoQuitChoice::off}));
    EXPECT_EQ(f.state->autoQuitChoice(QStringLiteral("org.x.Mail"), std::nullopt), AutoQuitChoice::oneHour)
        << "it follows the default again";
    EXPECT_EQ(sectionCount(*section, "autoQuit.overrides.count"), QStringLiteral("3 total · "));
}

TEST(AutoQuitSettingsSection, WithoutRulesTheListSaysSoAndOffersAdd)
{
    SectionFixture f(AutoQuitChoice::off);
    auto section = f.make();
    section->show();
    EXPECT_EQ(sectionCount(*section, "autoQuit.overrides.count"), QStringLiteral("0 total · "));
    section->exceptionsRow()->click();
    EXPECT_TRUE(section->ruleGroups().isEmpty());
    ASSERT_NE(section->card()->findChild<QLabel*>(QStringLiteral("autoQuit.overrides.empty")), nullptr);
    ASSERT_EQ(section->addButtons().size(), 1);
    section->addButtons()[0]->click();
    ASSERT_NE(section->addSheet(), nullptr);
    EXPECT_EQ(section->addSheet()->windowModality(), Qt::WindowModal);
    section->addSheet()->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(section->addSheet(), nullptr) << "closing the sheet ends its presentation";
}

TEST(AutoQuitSettingsSection, TheHistoryRowComesWithTheFirstQuitAndUnfoldsWhenRevealed)
{
    SectionFixture f;
    auto section = f.make();
    section->show();
    EXPECT_EQ(section->historyRow(), nullptr) << "nothing quit yet";
    f.quit(QStringLiteral("org.x.Mail"), QStringLiteral("Mail"));
    f.quit(QStringLiteral("org.x.Notes"), QStringLiteral("Notes"));
    ASSERT_NE(section->historyRow(), nullptr);
    EXPECT_EQ(sectionCount(*section, "autoQuit.history.count"), QStringLiteral("Latest 2"));
    EXPECT_TRUE(section->historyRows().isEmpty()) << "folded";

    f.state->setRevealsAutoQuitHistory(true);
    EXPECT_TRUE(section->showsHistory()) << "a reveal while shown unfolds it";
    EXPECT_EQ(section->historyRows().size(), 2);
    f.state->setRevealsAutoQuitHistory(false);
    EXPECT_TRUE(section->showsHistory()) << "the reset folds nothing";
    section->historyRow()->click();
    EXPECT_FALSE(section->showsHistory());

    // A section made while the reveal is asked for unfolds when it appears.
    f.state->setRevealsAutoQuitHistory(true);
    auto later = f.make();
    EXPECT_FALSE(later->showsHistory());
    later->show();
    EXPECT_TRUE(later->showsHistory());
}

// A click on a disclosure row flips its flag at once; the part under it grows from nothing, and
// a folded one shrinks away as a picture, only where the panel animation is on and the desktop
// asks for no reduced motion.
TEST(AutoQuitSettingsSection, DisclosureRowsAnimateOnlyWhereMotionIsAllowed)
{
    struct Case {
        const char* name;
        bool panelAnimation;
        bool reduceMotion;
        bool animates;
    };
    const Case cases[] = {
        {"panel animation on, full motion", true, false, true},
        {"panel animation off", false, false, false},
        {"reduced motion", true, true, false},
    };
    struct MotionRestored {
        ~MotionRestored()
        {
            QuaymarkMotion::setPanelAnimationEnabledProvider({});
            quaymark::testing::forceReduceMotion(std::nullopt);
        }
    } restored;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuaymarkMotion::setPanelAnimationEnabledProvider([on = c.panelAnimation] { return on; });
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        SectionFixture f;
        auto section = f.make();
        section->show();
        f.quit(QStringLiteral("org.x.Mail"), QStringLiteral("Mail"));
        f.quit(QStringLiteral("org.x.Notes"), QStringLiteral("Notes"));
        ASSERT_NE(section->historyRow(), nullptr);

        section->historyRow()->click();
        EXPECT_TRUE(section->showsHistory());
        EXPECT_EQ(section->historyRows().size(), 2) << "the rows are there at once";
        const QPointer<QWidget> body = section->historyBody();
        ASSERT_FALSE(body.isNull());
        const int full = body->sizeHint().height();
        ASSERT_GT(full, 0);
        if (c.animates) {
            EXPECT_LT(body->maximumHeight(), full) << "grows from nothing";
        } else {
            EXPECT_EQ(body->maximumHeight(), QWIDGETSIZE_MAX) << "whole at once";
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return body && body->maximumHeight() == QWIDGETSIZE_MAX; }, 10000))
            << "the grown part keeps no limit";

        section->historyRow()->click();
        EXPECT_FALSE(section->showsHistory());
        EXPECT_TRUE(section->historyRows().isEmpty());
        EXPECT_EQ(section->historyBody(), nullptr);
        const QPointer<QWidget> picture = section->foldingPicture();
        EXPECT_EQ(!picture.isNull(), c.animates) << "a picture of the part shrinks away only with motion";
        if (picture) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !picture || !picture->isVisible(); }, 10000));
        }
    }
}

TEST(AutoQuitSettingsSection, TheNoticeSwitchWritesTheState)
{
    SectionFixture f;
    auto section = f.make();
    section->show();
    const bool before = f.state->showsAutoQuitNotice();
    ASSERT_NE(section->noticeToggle(), nullptr);
    QTest::mouseClick(section->noticeToggle(), Qt::LeftButton);
    EXPECT_EQ(f.state->showsAutoQuitNotice(), !before);
    QCoreApplication::processEvents();
    EXPECT_EQ(section->noticeToggle()->isOn(), !before);
}
