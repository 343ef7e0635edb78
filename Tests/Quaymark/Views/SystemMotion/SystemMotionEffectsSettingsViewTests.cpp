// The motion options window's content: ticks from the stored choice, the last tick that cannot go,
// select-all, Done with its saving and failed states, Return and Cancel.
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Views/SystemMotion/SystemMotionEffectsSelectionControls.hpp"
#include "Views/SystemMotion/SystemMotionEffectsSettingsView.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTest>

#include <coroutine>

using namespace quaymark;

namespace {

// Resumes on a later turn of the event loop.
struct LaterTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

class SystemMotionEffectsSettingsViewTest : public ::testing::Test {
protected:
    std::unique_ptr<SystemMotionEffectsSettingsView> makeView(const QSet<QString>& stored)
    {
        auto view = std::make_unique<SystemMotionEffectsSettingsView>(
            13.0, stored,
            [this](QSet<QString> ids) -> QCoro::Task<MotionDefaultsResult> {
                saved.append(ids);
                co_await LaterTurn{};
                if (failure)
                    co_return std::unexpected(MotionDefaultsError{*failure});
                co_return MotionDefaultsResult();
            },
            [this] { ++closes; });
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }

    QList<QSet<QString>> saved;
    std::optional<QString> failure;
    int closes = 0;
};

} // namespace

TEST_F(SystemMotionEffectsSettingsViewTest, TheStoredChoiceDecidesTheTicks)
{
    const auto all = makeView({});
    EXPECT_EQ(all->selectedIDs(), SystemMotionDefaultSettings::allOptionIDs());
    EXPECT_TRUE(all->allSelectionButton()->isSelected());
    for (const SystemMotionEffectOption& option : SystemMotionDefaultSettings::options())
        EXPECT_TRUE(all->card(option.id)->isTicked() && all->card(option.id)->isEnabled()) << qPrintable(option.id);

    const auto one = makeView({QStringLiteral("quickLook"), QStringLiteral("warpDrive")});
    EXPECT_EQ(one->selectedIDs(), QSet<QString>{QStringLiteral("quickLook")});
    EXPECT_FALSE(one->allSelectionButton()->isSelected());
    // The one ticked card cannot be unticked; the others stay enabled.
    EXPECT_FALSE(one->card(QStringLiteral("quickLook"))->isEnabled());
    EXPECT_TRUE(one->card(QStringLiteral("dockLaunch"))->isEnabled());
    QTest::mouseClick(one->card(QStringLiteral("quickLook")), Qt::LeftButton);
    EXPECT_EQ(one->selectedIDs(), QSet<QString>{QStringLiteral("quickLook")});
    QTest::mouseClick(one->card(QStringLiteral("dockLaunch")), Qt::LeftButton);
    EXPECT_TRUE(one->card(QStringLiteral("quickLook"))->isEnabled());
    EXPECT_TRUE(one->card(QStringLiteral("dockLaunch"))->isTicked());

    // A stored choice naming no option ticks nothing; Done waits for a tick.
    const auto none = makeView({QStringLiteral("warpDrive")});
    EXPECT_TRUE(none->selectedIDs().isEmpty());
    EXPECT_FALSE(none->doneButton()->isEnabled());
    QTest::keyClick(none.get(), Qt::Key_Return);
    EXPECT_TRUE(saved.isEmpty());
    QTest::mouseClick(none->allSelectionButton(), Qt::LeftButton);
    EXPECT_EQ(none->selectedIDs(), SystemMotionDefaultSettings::allOptionIDs());
    EXPECT_TRUE(none->doneButton()->isEnabled());
}

TEST_F(SystemMotionEffectsSettingsViewTest, CardsStandTwoToARowInTableOrder)
{
    const QList<QList<SystemMotionEffectOption>> rows = SystemMotionEffectsSettingsView::optionRows(SystemMotionDefaultSettings::options());
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.first().first().id, QStringLiteral("systemReduceMotion"));
    EXPECT_EQ(rows.first().last().id, QStringLiteral("windowAnimation"));
    ASSERT_EQ(rows.last().size(), 1);
    EXPECT_EQ(rows.last().first().id, QStringLiteral("finderAnimation"));

    const auto view = makeView({});
    EXPECT_EQ(view->size(), QSize(550, 620));
    QWidget* lone = view->card(QStringLiteral("finderAnimation"));
    QWidget* paired = view->card(QStringLiteral("missionControl"));
    // The lone card keeps half the row, beside an empty half.
    EXPECT_NEAR(lone->width(), paired->width(), 1);
    EXPECT_EQ(lone->x(), paired->x());
    EXPECT_GE(lone->height(), 48);

    struct Symbol {
        const char* id;
        const char* name;
    };
    for (const Symbol& s : {Symbol{"systemReduceMotion", "accessibility"}, Symbol{"windowResize", "macwindow"},
                            Symbol{"launchpadPage", "square.grid.3x3"}, Symbol{"finderAnimation", "folder"}, Symbol{"other", "hare.fill"}})
        EXPECT_EQ(SystemMotionEffectsSettingsView::optionSymbolName(QString::fromLatin1(s.id)), QString::fromLatin1(s.name));
}

TEST_F(SystemMotionEffectsSettingsViewTest, DoneSavesTheTicksAndClosesOnSuccess)
{
    const auto view = makeView({QStringLiteral("quickLook"), QStringLiteral("warpDrive")});
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first(), QSet<QString>{QStringLiteral("quickLook")});
    // While saving every control is off and the progress text shows.
    EXPECT_TRUE(view->isSaving());
    EXPECT_FALSE(view->doneButton()->isEnabled());
    EXPECT_FALSE(view->cancelButton()->isEnabled());
    EXPECT_FALSE(view->allSelectionButton()->isEnabled());
    EXPECT_FALSE(view->card(QStringLiteral("dockLaunch"))->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    EXPECT_FALSE(view->isSaving());
}

TEST_F(SystemMotionEffectsSettingsViewTest, AFailedSaveShowsItsTextUntilTheNextChange)
{
    failure = QStringLiteral("Couldn’t update system preference: com.apple.dock/launchanim");
    const auto view = makeView({});
    QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view->isSaving(); }));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(view->errorMessage(), failure);
    EXPECT_TRUE(view->errorLabel()->isVisible());
    EXPECT_EQ(view->errorLabel()->text(), *failure);
    EXPECT_TRUE(view->doneButton()->isEnabled());
    // Select-all changes no tick here but clears the text, as a card click does.
    QTest::mouseClick(view->allSelectionButton(), Qt::LeftButton);
    EXPECT_FALSE(view->errorMessage());
    EXPECT_FALSE(view->errorLabel()->isVisible());
    QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view->isSaving(); }));
    QTest::mouseClick(view->card(QStringLiteral("quickLook")), Qt::LeftButton);
    EXPECT_FALSE(view->errorLabel()->isVisible());
    EXPECT_FALSE(view->card(QStringLiteral("quickLook"))->isTicked());
}

TEST_F(SystemMotionEffectsSettingsViewTest, CancelClosesWithoutSaving)
{
    const auto view = makeView({});
    QTest::mouseClick(view->card(QStringLiteral("quickLook")), Qt::LeftButton);
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(saved.isEmpty());
}

// On the user's own desktop the options that desktop has no switch for are not offered: Reduce
// Motion alone is shown and chosen, the notice says why, and choosing all is not offered either.
TEST_F(SystemMotionEffectsSettingsViewTest, OnTheOwnDesktopOnlyReduceMotionIsOfferedAndTheNoticeSaysWhy)
{
    const auto view = makeView({});
    const QString reason = QStringLiteral("This desktop has no switch of its own for these.");
    view->setOnlyDesktopMotion(reason);
    EXPECT_EQ(view->selectedIDs(), QSet<QString>{SystemMotionDefaultSettings::reduceMotionOptionID});
    int hidden = 0;
    for (const SystemMotionEffectOption& option : SystemMotionDefaultSettings::options()) {
        if (option.id == SystemMotionDefaultSettings::reduceMotionOptionID) {
            EXPECT_TRUE(view->card(option.id)->isTicked());
            EXPECT_FALSE(view->card(option.id)->isHidden());
            continue;
        }
        ++hidden;
        EXPECT_TRUE(view->card(option.id)->isHidden()) << qPrintable(option.id);
        EXPECT_FALSE(view->card(option.id)->isTicked()) << qPrintable(option.id);
        view->card(option.id)->click();
    }
    EXPECT_EQ(hidden, 14);
    EXPECT_TRUE(view->allSelectionButton()->isHidden());
    const auto* notice = view->findChild<QLabel*>(QStringLiteral("motion.notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), reason);
    EXPECT_EQ(view->selectedIDs(), QSet<QString>{SystemMotionDefaultSettings::reduceMotionOptionID});
}
